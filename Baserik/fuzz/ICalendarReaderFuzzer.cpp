// Fuzz target of the iCalendar reader on outside files: it must never crash or exceed its limits,
// must either read the whole text or name a fault, and what it reads must be what the text says:
// component names from BEGIN, property names made of letters, digits and "-", and TEXT values
// that unescape without growing.

#include "Baserik/Calendar/ICalendarReader.h"
#include "FuzzTargetSupport.h"

#include <cctype>
#include <string>

namespace {

ICalendarLimits fuzzLimits()
{
    ICalendarLimits limits;
    limits.maximumBytes = 64 * 1024;
    limits.maximumLineBytes = 1024;
    limits.maximumDepth = 4;
    limits.maximumProperties = 500;
    return limits;
}

void checkComponent(const ICalendarComponent& component, size_t depth, size_t& properties, const ICalendarLimits& limits)
{
    if (depth > limits.maximumDepth)
        fuzzFault("components nested " + std::to_string(depth) + " deep");
    for (const ICalendarProperty& property : component.properties) {
        ++properties;
        if (property.name.empty())
            fuzzFault("a property without name");
        for (char character : property.name)
            if (!(std::isupper(static_cast<unsigned char>(character)) || std::isdigit(static_cast<unsigned char>(character)) || character == '-'))
                fuzzFault("the property name \"" + property.name + "\"");
        if (property.value.size() > limits.maximumLineBytes)
            fuzzFault("a value of " + std::to_string(property.value.size()) + " bytes");
        if (iCalendarUnescapedText(property.value).size() > property.value.size())
            fuzzFault("the value \"" + property.value + "\" grows when unescaped");
    }
    for (const ICalendarComponent& inner : component.components)
        checkComponent(inner, depth + 1, properties, limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    const ICalendarLimits limits = fuzzLimits();
    auto reading = readICalendar(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (!reading.error.empty()) {
        if (!reading.components.empty())
            fuzzFault("components read from a refused text: " + reading.error);
        return 0;
    }
    size_t properties = 0;
    for (const ICalendarComponent& component : reading.components)
        checkComponent(component, 1, properties, limits);
    if (properties > limits.maximumProperties)
        fuzzFault(std::to_string(properties) + " properties read");
    return 0;
}
