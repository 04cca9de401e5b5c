#include "Baserik/Archiving/SRArchiveScalarTexts.h"

#include "Platform/Core/Values/CharacterClasses.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

namespace {

    // Below this magnitude the six-digit fixed text is worked out in integers (its digits fit in 64
    // bits); the general conversion costs more than the rest of archiving a number.
    constexpr double IntegerFixedTextLimit = 1e12;

    // The fixed text of a finite value below IntegerFixedTextLimit: the value is m·2^-k, its text
    // the integer nearest to m·10^6 / 2^k (ties to even, as the formatter rounds) with the point
    // before the last six digits. The sign stays on values that round to zero, as the formatter's does.
    std::string_view smallFixedText(double value, FixedTextBuffer& buffer)
    {
        const auto bits = std::bit_cast<uint64_t>(value);
        const auto exponentBits = static_cast<int>((bits >> 52) & 0x7FF);
        const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
        const uint64_t mantissa = exponentBits ? fraction | (uint64_t(1) << 52) : fraction;
        const int shift = 1075 - (exponentBits ? exponentBits : 1);
        uint64_t scaled = 0;
        // Beyond 120 places the value is far below half a millionth: it rounds to zero.
        if (shift <= 120) {
            const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * 1000000u;
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            const unsigned __int128 rest = product & ((half << 1) - 1);
            scaled = static_cast<uint64_t>(product >> shift);
            if (rest > half || (rest == half && (scaled & 1)))
                ++scaled;
        }
        char* out = buffer.data();
        if (bits >> 63)
            *out++ = '-';
        out = std::to_chars(out, out + 24, scaled / 1000000).ptr;
        *out++ = '.';
        uint64_t digits = scaled % 1000000;
        for (int place = 5; place >= 0; --place, digits /= 10)
            out[place] = static_cast<char>('0' + digits % 10);
        out += 6;
        return {buffer.data(), static_cast<size_t>(out - buffer.data())};
    }

} // namespace

std::string_view fixedText(double value, FixedTextBuffer& buffer)
{
    if (std::fabs(value) < IntegerFixedTextLimit)
        return smallFixedText(value, buffer);
    if (!std::isfinite(value)) {
        const auto written = fmt::format_to_n(buffer.data(), buffer.size(), "{:f}", value);
        return {buffer.data(), written.size};
    }
    // Correctly rounded, as the formatter's "{:f}".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

} // namespace archive_scalars
