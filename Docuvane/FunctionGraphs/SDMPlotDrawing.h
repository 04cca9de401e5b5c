#pragma once

// What the plots of function graphs and simulations share: their numbers, their font, texts as
// glyph outlines in a path, axes with arrow heads and marks. Windowless: the same drawing makes
// the picture stored in documents.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class BezierPath;
class Font;
class String;

class SDMPlotDrawing {
public:
    // Numbers from 0.001 to 999 in magnitude, and 0, with two decimals unless the scientific form
    // is forced; others as "%E" whose mantissa is rounded half away from zero to two decimals and
    // written with one ("1.2E+03" for 1234; "10.0E+02" for 999.5, whose mantissa is held a little
    // below 9.995).
    static Ref<String> formattedStringForDouble(double value, bool useScientificFormat);
    // The value times ten to the exponent, read back from the decimal text "%fE%d" in single
    // precision, as the range ends of both plots are set.
    static float valueTimesPowerOfTen(float value, int exponent);
    // The first that exists of "Kai", the label font, "Courier", "Monaco", "Courier New", "Optima",
    // "Tahoma", "Verdana", all of size 10.
    static Ref<Font> fontForPlottting();
    // Appends the outlines of the text's glyphs at the path's current point (the origin without
    // one); the current point is left after the last glyph.
    static void addPathForString(BezierPath& path, const String& text, const Font& font);
    // The width of the text in the font, glyph by glyph.
    static double widthOfString(const String& text, const Font& font);
    // A line from `from` to `to` with an arrow head of two strokes 5 back and 5 aside at `to`
    // (the line is horizontal or vertical).
    static void addArrow(BezierPath& path, Point from, Point to);

    SDMPlotDrawing() = delete;
};
