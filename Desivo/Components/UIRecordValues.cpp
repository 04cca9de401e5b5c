/*
 * Reads loosely typed record entries as typed values and produces the texts and entries that go
 * back into records. The number and flag readers fall back to 0 or to the caller's default and do
 * not raise for a missing key. The setters leave out entries that carry nothing, which works
 * because the readers supply a value for a missing key. Identifiers are read strictly: the whole
 * entry must be a 32-bit integer, or there is no result.
 */
#include "Desivo/Components/UIRecordValues.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <limits>

int integerForKey(const Dictionary& record, std::string_view key) { return intValueOf(record.objectForKey(key)).value_or(0); }

bool flagForKey(const Dictionary& record, std::string_view key, bool absent)
{
    auto* value = record.objectForKey(key);
    // The absent value is for a missing key only. An entry that is there but gives no integer
    // counts as 0 and reads as false, even when absent is true.
    if (!value)
        return absent;
    return intValueOf(value).value_or(0) != 0;
}

// Only the low byte counts: 256 reads as clear, while 257 and -1 read as set.
bool byteFlagForKey(const Dictionary& record, std::string_view key) { return (intValueOf(record.objectForKey(key)).value_or(0) & 0xff) != 0; }

bool positiveFlagForKey(const Dictionary& record, std::string_view key, bool absent)
{
    auto* value = record.objectForKey(key);
    if (!value)
        return absent;
    // A negative value reads as clear here, whereas flagForKey takes -1 as set.
    return intValueOf(value).value_or(0) > 0;
}

double doubleForKey(const Dictionary& record, std::string_view key) { return doubleValueOf(record.objectForKey(key)).value_or(0); }

Ref<String> textForKey(const Dictionary& record, std::string_view key)
{
    auto* value = record.objectForKey(key);
    // A number is turned into its text, so callers need not care which of the two the record
    // holds.
    if (auto* number = as<Number>(value))
        return number->stringValue();
    return copiedString(as<String>(value));
}

std::optional<std::vector<double>> commaJoinedNumbers(const String* text, size_t count)
{
    auto parts = text ? text->componentsSeparatedByString(*","_s) : nullptr;
    // The count must match exactly, so callers can index the result up to count without checking.
    if (!parts || parts->count() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (const auto& part : *parts)
        numbers.push_back(static_cast<double>(static_cast<const String*>(part.get())->floatValue()));
    return numbers;
}

Ref<MutableArray> textArrayForKey(const Dictionary& record, std::string_view key)
{
    auto texts = MutableArray::array();
    if (auto* entries = as<Array>(record.objectForKey(key)))
        for (const auto& entry : *entries)
            if (auto* text = as<String>(entry.get()))
                texts->addObject(copiedString(text).get());
    return texts;
}

Ref<String> flagText(bool flag) { return flag ? "1"_s : "0"_s; }

Ref<String> decimalText(long long value) { return String::format("%lld", value); }

bool isNonEmpty(const String* text) { return text && text->length() > 0; }

Ref<String> noneWhenEmpty(const String* text) { return isNonEmpty(text) ? copiedString(text) : nullptr; }

void setFlagUnlessDefault(MutableDictionary& record, std::string_view key, bool flag, bool byDefault)
{
    if (flag != byDefault)
        record.setObjectForKey(flagText(flag).get(), key);
}

void setEntryIfPresent(MutableDictionary& record, Object* value, std::string_view key)
{
    if (value)
        record.setObjectForKey(value, key);
}

void setEntriesIfAny(MutableDictionary& record, const MutableArray& entries, std::string_view key)
{
    if (!entries.isEmpty())
        record.setObjectForKey(Array::withElements(entries.elements()).get(), key);
}

std::optional<int32_t> identifierValueOf(const Object* value)
{
    constexpr long long lowest = std::numeric_limits<int32_t>::min();
    constexpr long long highest = std::numeric_limits<int32_t>::max();
    if (auto* number = as<const Number>(value)) {
        double exact = number->doubleValue();
        // Fractions and NaN fail the first test, infinities the range tests. The range must be
        // checked before the cast, which is undefined for values that do not fit.
        if (std::trunc(exact) != exact || exact < lowest || exact > highest)
            return std::nullopt;
        return static_cast<int32_t>(exact);
    }
    auto* text = as<const String>(value);
    if (!text)
        return std::nullopt;
    const auto& characters = text->characters();
    size_t position = 0;
    bool negative = false;
    // At most one sign is stepped over. An empty text or a lone sign then has no digits left and
    // is refused.
    if (position < characters.size() && (characters[position] == u'-' || characters[position] == u'+'))
        negative = characters[position++] == u'-';
    if (position == characters.size())
        return std::nullopt;
    long long magnitude = 0;
    for (; position < characters.size(); ++position) {
        char16_t character = characters[position];
        if (character < u'0' || character > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (character - u'0');
        // Testing after each digit keeps the sum far from overflow, however long the text is. The
        // extra 1 lets 2147483648 through, as it is valid once negated.
        if (magnitude > highest + 1)
            return std::nullopt;
    }
    long long result = negative ? -magnitude : magnitude;
    // Settles the case the loop let through: "-2147483648" is accepted and "2147483648" is
    // refused.
    if (result < lowest || result > highest)
        return std::nullopt;
    return static_cast<int32_t>(result);
}
