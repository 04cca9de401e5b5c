/*
 * Measures and draws a single font glyph, converting its y-upwards location into the flipped
 * frame's coordinates at draw time.
 */
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"

#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cmath>

DEFINE_CLASS(SDMGlyphObject, Object);

Ref<SDMGlyphObject> SDMGlyphObject::initWithFont(const SDMFont& font, uint16_t glyph)
{
    return glyph == 0 ? nullptr : make<SDMGlyphObject>(font, glyph);
}

Rect SDMGlyphObject::boundingRect() const
{
    return font_.name ? SDMFontMetrics::current().boundingRectForGlyph(font_, glyph_) : Rect {};
}

void SDMGlyphObject::drawWithFrame(Rect frame, Object*) const
{
    Color::blackColor()->set();
    // Location y counts up from the bottom edge: frame y 10, height 20 and location y 5.5 give
    // 24.5, rounded up to 25.
    fillGlyphOutline(font_, glyph_, Point {std::ceil(frame.origin.x + location_.x), std::ceil(frame.origin.y + frame.size.height - location_.y)});
}
