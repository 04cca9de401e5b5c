/*
 * Converts the settings, coefficients and measured numbers of a function graph between their
 * stored texts and their in-memory form, with a reader and a writer for each stored format. The
 * readers split or parse the text, check field counts and types, and replace numbers that are not
 * finite, so that bad input ends in defaults, skipped terms or an empty array. Coefficient rows
 * are mutable dictionaries that the reader updates in place. The two coefficient writers share one
 * filter, so the stored list and the caption leave out the same incomplete rows.
 */
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"

#include "Baserik/Collections/SRNull.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <string>

namespace {

// Compared with the text's length in characters before the parser sees it, which bounds the
// parsing work for a stored text.
constexpr size_t PropStringByteLimit = 64 * 1024;

// Empties the result when the text's float value is infinite or not a number. Callers choose the
// replacement: 0 for an abscissa or a mantissa, an empty field for an ordinate.
std::optional<float> finiteFloat(const String& text)
{
    const float value = text.floatValue();
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// The text for an empty value must stay "(null)", since readIntervalString compares the ordinate
// fields with exactly that.
Ref<String> fieldText(const std::optional<float>& value)
{
    return value ? Number::numberWithFloat(*value)->description() : "(null)"_s;
}

// The integer value of a number or a text; 0 for anything else.
int graphIntegerOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->intValue();
    if (auto* text = as<const String>(value))
        return text->intValue();
    return 0;
}

// Dereferences without a check, so the index must be below the field count and the element must be
// a string. The callers test the count first and pass arrays made by splitting a string.
const String& textAt(const Array& fields, size_t index) { return *as<String>(fields.objectAtIndex(index)); }

// Finds the first row with the name by a linear search and returns it as a borrowed pointer that
// the array keeps alive. Elements that are not mutable dictionaries, or whose name is not a
// string, are passed over.
MutableDictionary* rowNamed(const MutableArray& rows, const String& name, const char* nameKey)
{
    for (const Ref<Object>& each : rows) {
        auto* row = as<MutableDictionary>(each.get());
        auto* coefficient = row ? as<String>(row->objectForKey(nameKey)) : nullptr;
        if (coefficient && coefficient->isEqualToString(&name))
            return row;
    }
    return nullptr;
}

// The mantissa is a borrowed pointer into its row, so a term must not be used after the row is
// changed or released.
struct CoefficientTerm {
    Ref<String> name;
    Object* mantissa;
    int exponent;
};

// The rows that hold a name, a mantissa and an exponent, in order.
std::vector<CoefficientTerm> termsOfRows(const Array& rows, const char* nameKey)
{
    std::vector<CoefficientTerm> terms;
    for (const Ref<Object>& each : rows) {
        auto* row = as<Dictionary>(each.get());
        auto* name = row ? as<String>(row->objectForKey(nameKey)) : nullptr;
        Object* mantissa = row ? nilForNull(row->objectForKey("value")) : nullptr;
        Object* exponent = row ? nilForNull(row->objectForKey("exponent")) : nullptr;
        if (name && mantissa && exponent)
            terms.push_back({Ref<String>(name), mantissa, graphIntegerOf(exponent)});
    }
    return terms;
}

} // namespace

// Assigns field by field, so a shorter text leaves the later settings at the values the caller
// passed in. For example "0;10;(null);5" sets the abscissa range to 0 and 10, empties the ordinate
// start, sets the ordinate end to 5 and does not touch the exponent or the switches.
void readIntervalString(const String& text, SDMGraphInterval& settings)
{
    Ref<Array> fields = text.componentsSeparatedByString(*";"_s);
    if (fields->count() < 4)
        return;
    settings.fromX = finiteFloat(textAt(*fields, 0)).value_or(0);
    settings.toX = finiteFloat(textAt(*fields, 1)).value_or(0);
    for (auto [index, field] : {std::pair {size_t {2}, &settings.fromY}, std::pair {size_t {3}, &settings.toY}})
        *field = textAt(*fields, index).isEqualToString(&*"(null)"_s) ? std::nullopt : finiteFloat(textAt(*fields, index));
    if (fields->count() < 7)
        return;
    const String& exponent = textAt(*fields, 4);
    // An empty field means no exponent, while the writer puts 0 for a missing one, so an empty
    // exponent comes back as 0 after a round trip.
    settings.exponent = exponent.length() == 0 ? std::nullopt : std::optional<int>(exponent.intValue());
    // Only the presence of text counts for the switches; the words "PI", "Fine" and "Con" are not
    // compared.
    settings.pi = textAt(*fields, 5).length() > 0;
    settings.fine = textAt(*fields, 6).length() > 0;
    if (fields->count() >= 8)
        settings.connect = textAt(*fields, 7).length() > 0;
}

