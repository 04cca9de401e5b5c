#pragma once

#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"

// Formula text and glyphs are drawn from the fonts' outlines, filled with the current fill
// colour of the current graphics context, whose user space is the formula's: y downwards (the
// document views are flipped). The baseline origin is a point of that space.

// One glyph; glyph indexes of "Symbol" are the system's symbol indexes. Nothing for a font the
// platform does not supply.
void fillGlyphOutline(const SDMFont& font, uint16_t glyph, Point baselineOrigin);
// The characters set glyph by glyph from the baseline origin.
void fillTextOutline(const SDMFont& font, const String& text, Point baselineOrigin);
