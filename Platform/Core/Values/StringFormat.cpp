// String::withFormat: printf-style formatting with "%@" for objects.
//
// Each conversion is rebuilt as a C conversion and printed by snprintf (in the "C" locale, so a
// decimal point is always "."), with its argument converted to the C type the conversion names.
// Arguments that do not fit their conversion never crash:
// - "%@", "%s" and "%S" print any argument as text: an object's description (nil is "(null)"),
//   a C string as UTF-8, a number in decimal;
// - integer, character and floating-point conversions take a number object's value and 0 for
//   any other object or a C string; floating-point values are cut to integers like a C cast;
// - a conversion without an argument left prints nothing, an unknown one (also "%n") is copied.
// Text widths and precisions count UTF-16 code units.

#include "Platform/Core/Values/String.h"

#include "Platform/Core/Values/CLocale.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <span>

namespace {

// Widths and precisions are capped so that a runaway number in a format cannot exhaust memory.
constexpr int MaximumFieldSize = 1 << 20;

class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

using ArgumentValue = FormatArgument::Value;

long long integerOf(const ArgumentValue& value)
{
    if (const auto* integer = std::get_if<long long>(&value))
        return *integer;
    if (const auto* integer = std::get_if<unsigned long long>(&value))
        return static_cast<long long>(*integer);
    if (const auto* real = std::get_if<double>(&value)) {
        if (std::isnan(*real))
            return 0;
        if (*real >= 0x1p63)
            return LLONG_MAX;
        if (*real < -0x1p63)
            return LLONG_MIN;
        return static_cast<long long>(*real);
    }
    if (const auto* object = std::get_if<const Object*>(&value)) {
        if (const auto* number = dynamic_cast<const Number*>(*object))
            return number->isFloatingPoint() ? integerOf(number->doubleValue()) : number->longLongValue();
    }
    return 0;
}

double realOf(const ArgumentValue& value)
{
    if (const auto* integer = std::get_if<long long>(&value))
        return static_cast<double>(*integer);
    if (const auto* integer = std::get_if<unsigned long long>(&value))
        return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* object = std::get_if<const Object*>(&value)) {
        if (const auto* number = dynamic_cast<const Number*>(*object))
            return number->doubleValue();
    }
    return 0;
}

std::u16string formattedText(const ArgumentValue& value)
{
    if (const auto* object = std::get_if<const Object*>(&value)) {
        Ref<String> description = descriptionOf(*object);
        return description ? description->characters() : u"(null)";
    }
    if (const auto* text = std::get_if<const char*>(&value))
        return *text ? decodeUTF8Replacing(*text) : u"(null)";
    if (const auto* integer = std::get_if<long long>(&value))
        return decodeUTF8Replacing(fmt::format("{}", *integer));
    if (const auto* integer = std::get_if<unsigned long long>(&value))
        return decodeUTF8Replacing(fmt::format("{}", *integer));
    return decodeUTF8Replacing(fmt::format("{}", std::get<double>(value)));
}

// The value cut to the C integer type that the length modifier names; l, ll, q, j, z and t are
// all 64 bits here.
long long truncatedToLength(long long value, std::string_view length, bool isSigned)
{
    if (length == "hh")
        return isSigned ? static_cast<long long>(static_cast<signed char>(value)) : static_cast<unsigned char>(value);
    if (length == "h")
        return isSigned ? static_cast<long long>(static_cast<short>(value)) : static_cast<unsigned short>(value);
    if (length.empty() || length == "L")
        return isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<unsigned>(value);
    return value;
}

struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string_view length;
    char specifier = 0;

    bool leftAligned() const { return flags.find('-') != std::string::npos; }

    // The C conversion with the given length modifier.
    std::string cSpecification(std::string_view cLength) const
    {
        std::string specification = "%" + flags;
        if (width >= 0)
            specification += std::to_string(width);
        if (precision >= 0)
            specification += "." + std::to_string(precision);
        specification += cLength;
        specification += specifier;
        return specification;
    }
};

class FormatExpansion {
public:
    FormatExpansion(std::string_view format, std::span<const FormatArgument> arguments)
        : format_(format), arguments_(arguments)
    {
    }

    std::u16string run()
    {
        CLocaleScope locale;
        output_.reserve(format_.size());
        while (position_ < format_.size()) {
            const size_t percent = format_.find('%', position_);
            appendUTF8Replacing(output_, format_.substr(position_, percent - position_));
            if (percent == std::string_view::npos)
                break;
            position_ = percent + 1;
            convert(percent);
        }
        return std::move(output_);
    }

private:
    bool at(char character) const { return position_ < format_.size() && format_[position_] == character; }
    bool atDigit() const { return position_ < format_.size() && format_[position_] >= '0' && format_[position_] <= '9'; }

    int readNumber()
    {
        int number = 0;
        for (; atDigit(); ++position_)
            number = std::min(MaximumFieldSize, number * 10 + (format_[position_] - '0'));
        return number;
    }

