#include "Baserik/Formatters/FBNumberFormatter.h"

#include "Baserik/Collections/SRNull.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

DEFINE_CLASS(FBNumberFormatter, Object);

namespace {

constexpr std::u16string_view TimePattern = u"Time";
constexpr std::u16string_view AccumulatedTimePattern = u"AccTime";
constexpr std::u16string_view AccumulatedTimeNumberPattern = u"0.00";

// Numbers are written with the C library's "." on this platform, whatever the process locale.
Ref<String> platformDecimalSeparator() { return "."_s; }

Ref<String> userDecimalSeparator()
{
    if (Ref<String> separator = UserDefaults::standardUserDefaults().stringForKey("NSDecimalSeparator"_key))
        return separator;
    return platformDecimalSeparator();
}

bool textContains(std::u16string_view text, char16_t character) { return text.find(character) != std::u16string_view::npos; }

std::u16string withoutCommas(std::u16string_view text)
{
    std::u16string result(text);
    std::erase(result, u',');
    return result;
}

// Replaces each occurrence of either separator by its replacement, scanning once so that the
// two may swap ("." ↔ ","). An empty separator never matches.
std::u16string exchanged(std::u16string_view text, std::u16string_view first, std::u16string_view firstReplacement,
    std::u16string_view second, std::u16string_view secondReplacement)
{
    std::u16string result;
    for (size_t index = 0; index < text.size();) {
        if (!first.empty() && text.substr(index).starts_with(first)) {
            result += firstReplacement;
            index += first.size();
        } else if (!second.empty() && text.substr(index).starts_with(second)) {
            result += secondReplacement;
            index += second.size();
        } else {
            result += text[index++];
        }
    }
    return result;
}

std::u16string_view charactersOf(const Ref<String>& text) { return text ? std::u16string_view(text->characters()) : u""; }

// "," every three digits left of the decimal point (of the end without one), never right after a
// leading "-".
std::string grouped(std::string text)
{
    size_t point = std::min(text.find('.'), text.size());
    size_t firstDigit = !text.empty() && text.front() == '-' ? 1 : 0;
    for (size_t position = point; position > firstDigit + 3; position -= 3)
        text.insert(position - 3, 1, ',');
    return text;
}

Ref<DecimalNumber> decimalOf(Number& value)
{
    if (auto* decimal = as<DecimalNumber>(&value))
        return Ref<DecimalNumber>(decimal);
    return DecimalNumber::decimalWithDouble(value.doubleValue());
}

bool hasMagnitudeBelowOne(const DecimalNumber& value)
{
    if (value.isNotANumber() || value.compare(*DecimalNumber::zero()) == ComparisonResult::Same)
        return false;
    auto minusOne = DecimalNumber::decimalNumberWithMantissa(1, 0, true);
    return value.compare(*DecimalNumber::one()) == ComparisonResult::Ascending
        && value.compare(*minusOne) == ComparisonResult::Descending;
}

// The mantissa and exponent of the value for a pattern with "E" and the text after it: a given
// exponent divides the value by its power of ten; without one, a value between -1 and 1 is
// scaled up to the first digit.
std::pair<Ref<DecimalNumber>, int> exponentForm(Number& value, std::u16string_view exponentText)
{
    Ref<DecimalNumber> mantissa = decimalOf(value);
    if (!exponentText.empty()) {
        int exponent = String::withCharacters(std::u16string(exponentText))->intValue();
        auto power = DecimalNumber::decimalNumberWithMantissa(1, exponent, false);
        return {mantissa->decimalNumberByDividingBy(*power), exponent};
    }
    auto ten = DecimalNumber::decimalNumberWithMantissa(10, 0, false);
    int exponent = 0;
    while (hasMagnitudeBelowOne(*mantissa)) {
        mantissa = mantissa->decimalNumberByMultiplyingBy(*ten);
        --exponent;
    }
    return {mantissa, exponent};
}

// "h:m" as hours; nullopt without ":".
std::optional<float> hoursOfText(std::u16string_view text)
{
    size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    double hours = String::withCharacters(std::u16string(text.substr(0, colon)))->doubleValue();
    double minutes = String::withCharacters(std::u16string(text.substr(colon + 1)))->doubleValue();
    return static_cast<float>(hours + minutes / 60);
}

// Exactly `digits` characters after the ".", appending one when there is none.
std::string withFractionDigits(std::string text, int digits)
{
    size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    text.resize(point + 1 + digits, '0');
    return text;
}

// A text of digits with an optional leading "-", grouping and one decimal point, as the
// formatter reads it: digits × 10^-scale.
struct PlainDecimal {
    unsigned long long digits = 0;
    int scale = 0;
    bool negative = false;
};

// Below 2^50, so that the double nearest to digits × 10^-scale, scaled by up to 100, is within a
// quarter of the whole number it stands for.
constexpr unsigned long long PlainDigitsLimit = 1'000'000'000'000'000ULL;

// The fraction digits of a pattern whose texts may be read as plain decimals; nullopt for patterns
// without a point and exponent patterns.
std::optional<size_t> plainFractionDigits(std::u16string_view pattern)
{
    const size_t point = pattern.find(u'.');
    if (point == std::u16string_view::npos || textContains(pattern, u'E'))
        return std::nullopt;
    return pattern.size() - point - 1;
}

// The text read directly as objectValueForString reads it (separators imported as importString
// does, grouping dropped, the rest read as a number) when it is a plain decimal below
// PlainDigitsLimit; nullopt for every other text (spaces, "+", exponents, a second point, any
// other character, longer separators), which is read the general way.
std::optional<PlainDecimal> plainDecimal(std::u16string_view text, std::u16string_view decimalSeparator,
    std::u16string_view thousandSeparator)
{
    if (decimalSeparator.size() > 1 || thousandSeparator.size() > 1)
        return std::nullopt;
    // importString keeps the text as it is in this case, so "." stays the decimal point.
    const bool keepsPoint = decimalSeparator == u"," && textContains(text, u'.') && !textContains(text, u',') && text.size() < 5;
    auto isSeparator = [keepsPoint](char16_t character, std::u16string_view separator) {
        return !keepsPoint && !separator.empty() && character == separator.front();
    };
    PlainDecimal plain;
    bool point = false;
    bool anyDigit = false;
    for (size_t index = 0; index < text.size(); ++index) {
        char16_t character = text[index];
        if (isSeparator(character, decimalSeparator))
            character = u'.';
        else if (isSeparator(character, thousandSeparator))
            character = u',';
        if (character == u',')
            continue;
        if (character == u'-' && index == 0) {
            plain.negative = true;
        } else if (character == u'.' && !point) {
            point = true;
        } else if (character >= u'0' && character <= u'9') {
            plain.digits = plain.digits * 10 + static_cast<unsigned>(character - u'0');
            if (plain.digits >= PlainDigitsLimit)
                return std::nullopt;
            anyDigit = true;
            plain.scale += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    return plain;
}

// What decimalWithDouble makes of the double the text reads as: below PlainDigitsLimit hundredths
// the double is within a quarter of them, so rounding it half up gives them back.
std::optional<DecimalValue> plainTwoDigitDecimal(const PlainDecimal& plain)
{
    if (plain.scale > 2)
        return std::nullopt;
    unsigned long long hundredths = plain.digits * (plain.scale == 2 ? 1 : plain.scale == 1 ? 10 : 100);
    if (hundredths >= PlainDigitsLimit)
        return std::nullopt;
    return decimalFromMantissa(hundredths, -2, plain.negative && hundredths != 0);
}

// The double the text reads as, correctly rounded as the C library reads it.
Ref<Object> plainDouble(const PlainDecimal& plain)
{
    return Number::numberWithDouble(decimalToDouble(DecimalValue {plain.digits, -plain.scale, plain.negative}));
}

} // namespace

FBNumberFormatter::FBNumberFormatter()
{
    if (userDecimalSeparator()->isEqualToString(","_s.get())) {
        decimalSeparator_ = ","_s;
        thousandSeparator_ = "."_s;
        return;
    }
    decimalSeparator_ = "."_s;
    thousandSeparator_ = ","_s;
}

void FBNumberFormatter::setFormat(const String& pattern)
{
    const std::u16string& characters = pattern.characters();
    size_t sectionStart = characters.rfind(u';');
    format_ = sectionStart == std::u16string::npos ? as<String>(pattern.copy()) : pattern.substringFromIndex(sectionStart + 1);
    std::u16string_view section = format_->characters();
    plainFractionDigits_ = plainFractionDigits(section);
    if (!textContains(section, u','))
        thousandSeparator_ = nullptr;
    if (section == AccumulatedTimePattern) {
        numberOfAfterCommaDigits_ = 2;
        return;
    }
    size_t point = section.find(u'.');
    if (point == std::u16string_view::npos) {
        numberOfAfterCommaDigits_ = 0;
        return;
    }
    size_t end = std::min(section.find(u'E', point), section.size());
    numberOfAfterCommaDigits_ = static_cast<int>(end - point - 1);
}

void FBNumberFormatter::setDecimalSeparator(String* separator) { decimalSeparator_ = separator; }

void FBNumberFormatter::setThousandSeparator(String* separator) { thousandSeparator_ = separator; }

Ref<String> FBNumberFormatter::stringForObjectValue(Object* value) const
{
    auto* number = as<Number>(value);
    if (!number)
        return nullptr;
    if (!format_) {
        SRLog("%@ no format", this);
        return nullptr;
    }
    std::u16string_view pattern = format_->characters();
    if (pattern == TimePattern) {
        ClockTime time = clockTimeOfHours(number->doubleValue());
        return String::format("%s%lld:%02lld", time.negative ? "-" : "", time.hours, time.minutes);
    }
    if (pattern == AccumulatedTimePattern)
        pattern = AccumulatedTimeNumberPattern;

    Ref<Number> mantissa(number);
    std::optional<int> exponent;
    if (size_t exponentMark = pattern.find(u'E'); exponentMark != std::u16string_view::npos)
        std::tie(mantissa, exponent) = exponentForm(*number, pattern.substr(exponentMark + 1));

    std::string text = stringForNumber(mantissa.get(), numberOfAfterCommaDigits_)->utf8();
    if (thousandSeparator_)
        text = grouped(std::move(text));
    if (exponent)
        text += fmt::format("E{}", *exponent);
    return exportString(*String::withUTF8(text));
}

Ref<Object> FBNumberFormatter::objectValueForString(const String& text) const
{
    std::u16string_view pattern = charactersOf(format_);
    // Stored money and quantities are plain decimals: read without the copies of the general way.
    if (plainFractionDigits_) {
        if (auto plain = plainDecimal(text.characters(), charactersOf(decimalSeparator_), charactersOf(thousandSeparator_))) {
            if (*plainFractionDigits_ != 2)
                return plainDouble(*plain);
            if (auto decimal = plainTwoDigitDecimal(*plain))
                return Ref<Object>(DecimalNumber::decimalNumberWithMantissa(static_cast<unsigned long long>(decimal->magnitude), decimal->exponent, decimal->negative));
        }
    }
    std::u16string imported = importString(text)->characters();
    if (imported.empty())
        return nullptr;
    if (pattern == TimePattern) {
        std::optional<float> hours = hoursOfText(imported);
        return hours ? Number::numberWithFloat(*hours) : nullptr;
    }
    if (pattern == AccumulatedTimePattern) {
        if (std::optional<float> hours = hoursOfText(imported))
            return Number::numberWithFloat(std::round(*hours * 4) * 0.25f);
        pattern = AccumulatedTimeNumberPattern;
    }
    if (textContains(pattern, u'E')) {
        Ref<DecimalNumber> decimal = DecimalNumber::decimalNumberWithString(*String::withCharacters(imported));
        return decimal->isNotANumber() ? nullptr : decimal;
    }
    std::u16string digits = withoutCommas(imported);
    if (size_t point = pattern.find(u'.'); point != std::u16string_view::npos) {
        double value = String::withCharacters(digits)->doubleValue();
        if (pattern.size() - point - 1 == 2)
            return decimalWithDouble(value);
        return Number::numberWithDouble(value);
    }
    if (digits.empty())
        return nullptr;
    return Number::numberWithInt(String::withCharacters(digits)->intValue());
}

std::optional<DecimalValue> FBNumberFormatter::plainTwoDigitDecimalOfString(std::u16string_view text) const
{
    if (plainFractionDigits_ != 2)
        return std::nullopt;
    auto plain = plainDecimal(text, charactersOf(decimalSeparator_), charactersOf(thousandSeparator_));
    return plain ? plainTwoDigitDecimal(*plain) : std::nullopt;
}

Ref<String> FBNumberFormatter::stringForNumber(Number* value, int numberOfAfterCommaDigits)
{
    auto* decimal = as<DecimalNumber>(value);
    if (decimal && decimal->isNotANumber())
        decimal = nullptr;
    if (numberOfAfterCommaDigits <= 0) {
        if (!value)
            return String::string();
        if (decimal)
            return decimal->decimalNumberByRoundingToScale(0, RoundingMode::HalfUp)->stringValue();
        return String::withUTF8(fmt::format("{:.0f}", std::floor(value->doubleValue() + 0.5)));
    }
    std::string text;
    if (decimal) {
        text = decimal->decimalNumberByRoundingToScale(numberOfAfterCommaDigits, RoundingMode::HalfUp)->stringValue()->utf8();
    } else {
        double rounded = SRNull::roundedDouble(value ? value->doubleValue() : 0, numberOfAfterCommaDigits);
        text = fmt::format("{:.{}f}", rounded, numberOfAfterCommaDigits);
    }
    return String::withUTF8(withFractionDigits(std::move(text), numberOfAfterCommaDigits));
}

Ref<String> FBNumberFormatter::exportString(const String& text) const
{
    std::u16string_view decimal = decimalSeparator_ ? charactersOf(decimalSeparator_) : u".";
    return String::withCharacters(exchanged(text.characters(), u".", decimal, u",", charactersOf(thousandSeparator_)));
}

Ref<String> FBNumberFormatter::importString(const String& text) const
{
    std::u16string_view characters = text.characters();
    bool shortTextWithPoint = textContains(characters, u'.') && !textContains(characters, u',') && characters.size() < 5;
    if (charactersOf(decimalSeparator_) == u"," && shortTextWithPoint)
        return String::withCharacters(std::u16string(characters));
    return String::withCharacters(
        exchanged(characters, charactersOf(decimalSeparator_), u".", charactersOf(thousandSeparator_), u","));
}
