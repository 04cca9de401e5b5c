/*
 * Splits iCalendar text into a tree of components in a single pass. readICalendar joins folded
 * physical lines and hands each unfolded line to an ICalendarParse, which has contentLine split it
 * into name, parameters and value. BEGIN and END move components on and off a stack of open ones,
 * and other properties go to the innermost. The first failure ends the pass and leaves an error
 * without components. Values stay escaped until a caller passes them to iCalendarUnescapedText.
 */
#include "Baserik/Calendar/ICalendarReader.h"

#include <algorithm>
#include <cctype>

namespace {

// Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 sequences pass through
// unchanged.
std::string upperCased(std::string_view text)
{
    std::string upper(text);
    for (char& character : upper)
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    return upper;
}

bool isNameCharacter(char character)
{
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold for bytes above 0x7F.
    return std::isalnum(static_cast<unsigned char>(character)) || character == '-';
}

// A parameter value of RFC 6868: "^^" a caret, "^n" a line feed, "^'" a double quote.
std::string caretDecoded(std::string_view value)
{
    std::string decoded;
    for (size_t index = 0; index < value.size(); ++index) {
        // Both characters of a pair are consumed at once, so "^^n" gives a caret and an "n", not a
        // line feed. A caret before anything else, or at the end, stays.
        if (value[index] == '^' && index + 1 < value.size()) {
            char next = value[index + 1];
            if (next == '^' || next == 'n' || next == '\'') {
                decoded += next == 'n' ? '\n' : next == '\'' ? '"' : '^';
                ++index;
                continue;
            }
        }
        decoded += value[index];
    }
    return decoded;
}

// One unfolded line read as "NAME *(;PARAM=VALUE) : VALUE"; nullopt when it is none.
std::optional<ICalendarProperty> contentLine(std::string_view line)
{
    // Marks the first byte not yet read and only moves forward. For ATTENDEE;CN="A;B",C:x the name
    // is ATTENDEE, CN becomes A;B,C and the value is x.
    size_t at = 0;
    while (at < line.size() && isNameCharacter(line[at]))
        ++at;
    if (at == 0)
        return std::nullopt;
    ICalendarProperty property;
    property.name = upperCased(line.substr(0, at));
    while (at < line.size() && line[at] == ';') {
        size_t nameStart = ++at;
        while (at < line.size() && isNameCharacter(line[at]))
            ++at;
        if (at == nameStart || at >= line.size() || line[at] != '=')
            return std::nullopt;
        std::string name = upperCased(line.substr(nameStart, at - nameStart));
        std::string value;
        ++at;
        // Values separated by commas, each quoted or not; quoted ones may hold ":", ";" and ",".
        while (true) {
            if (at < line.size() && line[at] == '"') {
                size_t close = line.find('"', at + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                value += caretDecoded(line.substr(at + 1, close - at - 1));
                at = close + 1;
            } else {
                // An unquoted value ends at the next delimiter and may be empty. A double quote
                // inside it stops the scan as well, and as no branch below accepts one there, the
                // line is refused.
                size_t end = line.find_first_of(",;:\"", at);
                if (end == std::string_view::npos)
                    return std::nullopt;
                value += caretDecoded(line.substr(at, end - at));
                at = end;
            }
            if (at < line.size() && line[at] == ',') {
                value += ',';
                ++at;
                continue;
            }
            break;
        }
        property.parameters.emplace_back(std::move(name), std::move(value));
    }
    if (at >= line.size() || line[at] != ':')
        return std::nullopt;
    // Later colons stay in the value, and a colon at the very end gives an empty value.
    property.value = std::string(line.substr(at + 1));
    return property;
}

// Keeps the limits and the reading by reference, so both must outlive it. open_ runs from the
// outermost open component to the innermost; a component reaches its parent, or the reading, only
// at its END.
class ICalendarParse {
public:
    ICalendarParse(const ICalendarLimits& limits, ICalendarReading& reading) : limits_(limits), reading_(reading) {}

    // Takes the unfolded line that ended on line number "number"; NO once the text cannot be read.
    bool take(std::string_view line, size_t number)
    {
        // Blank lines are skipped, which also absorbs the reader's first call, made before a line
        // was collected.
        if (line.empty())
            return true;
        if (line.size() > limits_.maximumLineBytes)
            return failTooLong(number);
        auto property = contentLine(line);
        if (!property)
            return fail(number, "no property");
        if (property->name == "BEGIN") {
            // Checked before the push, so with a limit of 16 the seventeenth nested BEGIN fails.
            if (open_.size() >= limits_.maximumDepth)
                return fail(number, "components nested deeper than " + std::to_string(limits_.maximumDepth));
            open_.push_back(ICalendarComponent {upperCased(property->value), {}, {}});
            return true;
        }
        if (property->name == "END") {
            // END must name the innermost open component, so overlapping components are refused.
            if (open_.empty() || open_.back().name != upperCased(property->value))
                return fail(number, "END:" + property->value + " without its BEGIN");
            // Moved out and popped first, so that open_.back() is then the parent.
            ICalendarComponent done = std::move(open_.back());
            open_.pop_back();
            (open_.empty() ? reading_.components : open_.back().components).push_back(std::move(done));
            return true;
        }
        if (open_.empty())
            return fail(number, "a property outside every component");
        // Counts over the whole text, not per component; BEGIN and END have returned before this
        // and do not count.
        if (++properties_ > limits_.maximumProperties)
            return fail(number, "more than " + std::to_string(limits_.maximumProperties) + " properties");
        open_.back().properties.push_back(std::move(*property));
        return true;
    }

    bool finish(size_t number)
    {
        if (!open_.empty())
            return fail(number, "BEGIN:" + open_.back().name + " without its END");
        return true;
    }

    bool failTooLong(size_t number) { return fail(number, "a property longer than " + std::to_string(limits_.maximumLineBytes) + " bytes"); }

private:
    // Drops what was already read, so that an error never comes with partial components, and
    // returns false for the callers to pass on.
    bool fail(size_t number, const std::string& what)
    {
        reading_.error = "line " + std::to_string(number) + ": " + what;
        reading_.components.clear();
        return false;
    }

    const ICalendarLimits& limits_;
    ICalendarReading& reading_;
    std::vector<ICalendarComponent> open_;
    size_t properties_ = 0;
};

} // namespace

// Names are compared exactly, so a lower-case name finds nothing; of repeated parameters the first
// wins.
std::optional<std::string> ICalendarProperty::parameter(std::string_view name) const
{
    for (const auto& [parameterName, value] : parameters)
        if (parameterName == name)
            return value;
    return std::nullopt;
}

// The pointer leads into properties and is valid only while the component lives and that vector is
// unchanged.
const ICalendarProperty* ICalendarComponent::property(std::string_view name) const
{
    auto found = std::find_if(properties.begin(), properties.end(), [&](const ICalendarProperty& property) { return property.name == name; });
    return found == properties.end() ? nullptr : &*found;
}

ICalendarReading readICalendar(std::string_view text, const ICalendarLimits& limits)
{
    ICalendarReading reading;
    if (text.size() > limits.maximumBytes) {
        reading.error = "the text is larger than " + std::to_string(limits.maximumBytes) + " bytes";
        return reading;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    ICalendarParse parse(limits, reading);
    std::string line;
    size_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view physical = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++number;
        if (!physical.empty() && physical.back() == '\r')
            physical.remove_suffix(1);
        if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
            // Unfolded no further than a property may be long.
            if (line.size() + physical.size() - 1 > limits.maximumLineBytes) {
                parse.failTooLong(number);
                return reading;
            }
            // Only the first blank or tab marks the fold and is dropped; further ones belong to
            // the content.
            line.append(physical.substr(1));
            continue;
        }
        if (!parse.take(line, number - 1))
            return reading;
        line.assign(physical);
    }
    // The last line is still waiting here. finish runs only after a successful take, so it cannot
    // replace an earlier error. Empty text ends with neither components nor an error.
    if (parse.take(line, number))
        parse.finish(number);
    return reading;
}

std::string iCalendarUnescapedText(std::string_view value)
{
    std::string text;
    // Pairs are consumed whole from the left: two backslashes and an "n" give one backslash and an
    // "n", not a line feed. A lone backslash at the end stays.
    for (size_t index = 0; index < value.size(); ++index) {
        if (value[index] == '\\' && index + 1 < value.size()) {
            char next = value[index + 1];
            if (next == '\\' || next == ';' || next == ',' || next == 'n' || next == 'N') {
                text += next == 'n' || next == 'N' ? '\n' : next;
                ++index;
                continue;
            }
        }
        text += value[index];
    }
    return text;
}
