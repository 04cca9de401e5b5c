/*
 * Measures the glyph "b" of a font for the formula cell and hands drawing on to the formula
 * carrier; as that link is weak, drawing does nothing once the carrier is gone.
 */
#include "Docuvane/Documents/SDMFormulaCell.h"

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"

DEFINE_CLASS(SDMFormulaCell, Object);

void SDMFormulaCell::setFont(const Font* font)
{
    fontRect_ = font ? font->boundingRectForGlyph(font->glyphWithName(*"b"_s)) : Rect {};
    pointSize_ = font ? static_cast<float>(font->pointSize()) : 0;
}

void SDMFormulaCell::drawWithFrame(Rect frame, Object* controlView)
{
    if (auto* carrier = as<SDMFormulaCarrier>(attachment_.get()))
        carrier->drawWithFrame(frame, controlView);
}