// Always writes all eight fields, so reading the result back sets every member. The temporary
// strings behind the get() calls live until the end of the whole expression, which is why they are
// built inside the call.
Ref<String> intervalStringWithSettings(const SDMGraphInterval& settings)
{
    return String::format("%@;%@;%@;%@;%d;%@;%@;%@", fieldText(settings.fromX).get(), fieldText(settings.toX).get(), fieldText(settings.fromY).get(),
        fieldText(settings.toY).get(), settings.exponent.value_or(0), settings.pi ? "PI"_s.get() : String::string().get(),
        settings.fine ? "Fine"_s.get() : String::string().get(), settings.connect ? "Con"_s.get() : String::string().get());
}

// The result starts with the switches off and both densities at 0, not empty, and each early
// return hands back exactly that.
SDMGraphProperties readPropString(const String& text)
{
    SDMGraphProperties properties {false, false, false, 0, 0};
    Ref<Object> read;
    if (text.length() > PropStringByteLimit) {
        SRLog("The graph's properties are longer than %d characters and are not read", static_cast<int>(PropStringByteLimit));
        return properties;
    }
    // The parser reports malformed text by raising. The exception is caught here because stored
    // text must not stop the caller.
    try {
        read = PropertyList::propertyListFromString(text);
    } catch (const Exception& exception) {
        SRLog("The graph's properties cannot be read: %@", &exception.reason());
        return properties;
    }
    auto* dictionary = as<Dictionary>(read.get());
    if (!dictionary)
        return properties;
    // Any integer other than 0 switches a flag on, whether it is stored as a number or as text.
    properties.xScale = graphIntegerOf(dictionary->objectForKey("xScale")) != 0;
    properties.yScale = graphIntegerOf(dictionary->objectForKey("yScale")) != 0;
    properties.ordinateAuto = graphIntegerOf(dictionary->objectForKey("ordinateAuto")) != 0;
    properties.xmarkDensity = graphIntegerOf(dictionary->objectForKey("xmarkDensity"));
    properties.ymarkDensity = graphIntegerOf(dictionary->objectForKey("ymarkDensity"));
    return properties;
}

Ref<String> propStringWithProperties(const SDMGraphProperties& properties)
{
    auto dictionary = MutableDictionary::dictionary();
    auto flag = [](bool on) { return on ? "1"_s : "0"_s; };
    dictionary->setObjectForKey(flag(properties.xScale).get(), "xScale");
    dictionary->setObjectForKey(flag(properties.yScale).get(), "yScale");
    dictionary->setObjectForKey(flag(properties.ordinateAuto).get(), "ordinateAuto");
    // An empty density leaves its key out, whereas a density of 0 is written as "0".
    // readPropString gives 0 for both.
    if (properties.xmarkDensity)
        dictionary->setObjectForKey(Number::numberWithInt(*properties.xmarkDensity)->description().get(), "xmarkDensity");
    if (properties.ymarkDensity)
        dictionary->setObjectForKey(Number::numberWithInt(*properties.ymarkDensity)->description().get(), "ymarkDensity");
    return PropertyList::openStepText(dictionary.get());
}

