/*
 * Writes a float or double as decimal text in two steps. std::to_chars picks the shortest
 * round-trip digits in scientific form, and layOut then only moves the decimal point, so no digit
 * is rounded again.
 */
#include "Platform/Core/Values/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Lays out the shortest round-trip digits, taken from their scientific form ("-1.25e+03"), like %g
// with the given precision does.
std::string layOut(std::string_view scientific, int precision)
{
    // Infinities and NaN have no exponent mark, so shortest answers them before it gets here.
    size_t exponentMark = scientific.find('e');
    int exponent = std::atoi(std::string(scientific.substr(exponentMark + 1)).c_str());
    if (exponent < -4 || exponent >= precision)
        return std::string(scientific);

    bool negative = scientific.front() == '-';
    std::string digits;
    for (char character : scientific.substr(0, exponentMark)) {
        if (character >= '0' && character <= '9')
            digits += character;
    }
    std::string text = negative ? "-" : "";
    // 1.25e-03 has exponent -3, so two zeros follow the point: "0.00125".
    if (exponent < 0)
        return text + "0." + std::string(-exponent - 1, '0') + digits;
    size_t integralLength = static_cast<size_t>(exponent) + 1;
    // Too few digits are padded up to the units place: 1.5e+03 has digits "15" and an integral
    // length of 4, giving "1500".
    if (digits.size() <= integralLength)
        return text + digits + std::string(integralLength - digits.size(), '0');
    return text + digits.substr(0, integralLength) + "." + digits.substr(integralLength);
}

template <class T>
std::string shortest(T value, int precision)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return layOut(std::string_view(buffer, result.ptr - buffer), precision);
}

} // namespace

std::string shortestText(double value) { return shortest(value, 17); }

std::string shortestText(float value) { return shortest(value, 9); }
