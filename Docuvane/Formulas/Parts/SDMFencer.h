#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class SDMGlyphObject;
class SDMPart;
class SDMSchemePart;

// Builds stretchable fences around a fixed-slot part out of glyph pieces of the "Symbol" font and
// widens the part for them: single glyphs for a fence of normal height, top, middle, bottom and
// stacked extension pieces for a tall one. Each part kind that fences makes its fencer on first
// use and sets its style at once.
class SDMFencer : public Object {
    OBJECT_CLASS(SDMFencer)
public:
    // Styles: 1 round parentheses, 2 square brackets, 3 vertical bars, 4 left brace only, 5 right
    // bar only, 6 braces, 7 angle brackets. 0 (a new fencer) and styles above 7 have no glyphs.
    void setStyle(int32_t style) noexcept { style_ = style; }
    int32_t style() const noexcept { return style_; }

    // Glyph indexes of the style; 0 for none.
    int32_t leftGlyph() const;
    int32_t rightGlyph() const;
    int32_t leftTopGlyph() const;
    int32_t leftMiddleGlyph() const;
    int32_t leftExtensionGlyph() const;
    int32_t leftBottomGlyph() const;
    int32_t rightTopGlyph() const;
    int32_t rightMiddleGlyph() const;
    int32_t rightExtensionGlyph() const;
    int32_t rightBottomGlyph() const;

    // The part's fencer while it wants one: made in the style on first use and kept; none while
    // not wanted.
    static SDMFencer* onDemand(Ref<SDMFencer>& fencer, bool wanted, int32_t style);

    // Half the part's default font size: the room each fence takes.
    float marginForPart(const SDMPart& part) const;
    // The full operation with both shifts 0 and the fence as tall as the content.
    void correctSizeForPart(SDMSchemePart& part, Size size);
    // The part has laid its children out for a content area of the size from x = 0 and emptied its
    // glyphs: it becomes 2 × margin wider, its content moves right by the margin, and the fence
    // glyphs are added (left pieces at x = leftShift, right ones at ceil(margin + width) +
    // rightShift), rising from the part's bottom edge to fenceHeight.
    void correctSizeForPart(SDMSchemePart& part, Size size, float leftShift, float rightShift, float fenceHeight);
    // Fills the gap between the boxes of two placed pieces with extension pieces of the glyph,
    // overlapping one another and both ends, added upwards from the bottom piece (upper) or
    // downwards from the top piece; nothing for glyph 0 or when the pieces already meet.
    void addGlyphs(int32_t glyph, SDMSchemePart& part, const SDMGlyphObject* top, const SDMGlyphObject* bottom, bool upper);

private:
    int32_t glyphOfColumn(int column) const;

    int32_t style_ = 0;
};