    // "n$" names the argument by its place (from 1); 0 means the next one.
    size_t readArgumentPlace()
    {
        const size_t start = position_;
        const int place = readNumber();
        if (place > 0 && at('$')) {
            ++position_;
            return static_cast<size_t>(place);
        }
        position_ = start;
        return 0;
    }

    const ArgumentValue* takeArgument(size_t place)
    {
        const size_t index = place > 0 ? place - 1 : nextArgument_++;
        return index < arguments_.size() ? &arguments_[index].value() : nullptr;
    }

    // A number written in the format, or "*" (optionally "*m$") taking it from an argument;
    // nothing when the field is absent or its argument is missing.
    std::optional<int> readField()
    {
        if (!at('*'))
            return atDigit() ? std::optional<int>(readNumber()) : std::nullopt;
        ++position_;
        const ArgumentValue* argument = takeArgument(readArgumentPlace());
        if (!argument)
            return std::nullopt;
        return static_cast<int>(std::clamp<long long>(integerOf(*argument), -MaximumFieldSize, MaximumFieldSize));
    }

    void convert(size_t start)
    {
        if (at('%')) {
            output_ += u'%';
            ++position_;
            return;
        }
        const size_t place = readArgumentPlace();
        Conversion conversion;
        while (position_ < format_.size() && std::string_view("-+ #0").find(format_[position_]) != std::string_view::npos)
            conversion.flags += format_[position_++];
        if (std::optional<int> width = readField()) {
            // A negative width from an argument means a left-aligned field, as in C.
            if (*width < 0)
                conversion.flags += '-';
            conversion.width = std::abs(*width);
        }
        if (at('.')) {
            ++position_;
            // A missing precision number means 0; a negative one from an argument means none.
            conversion.precision = readField().value_or(0);
            if (conversion.precision < 0)
                conversion.precision = -1;
        }
        conversion.length = readLengthModifier();
        if (position_ >= format_.size()) {
            appendUTF8Replacing(output_, format_.substr(start));
            return;
        }
        conversion.specifier = format_[position_];
        if (!isKnownSpecifier(conversion.specifier)) {
            // Copied up to the unknown character, which the caller then copies as plain text.
            appendUTF8Replacing(output_, format_.substr(start, position_ - start));
            return;
        }
        ++position_;
        const ArgumentValue* argument = takeArgument(place);
        if (argument)
            appendConverted(conversion, *argument);
    }

    std::string_view readLengthModifier()
    {
        for (std::string_view length : {"hh", "ll", "h", "l", "q", "L", "j", "z", "t"}) {
            if (format_.substr(position_).starts_with(length)) {
                position_ += length.size();
                return length;
            }
        }
        return {};
    }

    static bool isKnownSpecifier(char specifier)
    {
        return std::string_view("@sSdiuxXocCfFeEgGaA").find(specifier) != std::string_view::npos;
    }

    void appendConverted(const Conversion& conversion, const ArgumentValue& argument)
    {
        switch (conversion.specifier) {
        case '@':
        case 's':
        case 'S':
            return appendText(conversion, formattedText(argument));
        case 'c':
            return appendText(conversion, std::u16string(1, static_cast<unsigned char>(integerOf(argument))));
        case 'C':
            return appendText(conversion, std::u16string(1, static_cast<char16_t>(integerOf(argument))));
        case 'd':
        case 'i':
            return appendPrinted(conversion.cSpecification("ll"), truncatedToLength(integerOf(argument), conversion.length, true));
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return appendPrinted(conversion.cSpecification("ll"),
                static_cast<unsigned long long>(truncatedToLength(integerOf(argument), conversion.length, false)));
        default:
            return appendPrinted(conversion.cSpecification(""), realOf(argument));
        }
    }

    void appendText(const Conversion& conversion, std::u16string text)
    {
        if (conversion.precision >= 0 && static_cast<size_t>(conversion.precision) < text.size())
            text.resize(static_cast<size_t>(conversion.precision));
        const size_t padding = conversion.width > 0 ? std::max<size_t>(conversion.width, text.size()) - text.size() : 0;
        if (!conversion.leftAligned())
            output_.append(padding, u' ');
        output_ += text;
        if (conversion.leftAligned())
            output_.append(padding, u' ');
    }

    template <class T>
    void appendPrinted(const std::string& specification, T value)
    {
        char buffer[128];
        const int size = std::snprintf(buffer, sizeof buffer, specification.c_str(), value);
        if (size < 0)
            return;
        if (static_cast<size_t>(size) < sizeof buffer) {
            output_.append(buffer, buffer + size);
            return;
        }
        std::string large(static_cast<size_t>(size) + 1, '\0');
        std::snprintf(large.data(), large.size(), specification.c_str(), value);
        output_.append(large.begin(), large.begin() + size);
    }

    std::string_view format_;
    std::span<const FormatArgument> arguments_;
    size_t position_ = 0;
    size_t nextArgument_ = 0;
    std::u16string output_;
};

} // namespace

Ref<String> String::withFormat(std::string_view format, std::initializer_list<FormatArgument> arguments)
{
    return make<String>(FormatExpansion(format, {arguments.begin(), arguments.size()}).run());
}
