#include "Baserik/Archiving/SRArchiveScalarTexts.h"

#include "Platform/Core/Values/CharacterClasses.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace archive_scalars {

namespace {

    std::string_view withoutLeadingBlanks(std::string_view text)
    {
        size_t start = 0;
        while (start < text.size() && isCSpace(text[start]))
            ++start;
        return text.substr(start);
    }

    // The magnitude of the leading digits, saturated at the largest unsigned value; nullopt without digits.
    std::optional<unsigned long long> leadingMagnitude(std::string_view digits)
    {
        if (digits.empty() || !isASCIIDigit(digits.front()))
            return std::nullopt;
        constexpr unsigned long long largest = std::numeric_limits<unsigned long long>::max();
        unsigned long long magnitude = 0;
        for (char character : digits) {
            if (!isASCIIDigit(character))
                break;
            const unsigned digit = character - '0';
            magnitude = magnitude > (largest - digit) / 10 ? largest : magnitude * 10 + digit;
        }
        return magnitude;
    }

    template <class Floating> std::optional<Floating> scanFloating(std::string_view text)
    {
        text = withoutLeadingBlanks(text);
        if (text.starts_with('+'))
            text.remove_prefix(1);
        const std::string_view unsignedPart = text.starts_with('-') ? text.substr(1) : text;
        // from_chars would also take "inf" and "nan", which are no numbers of an archive.
        if (unsignedPart.empty() || !(isASCIIDigit(unsignedPart.front()) || unsignedPart.front() == '.'))
            return std::nullopt;
        Floating value = 0;
        const auto [end, error]
            = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (error != std::errc())
            return std::nullopt;
        return value;
    }

} // namespace

std::optional<long long> scanLongLong(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    const auto magnitude = leadingMagnitude(text);
    if (!magnitude)
        return std::nullopt;
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (!negative)
        return static_cast<long long>(std::min(*magnitude, largest));
    if (*magnitude > largest)
        return std::numeric_limits<long long>::min();
    return -static_cast<long long>(*magnitude);
}

std::optional<unsigned long long> scanUnsignedLongLong(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    return leadingMagnitude(text);
}

std::optional<double> scanDouble(std::string_view text) { return scanFloating<double>(text); }

std::optional<float> scanFloat(std::string_view text) { return scanFloating<float>(text); }

int clampedToInt(long long value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::string_view fixedText(double value, FixedTextBuffer& buffer)
{
    if (!std::isfinite(value)) {
        const auto written = fmt::format_to_n(buffer.data(), buffer.size(), "{:f}", value);
        return {buffer.data(), written.size};
    }
    // Correctly rounded, as the formatter's "{:f}".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

} // namespace archive_scalars
