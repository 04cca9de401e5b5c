#pragma once

class BezierPath;
class Font;
class String;

// Appends the glyph outlines of the text, set on one line in the font, starting at the path's
// current point (GenericException without one); the current point ends after the last glyph.
void appendBezierPathWithString(BezierPath& path, const String& string, const Font& font);
