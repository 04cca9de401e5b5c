/*
 * Writes geometry values as braced text and reads them back leniently. The three readers share one
 * scan that picks out numbers and passes over braces, commas and other characters between them, so
 * only the order counts: sizeFromText on a rectangle's text returns its origin's two numbers.
 */
#include "Platform/Core/Geometry/GeometryText.h"

#include "Platform/Core/Values/String.h"

#include <array>
#include <charconv>
#include <fmt/format.h>
#include <string>

namespace {

// The first Count numbers of the text in order, 0 for those missing.
template <size_t Count>
std::array<double, Count> numbersOfGeometryText(const String& text)
{
    std::array<double, Count> numbers {};
    const std::string utf8 = text.utf8();
    const char* position = utf8.data();
    const char* end = position + utf8.size();
    size_t found = 0;
    while (position < end && found < Count) {
        char character = *position;
        bool mayStartNumber = (character >= '0' && character <= '9') || character == '-' || character == '.';
        if (!mayStartNumber) {
            ++position;
            continue;
        }
        double value = 0;
        auto [next, error] = std::from_chars(position, end, value);
        if (error != std::errc()) {
            // A lone "-" or "." starts no number; stepping over it keeps the loop moving.
            ++position;
            continue;
        }
        numbers[found++] = value;
        // Continues behind the number: "{3, -4.5}" gives 3, skips the comma and space, then gives
        // -4.5.
        position = next;
    }
    return numbers;
}

} // namespace

Ref<String> textFromPoint(Point point) { return String::withUTF8(fmt::format("{{{}, {}}}", point.x, point.y)); }

Ref<String> textFromSize(Size size) { return String::withUTF8(fmt::format("{{{}, {}}}", size.width, size.height)); }

Ref<String> textFromRect(const Rect& rect)
{
    // In a format string a doubled brace stands for one brace, so five in a row are two literal
    // braces and the start of a field.
    return String::withUTF8(
        fmt::format("{{{{{}, {}}}, {{{}, {}}}}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
}

Point pointFromText(const String& text)
{
    auto [x, y] = numbersOfGeometryText<2>(text);
    return Point {x, y};
}

Size sizeFromText(const String& text)
{
    auto [width, height] = numbersOfGeometryText<2>(text);
    return Size {width, height};
}

Rect rectFromText(const String& text)
{
    auto [x, y, width, height] = numbersOfGeometryText<4>(text);
    return makeRect(x, y, width, height);
}
