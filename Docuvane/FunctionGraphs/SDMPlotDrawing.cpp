/*
 * Formats the numbers of plots and builds their texts and arrows as path outlines. Text is laid
 * out by glyph advancements, in the same way for measuring as for drawing, so a width taken
 * beforehand matches what is appended later. The path's current point is the pen: each string
 * starts there and leaves it at its own end.
 */
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"

#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>
#include <vector>

Ref<String> SDMPlotDrawing::formattedStringForDouble(double value, bool useScientificFormat)
{
    const double magnitude = std::fabs(value);
    if (!useScientificFormat && (value == 0 || (magnitude >= 0.001 && magnitude <= 999)))
        return String::format("%.2f", value);
    Ref<String> scientific = String::format("%E", value);
    const Range exponent = scientific->rangeOfString(*"E"_s);
    // Infinity and NaN fail the range test above and print without an "E", so they are returned as
    // they are.
    if (!exponent.found() || !scientific->rangeOfString(*"."_s).found())
        return scientific;
    const double mantissa = scientific->substringToIndex(exponent.location)->doubleValue();
    // Two roundings follow each other: 1346 has the mantissa 1.346, which becomes 1.35 here and
    // 1.4 below, giving "1.4E+03".
    const double rounded = std::copysign(std::floor(std::fabs(mantissa) * 100 + 0.5) / 100, mantissa);
    return String::format("%0.1f%@", rounded, scientific->substringFromIndex(exponent.location).get());
}

float SDMPlotDrawing::valueTimesPowerOfTen(float value, int exponent)
{
    // 2.5 with exponent 3 is read back from "2.500000E3" as 2500. "%f" rounds the value to six
    // decimals before the power applies.
    return String::format("%fE%d", static_cast<double>(value), exponent)->floatValue();
}

Ref<Font> SDMPlotDrawing::fontForPlottting()
{
    if (Ref<Font> font = Font::fontWithName(*"Kai"_s, 10))
        return font;
    if (Ref<Font> font = Font::labelFontOfSize(10))
        return font;
    for (const char* name : {"Courier", "Monaco", "Courier New", "Optima", "Tahoma", "Verdana"})
        if (Ref<Font> font = Font::fontWithName(*String::withUTF8(name), 10))
            return font;
    return Font::systemFontOfSize(10);
}

void SDMPlotDrawing::addPathForString(BezierPath& path, const String& text, const Font& font)
{
    Point origin = path.isEmpty() ? Point {} : path.currentPoint();
    const std::vector<Glyph> glyphs = font.glyphsForCharacters(text);
    for (Glyph glyph : glyphs) {
        font.appendOutlineOfGlyph(glyph, origin, path);
        origin.x += font.advancementForGlyph(glyph).width;
    }
    // Puts the pen after the last advancement, wherever the glyph's outline ended, so that a
    // following string continues there.
    path.moveToPoint(origin);
}

double SDMPlotDrawing::widthOfString(const String& text, const Font& font)
{
    double width = 0;
    for (Glyph glyph : font.glyphsForCharacters(text))
        width += font.advancementForGlyph(glyph).width;
    return width;
}

void SDMPlotDrawing::addArrow(BezierPath& path, Point from, Point to)
{
    path.moveToPoint(from);
    path.lineToPoint(to);
    const bool horizontal = from.y == to.y;
    // `back` points from the tip towards the start: a line from (0, 0) to (100, 0) gets strokes
    // ending at (95, -5) and (95, 5).
    const double back = (horizontal ? to.x < from.x : to.y < from.y) ? 5 : -5;
    for (double side : {-5.0, 5.0}) {
        path.moveToPoint(to);
        path.lineToPoint(horizontal ? Point {to.x + back, to.y + side} : Point {to.x + side, to.y + back});
    }
}
