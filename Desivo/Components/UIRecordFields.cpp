/*
 * Moves single values between records and typed members, with the field form choosing the
 * spelling. The table loops pick an overload by the type of the member, and each overload raises
 * for a form that does not fit, so a wrong table entry shows when it is first read or written. The
 * read and write overloads of a type accept the same forms and must stay in step, or a field could
 * be written that cannot be read back.
 */
#include "Desivo/Components/UIRecordFields.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

namespace {

// Being marked as not returning lets the switches end in this call without a return value.
[[noreturn]] void raiseUnfittingForm(std::string_view key, const char* type)
{
    throw InternalInconsistencyException(fmt::format("the record field {} has a form no {} takes", key, type));
}

// The flag forms read a missing key as the default, when positive.
bool readFlag(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault)
{
    switch (form) {
    case UIFieldForm::NumberUnlessDefault:
    case UIFieldForm::FlagText:
    case UIFieldForm::FlagTextUnlessDefault:
        // The default is used as a flag, so a value other than 0 makes a missing key read as set.
        return positiveFlagForKey(record, key, byDefault != 0);
    case UIFieldForm::ByteFlag:
    case UIFieldForm::ByteFlagWhenSet:
        // The default plays no part for byte flags: a missing key reads as clear.
        return byteFlagForKey(record, key);
    default:
        raiseUnfittingForm(key, "flag");
    }
}

} // namespace

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t, Ref<String>& value)
{
    switch (form) {
    case UIFieldForm::Text:
    // These two forms differ only in writing. An empty text is kept on reading for both.
    case UIFieldForm::TextUnlessEmpty:
        value = textForKey(record, key);
        return;
    case UIFieldForm::TextOrNone:
        // A stored empty text becomes null here, so the next write leaves the key out.
        value = noneWhenEmpty(textForKey(record, key).get());
        return;
    default:
        raiseUnfittingForm(key, "text");
    }
}

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t, Ref<Number>& value)
{
    if (form != UIFieldForm::Real)
        raiseUnfittingForm(key, "number");
    value = floatNumberForKey(record, *String::withUTF8(key));
}

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t, int32_t& value)
{
    if (form != UIFieldForm::DecimalText && form != UIFieldForm::Number && form != UIFieldForm::NumberUnlessDefault)
        raiseUnfittingForm(key, "integer");
    // The default is not used, and a missing key reads as 0. An integer field that is left out at
    // its default therefore needs the default 0: with 5, a stored 5 would be left out and come
    // back as 0.
    value = integerForKey(record, key);
}

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t, uint64_t& value)
{
    // Alignments and the like: a stored -1 stays all bits set.
    if (form != UIFieldForm::DecimalText)
        raiseUnfittingForm(key, "unsigned integer");
    // Going through the signed 64-bit type keeps the sign while widening, so -2 becomes
    // 0xFFFFFFFFFFFFFFFE.
    value = static_cast<uint64_t>(static_cast<int64_t>(integerForKey(record, key)));
}

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t, double& value)
{
    if (form != UIFieldForm::Real)
        raiseUnfittingForm(key, "double");
    value = doubleForKey(record, key);
}

void readRecordField(const Dictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, bool& value)
{
    value = readFlag(record, key, form, byDefault);
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t, const Ref<String>& value)
{
    switch (form) {
    case UIFieldForm::Text:
    // An empty text is written as it is, even for TextOrNone, which turns empty into none only
    // when reading.
    case UIFieldForm::TextOrNone:
        setEntryIfPresent(record, value.get(), key);
        return;
    case UIFieldForm::TextUnlessEmpty:
        // An empty text leaves no key behind, so it reads back as null.
        if (isNonEmpty(value.get()))
            record.setObjectForKey(value.get(), key);
        return;
    default:
        raiseUnfittingForm(key, "text");
    }
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t, const Ref<Number>& value)
{
    if (form != UIFieldForm::Real)
        raiseUnfittingForm(key, "number");
    setEntryIfPresent(record, value.get(), key);
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, int32_t value)
{
    switch (form) {
    case UIFieldForm::DecimalText:
        record.setObjectForKey(decimalText(value).get(), key);
        return;
    case UIFieldForm::NumberUnlessDefault:
        // Only the value equal to the default is held back; the others go on to be written just as
        // Number writes them.
        if (value == byDefault)
            return;
        [[fallthrough]];
    case UIFieldForm::Number:
        record.setObjectForKey(Number::numberWithInt(value).get(), key);
        return;
    default:
        raiseUnfittingForm(key, "integer");
    }
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t, uint64_t value)
{
    if (form != UIFieldForm::DecimalText)
        raiseUnfittingForm(key, "unsigned integer");
    // The value is written as a signed 32-bit number, so all bits set becomes "-1", which the
    // reading overload widens again. Values come back unchanged only within the signed 32-bit
    // range, negatives being sign-extended.
    record.setObjectForKey(decimalText(static_cast<int32_t>(value)).get(), key);
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t, double value)
{
    if (form != UIFieldForm::Real)
        raiseUnfittingForm(key, "double");
    record.setObjectForKey(Number::numberWithDouble(value)->stringValue().get(), key);
}

void writeRecordField(MutableDictionary& record, std::string_view key, UIFieldForm form, int32_t byDefault, bool value)
{
    switch (form) {
    case UIFieldForm::NumberUnlessDefault:
        // Both sides are compared as flags, so a default of 2 counts as set and a set flag is then
        // left out.
        if (value != (byDefault != 0))
            record.setObjectForKey(Number::numberWithInt(value ? 1 : 0).get(), key);
        return;
    case UIFieldForm::FlagText:
    // Byte flags share the text of plain flags: "1" has a low byte other than 0 and so reads back
    // as set.
    case UIFieldForm::ByteFlag:
        record.setObjectForKey(flagText(value).get(), key);
        return;
    case UIFieldForm::FlagTextUnlessDefault:
        setFlagUnlessDefault(record, key, value, byDefault != 0);
        return;
    case UIFieldForm::ByteFlagWhenSet:
        // Passes false in place of the field's default because a missing byte flag reads as clear.
        // Leaving out a set flag would lose it.
        setFlagUnlessDefault(record, key, value, false);
        return;
    default:
        raiseUnfittingForm(key, "flag");
    }
}
