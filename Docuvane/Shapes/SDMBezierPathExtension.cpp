/*
 * Turns a string into glyphs of the font and appends their outlines to the path in one step.
 */
#include "Docuvane/Shapes/SDMBezierPathExtension.h"

#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Paths/BezierPath.h"

void appendBezierPathWithString(BezierPath& path, const String& string, const Font& font)
{
    path.appendBezierPathWithGlyphs(font.glyphsForCharacters(string), font);
}
