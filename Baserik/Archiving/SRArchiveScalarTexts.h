#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The texts that scalars take in an archive and the scanners that read them back. A scanner reads
// the number at the start of the text after blanks and ignores what follows (as the system's text
// scanners do); it answers nullopt when the text does not start with a number. Integers beyond the
// type's range are clamped to it.
namespace archive_scalars {

std::optional<long long> scanLongLong(std::string_view text);
std::optional<unsigned long long> scanUnsignedLongLong(std::string_view text);
std::optional<double> scanDouble(std::string_view text);
std::optional<float> scanFloat(std::string_view text);

int clampedToInt(long long value);

// Room for the fixed text of any double: 309 integer digits, sign, point and six fraction digits.
using FixedTextBuffer = std::array<char, 320>;
// Fixed notation with six fraction digits ("%f"), independent of the process's locale, written
// into the buffer.
std::string_view fixedText(double value, FixedTextBuffer& buffer);

} // namespace archive_scalars
