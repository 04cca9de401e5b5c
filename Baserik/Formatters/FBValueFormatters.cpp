/*
 * Formats values along two routes. The money formatters change the value before, or the text
 * after, the formatting they inherit from FBFormatter. The others bypass that formatting and build
 * their text straight from the value: both truth formatters share isTrue and differ only in the
 * mark, while hours and weeks come from helpers for numbers and dates.
 */
#include "Baserik/Formatters/FBValueFormatters.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

DEFINE_CLASS(FBColoredTeXFormatter, FBFormatter);
DEFINE_CLASS(FBRoundedMoneyFormatter, FBFormatter);
DEFINE_CLASS(FBBoolTeXFormatter, FBFormatter);
DEFINE_CLASS(FBBoolCSVFormatter, FBFormatter);
DEFINE_CLASS(FBNumberTimeStringFormatter, FBFormatter);
DEFINE_CLASS(FBDateCalenderWeekFormatter, FBFormatter);

namespace {

bool isTrue(const Object* value)
{
    if (!value)
        return false;
    if (auto* number = as<const Number>(value))
        return number->intValue() > 0;
    // A text is judged by its length, not its content, so the text "0" counts as true.
    if (auto* text = as<const String>(value))
        return text->length() > 0;
    return true;
}

} // namespace

Ref<String> FBColoredTeXFormatter::stringForObjectValue(Object* value)
{
    Ref<String> text = FBFormatter::stringForObjectValue(value);
    SRLog("FBColoredTeXFormatter objectValue %@ --> %@", value, text);
    // The sign is read from the finished text, not from the value, so a pattern that writes
    // negative amounts without a leading "-" leaves them uncoloured. "-5.00" gives
    // "\textcolor{red}{-5.00}".
    if (text && text->hasPrefix(*"-"_s))
        return String::format("\\textcolor{red}{%@}", text);
    return text;
}

Ref<String> FBRoundedMoneyFormatter::stringForObjectValue(Object* value)
{
    if (auto* number = as<Number>(value))
        return FBFormatter::stringForObjectValue(roundedMoneyValue(*number).get());
    return FBFormatter::stringForObjectValue(value);
}

Ref<String> FBBoolTeXFormatter::stringForObjectValue(Object* value)
{
    return isTrue(value) ? "\\checked"_s : String::string();
}

Ref<String> FBBoolCSVFormatter::stringForObjectValue(Object* value)
{
    return isTrue(value) ? "Ja"_s : String::string();
}

Ref<String> FBNumberTimeStringFormatter::stringForObjectValue(Object* value)
{
    auto* number = as<Number>(value);
    return number ? timeString(*number) : nullptr;
}

Ref<String> FBDateCalenderWeekFormatter::stringForObjectValue(Object* value)
{
    auto* date = as<Date>(value);
    return date ? String::format("%d", calendarWeek(*date)) : nullptr;
}
