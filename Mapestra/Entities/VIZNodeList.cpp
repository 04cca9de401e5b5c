/*
 * Cuts stored node lists into entries and entries into id, x and y, working on string views
 * without copying. The number readers accept leading blanks and trailing text and answer failures
 * with an empty optional, which the entry readers pass on. Views returned from here point into the
 * caller's text, which must outlive them.
 */
#include "Mapestra/Entities/VIZNodeList.h"

#include <charconv>
#include <cmath>

namespace VIZNodeList {

// Gives at least one part: "a,,b" yields three with an empty middle, and an empty text yields one
// empty part.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string_view idText(std::string_view entry) { return entry.substr(0, entry.find(';')); }

namespace {

std::string_view withoutLeadingBlanks(std::string_view text)
{
    size_t start = text.find_first_not_of(" \t\n\r");
    return start == std::string_view::npos ? std::string_view {} : text.substr(start);
}

} // namespace

// std::from_chars accepts neither leading blanks nor "+", so both are stripped first: " +1.5m"
// reads as 1.5. A number out of range gives nothing, too.
std::optional<double> leadingNumber(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Reading stops at the first character that is no digit, so "12.7" gives 12; a value too large for
// 64 bits gives nothing.
std::optional<int64_t> leadingInteger(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

std::optional<Coordinates> coordinatesOfEntry(std::string_view entry)
{
    size_t first = entry.find(';');
    // Without a first ";" the search must not run, since npos + 1 wraps to 0 and would start again
    // at the beginning.
    size_t second = first == std::string_view::npos ? first : entry.find(';', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    auto x = leadingNumber(entry.substr(first + 1, second - first - 1));
    auto y = leadingNumber(entry.substr(second + 1));
    if (!x || !y)
        return std::nullopt;
    return Coordinates {static_cast<float>(*x), static_cast<float>(*y)};
}

// Stricter than coordinatesOfEntry: "7;1;2;3" is refused here for its fourth part, while that
// function reads 1 and 2 from it.
std::optional<Entry> completeEntry(std::string_view entry)
{
    auto parts = split(entry, ';');
    if (parts.size() != 3)
        return std::nullopt;
    auto id = leadingInteger(parts[0]);
    auto x = leadingNumber(parts[1]);
    auto y = leadingNumber(parts[2]);
    if (!id || !x || !y)
        return std::nullopt;
    return Entry {*id, static_cast<float>(*x), static_cast<float>(*y)};
}

std::string thinned(std::string_view list)
{
    auto all = entries(list);
    if (all.size() < 3)
        return std::string(list);
    std::vector<std::string_view> kept;
    if (all.size() < 6) {
        kept = {all.front(), all.back()};
    } else {
        for (size_t index = 0; index < all.size(); index += 3)
            kept.push_back(all[index]);
        // With 7 entries the loop takes 0, 3 and 6, and 6 is the last; with 8 it takes the same
        // three, so entry 7 is added.
        if ((all.size() - 1) % 3 != 0)
            kept.push_back(all.back());
    }
    std::string text;
    for (size_t index = 0; index < kept.size(); ++index) {
        if (index > 0)
            text += ',';
        text += kept[index];
    }
    return text;
}

// The finite test matters because std::from_chars also reads "inf" and "nan".
bool isValidCoordinate(double x, double y) { return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 180 && std::fabs(y) <= 90; }

} // namespace VIZNodeList
