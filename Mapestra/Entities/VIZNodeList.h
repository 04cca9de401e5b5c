#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The node list of a way as it is stored ("commaSeparatedNodes"): entries joined by ",", each the
// node's OSM id, ";", its x and ";" its y in decimal text. A closed way repeats its first entry at
// the end. These helpers read the text in place.
namespace VIZNodeList {

std::vector<std::string_view> split(std::string_view text, char separator);

// The entries of a list; an empty text has none.
inline std::vector<std::string_view> entries(std::string_view list) { return list.empty() ? std::vector<std::string_view> {} : split(list, ','); }

// The text before the entry's first ";".
std::string_view idText(std::string_view entry);

// A decimal number at the start of the text, as the platform's floatValue reads it: leading
// blanks skipped, the longest number read, nothing when none is there.
std::optional<double> leadingNumber(std::string_view text);
std::optional<int64_t> leadingInteger(std::string_view text);

// x between the first and second ";" and y after the second, for an entry that holds two ";".
struct Coordinates {
    float x = 0;
    float y = 0;
};
std::optional<Coordinates> coordinatesOfEntry(std::string_view entry);

// An entry of exactly three parts whose id is a decimal integer.
struct Entry {
    int64_t publicID = 0;
    float x = 0;
    float y = 0;
};
std::optional<Entry> completeEntry(std::string_view entry);

// Of fewer than 3 entries the list itself; of 3 to 5 the first and the last; of 6 or more every
// third from the first and the last unless it was taken already.
std::string thinned(std::string_view list);

// Whether a coordinate pair can lie on the earth: finite, |x| ≤ 180 and |y| ≤ 90.
bool isValidCoordinate(double x, double y);

} // namespace VIZNodeList
