#pragma once

#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

// One glyph of a font at a location (accents, summation and product signs, pieces of fences).
// The location is the glyph's baseline origin: x from the owning part's left edge, y upwards from
// its bottom edge.
class SDMGlyphObject : public Object {
    OBJECT_CLASS(SDMGlyphObject)
public:
    SDMGlyphObject(SDMFont font, uint16_t glyph) : font_(std::move(font)), glyph_(glyph) {}
    // Glyph 0 gives no object: the caller gets nothing and adds nothing.
    static Ref<SDMGlyphObject> initWithFont(const SDMFont& font, uint16_t glyph);

    const SDMFont& font() const noexcept { return font_; }
    uint16_t glyph() const noexcept { return glyph_; }
    Point location() const noexcept { return location_; }
    void setLocation(Point location) noexcept { location_ = location; }
    // The font's bounding rectangle of the glyph, relative to its baseline origin (y upwards).
    Rect boundingRect() const;

    // Draws the glyph's outline in black with its baseline origin at
    // (ceil(F.x + x), ceil(F.y + F.height − y)) of the flipped frame F.
    void drawWithFrame(Rect frame, Object* view) const;

private:
    SDMFont font_;
    uint16_t glyph_;
    Point location_;
};
