/*
 * Fills glyphs and lines of text as outlines, resolving the font through SDMFontMetrics and
 * leaving the fill to the graphics layer.
 */
#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"

#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/GlyphFilling.h"

void fillGlyphOutline(const SDMFont& font, uint16_t glyph, Point baselineOrigin)
{
    Font* platform = SDMFontMetrics::platformFont(font);
    // Glyph 0 draws nothing, in step with the zero box boundingRectForGlyph gives it.
    if (!platform || glyph == 0)
        return;
    fillGlyphDownwards(glyph, *platform, baselineOrigin);
}

void fillTextOutline(const SDMFont& font, const String& text, Point baselineOrigin)
{
    Font* platform = SDMFontMetrics::platformFont(font);
    if (!platform || text.length() == 0)
        return;
    fillLineDownwards(text, *platform, baselineOrigin);
}
