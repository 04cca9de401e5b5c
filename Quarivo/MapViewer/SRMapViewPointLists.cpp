/*
 * Converts lists of map points between a single stored text and arrays of point texts or node
 * dictionaries. Points are joined by "#" and their two numbers by a comma. Both readers go through
 * one parser, so they accept and skip the same parts, and they answer null when no point is left.
 */
#include "Quarivo/MapViewer/SRMapViewController.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <optional>

namespace {

// The longitude and latitude of one part of a point-list text; none for a part without two pieces.
std::optional<Point> pointOfPointListPart(const String& part)
{
    // A comma is tried first and a space second. "8.5,47.25" and "8.5 47.25" both give a point,
    // while "1,2,3" has three pieces by comma and one by space and is skipped.
    Ref<Array> pieces = part.componentsSeparatedByString(*","_s);
    if (pieces->count() != 2)
        pieces = part.componentsSeparatedByString(*" "_s);
    if (pieces->count() != 2) {
        SRLog("A point-list part without two numbers is skipped: %@", &part);
        return std::nullopt;
    }
    return makePoint(static_cast<String*>(pieces->objectAtIndex(0))->floatValue(), static_cast<String*>(pieces->objectAtIndex(1))->floatValue());
}

std::vector<Point> pointsOfPointList(const String* text)
{
    std::vector<Point> points;
    if (!text)
        return points;
    const Ref<Array> parts = text->componentsSeparatedByString(*"#"_s);
    for (const Ref<Object>& each : *parts) {
        auto* part = static_cast<String*>(each.get());
        // An empty part ends the list, whereas a malformed one is only skipped: "1,2##3,4" gives
        // one point, "1,2#x#3,4" gives two.
        if (part->length() == 0)
            break;
        if (std::optional<Point> point = pointOfPointListPart(*part))
            points.push_back(*point);
    }
    return points;
}

} // namespace

Ref<String> SRMapViewController::stringRepresentationForPointStrings(const Array* pointStrings)
{
    if (!pointStrings || pointStrings->count() == 0)
        return nullptr;
    std::string text;
    for (const Ref<Object>& each : *pointStrings) {
        const Point point = pointFromText(*static_cast<String*>(each.get()));
        // The separator goes before every point but the first, so the text never ends in "#".
        if (!text.empty())
            text += '#';
        // The format writes six decimals, so 8.5 and 47.25 become "8.500000,47.250000".
        text += String::format("%f,%f", point.x, point.y)->utf8();
    }
    return String::withUTF8(text);
}

Ref<Array> SRMapViewController::pointStringsForStringRepresentation(const String* text)
{
    Array::Elements texts;
    for (Point point : pointsOfPointList(text))
        texts.push_back(textFromPoint(point));
    return texts.empty() ? nullptr : Array::withElements(std::move(texts));
}

Ref<Array> SRMapViewController::nodeArrayForStringRepresentation(const String* text)
{
    Array::Elements nodes;
    for (Point point : pointsOfPointList(text))
        nodes.push_back(Dictionary::withEntries({{"x"_s, Number::numberWithFloat(static_cast<float>(point.x))}, {"y"_s, Number::numberWithFloat(static_cast<float>(point.y))}}));
    return nodes.empty() ? nullptr : Array::withElements(std::move(nodes));
}
