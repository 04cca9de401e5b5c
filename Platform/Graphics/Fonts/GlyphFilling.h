#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Graphics/Fonts/Glyph.h"

class Font;
class String;

// Glyphs filled in the current fill colour of the current graphics context, upright where user
// space has y downwards (a flipped view, or a transform that turns y over), the baseline starting
// at the point. The pixels are those of filling the glyphs' outlines within a few shades: on images
// drawn through a scale without rotation a line's coverage is kept per offset within the pixel
// (rounded to 1/16) and copied; elsewhere (PDF, rotated or sheared spaces, other compositing) the
// outlines are filled.

// One line of text, glyph by glyph (as glyphsForCharacters and the advancements set it).
void fillLineDownwards(const String& line, const Font& font, Point baselineOrigin);
void fillGlyphDownwards(Glyph glyph, const Font& font, Point baselineOrigin);