// Merges the text into the rows. From "a=1.5E3;b=2" the row a gets the mantissa 1.5 and the
// exponent text "3", and the row b gets 2 and "0". A name that occurs twice in the text ends with
// the values of its last term, because the second term finds the row the first one made or
// updated.
void readCoefficientList(const String& text, MutableArray& rows, const char* nameKey)
{
    Ref<Array> terms = text.componentsSeparatedByString(*";"_s);
    for (const Ref<Object>& each : *terms) {
        Ref<Array> parts = as<String>(each.get())->componentsSeparatedByString(*"="_s);
        if (parts->count() != 2) {
            SRLog("term %@ does not have two components", each.get());
            continue;
        }
        const String& name = textAt(*parts, 0);
        const String& value = textAt(*parts, 1);
        // Only the first "E" separates, so whatever follows it goes unparsed into the exponent
        // text. It is turned into an integer later, when termsOfRows reads the row.
        const Range separator = value.rangeOfString(*"E"_s);
        Ref<String> mantissaText = separator.found() ? value.substringToIndex(separator.location) : Ref<String>(const_cast<String*>(&value));
        Ref<String> exponent = separator.found() ? value.substringFromIndex(separator.end()) : "0"_s;
        auto mantissa = Number::numberWithFloat(finiteFloat(*mantissaText).value_or(0));
        MutableDictionary* row = rowNamed(rows, name, nameKey);
        if (!row) {
            auto added = MutableDictionary::dictionary();
            added->setObjectForKey(&const_cast<String&>(name), nameKey);
            // The array has to take the new dictionary before `added` goes out of scope, since
            // `row` is only a raw pointer to it.
            rows.addObject(added.get());
            row = added.get();
        }
        row->setObjectForKey(mantissa.get(), "value");
        row->setObjectForKey(exponent.get(), "exponent");
    }
}

// A row with the name a, the mantissa 1.5 and the exponent "3" becomes "a=1.5E3". Rows lacking a
// name, a mantissa or an exponent are left out, so reading the list back does not restore them.
Ref<String> coefficientListForRows(const Array& rows, const char* nameKey)
{
    auto terms = MutableArray::array();
    for (const CoefficientTerm& term : termsOfRows(rows, nameKey))
        terms->addObject(String::format("%@=%@", term.name.get(), String::format("%@E%d", term.mantissa, term.exponent).get()).get());
    return terms->componentsJoinedByString(*";"_s);
}

Ref<MutableArray> captionTermsForRows(const Array& rows)
{
    auto terms = MutableArray::array();
    for (const CoefficientTerm& term : termsOfRows(rows, "coefficient")) {
        // With the exponent 0 the mantissa stands alone, as in "a=1.5"; with 3 it is "a=1.5E3".
        Ref<String> value = term.exponent != 0 ? String::format("%@E%d", term.mantissa, term.exponent) : String::format("%@", term.mantissa);
        terms->addObject(String::format("%@=%@", term.name.get(), value.get()).get());
    }
    return terms;
}

Ref<Data> dataForNumberArray(const Array& values)
{
    std::string text = "[\n";
    for (size_t index = 0; index < values.count(); ++index) {
        // A missing value still takes its place in the list, because the abscissa and ordinate
        // arrays are matched by index.
        Object* value = nilForNull(values.objectAtIndex(index));
        text += index == 0 ? "" : ",\n";
        text += value ? value->description()->utf8() : SRNull::stringRep()->utf8();
    }
    text += "\n]\n";
    return Data::withString(text);
}

// Always returns a new array that the caller may change. Absent or zero-length data gives an empty
// array silently; only data with content that does not read is logged.
Ref<MutableArray> numberArrayFromData(const Data* data)
{
    auto numbers = MutableArray::array();
    Ref<String> text = data ? String::withData(*data, StringEncoding::UTF8) : nullptr;
    Ref<Object> value = text ? jasonValue(*text) : nullptr;
    auto* read = as<Array>(value.get());
    if (!read) {
        if (data && data->length() > 0)
            SRLog("A stored number array of %d bytes does not read", static_cast<int>(data->length()));
        return numbers;
    }
    // One shared number replaces every zero that is read, whatever its sign.
    static const Ref<Number> zero = Number::numberWithInt(0);
    for (const Ref<Object>& each : *read) {
        auto* number = as<Number>(each.get());
        const bool finite = number && std::isfinite(number->doubleValue());
        // −0 is 0: it would be written "-0" and read back as the integer 0.
        Object* element = finite ? (number->doubleValue() == 0 ? zero.get() : static_cast<Object*>(number)) : Null::null();
        numbers->addObject(element);
    }
    return numbers;
}
