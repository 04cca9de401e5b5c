#pragma once

// The text files of the locate server's folder ("ZivazaVuz" below the data folder), UTF-8 with
// lines joined by a line feed and fields by a tab:
// - "ZipCity.map": per postal code and city with at least two located addresses, the code (five
//   digits), the city and the mean x and y of the addresses ("%f"); readers take lines of exactly
//   4 fields;
// - "<code>.tile": per located address of the code, city, street, house number, x and y; readers
//   take lines of exactly 5 fields.
// Texts are written with a blank in place of each tab and line break, so no line gains fields or
// lines.

#include <string>
#include <string_view>
#include <vector>

namespace VIZLocateFiles {

inline constexpr const char* zipCityFileName = "ZipCity.map";

// The postal code of a number: five digits, filled with leading zeros.
std::string zipText(int zip);
// Whether the text names a tile file: exactly five ASCII digits.
bool isZipText(std::string_view text);
// The tile file's name of a postal code.
std::string tileFileName(std::string_view zip);

// The text with each tab and line break (line feed, carriage return, vertical tab, form feed,
// next line, line and paragraph separator) replaced by a blank.
std::string fieldText(std::string_view text);
std::string zipCityLine(std::string_view zip, std::string_view city, double x, double y);
std::string tileLine(std::string_view city, std::string_view street, std::string_view houseNumber, double x, double y);

// The lines of a text (split at line feeds) and the fields of a line (split at tabs).
std::vector<std::string_view> lines(std::string_view text);
std::vector<std::string_view> fields(std::string_view line);
// The lines joined by line feeds, without one after the last.
std::string joinedLines(const std::vector<std::string>& lines);

// The float of a field as "%f" writes it (read like floatValue); 0 for a field that is no number.
float floatOfField(std::string_view field);

} // namespace VIZLocateFiles
