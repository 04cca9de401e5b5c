#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <string_view>

class Dictionary;
class Font;
class String;

// Keys of text attribute dictionaries: the font (default Helvetica 12) and the text colour
// (default black).
inline constexpr std::string_view FontAttributeName = "NSFont";
inline constexpr std::string_view ForegroundColorAttributeName = "NSColor";
// The colour behind the characters (none by default); text views draw it.
inline constexpr std::string_view BackgroundColorAttributeName = "NSBackgroundColor";

// Drawing and measuring of plain texts, one line per line break ("\n", "\r" or "\r\n"), set glyph
// by glyph without ligatures or kerning.

// The widest line's advance and the lines' height (line count times the font's line height).
Size sizeWithAttributes(const String& string, const Dictionary* attributes);
// The same in the font.
Size sizeInFont(const String& string, const Font& font);
// Draws the text in the current graphics context with the bottom left corner of its box at the
// point (the top left corner in a flipped context).
void drawAtPoint(const String& string, Point point, const Dictionary* attributes);
