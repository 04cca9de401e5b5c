#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"

#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <vector>

namespace {

// Outlines come with y upwards; the formula's space has y downwards, so they are turned over at
// the baseline origin.
void fillUpright(BezierPath& outline, Point baselineOrigin)
{
    auto flip = AffineTransform::transform();
    flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, baselineOrigin.x, baselineOrigin.y});
    outline.transformUsingAffineTransform(*flip);
    outline.fill();
}

} // namespace

void fillGlyphOutline(const SDMFont& font, uint16_t glyph, Point baselineOrigin)
{
    Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
    if (!platform || glyph == 0)
        return;
    auto outline = BezierPath::bezierPath();
    platform->appendOutlineOfGlyph(glyph, Point {}, *outline);
    fillUpright(*outline, baselineOrigin);
}

void fillTextOutline(const SDMFont& font, const String& text, Point baselineOrigin)
{
    Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
    if (!platform || text.length() == 0)
        return;
    auto outline = BezierPath::bezierPath();
    double x = 0;
    for (Glyph glyph : platform->glyphsForCharacters(text)) {
        platform->appendOutlineOfGlyph(glyph, Point {x, 0}, *outline);
        x += platform->advancementForGlyph(glyph).width;
    }
    fillUpright(*outline, baselineOrigin);
}
