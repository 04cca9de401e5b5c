#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Font;

// A font of formula layout: a system font name ("Helvetica", "Georgia-Italic", "Symbol", ...)
// and a point size. Layout asks its numbers of the current SDMFontMetrics; drawing resolves the
// platform font.
struct SDMFont {
    Ref<String> name;
    double size = 0;

    bool isEqual(const SDMFont& other) const { return size == other.size && name && other.name && name->isEqualToString(other.name.get()); }
};

// The numbers formula layout takes from fonts, in points, y upwards from the baseline. The
// process uses the real fonts of the graphics layer; tests put fixed numbers in their place, so
// that layout rules can be checked exactly. Glyph indexes of "Symbol" are the system's symbol
// indexes (see the font map in docs/PlatformGraphics.md). Main thread only.
class SDMFontMetrics {
public:
    virtual ~SDMFontMetrics() = default;

    // Whether the platform supplies a font of that name.
    virtual bool hasFont(const String& name) const = 0;
    virtual double ascender(const SDMFont& font) const = 0;
    // Below the baseline: negative.
    virtual double descender(const SDMFont& font) const = 0;
    virtual double xHeight(const SDMFont& font) const = 0;
    // The height of one line of text: ascender minus descender plus leading.
    virtual double lineHeight(const SDMFont& font) const = 0;
    // The advance of the characters set glyph by glyph.
    virtual double widthOfText(const SDMFont& font, const String& text) const = 0;
    // What laying out a line of text asks, at once: the real fonts find the font once for all three.
    struct LineMeasure {
        double width = 0;
        double ascender = 0;
        double lineHeight = 0;
    };
    virtual LineMeasure measureLine(const SDMFont& font, const String& text) const
    {
        return LineMeasure {widthOfText(font, text), ascender(font), lineHeight(font)};
    }
    // The glyph's bounding rectangle relative to its baseline origin; all zero for a glyph the
    // font does not have.
    virtual Rect boundingRectForGlyph(const SDMFont& font, uint16_t glyph) const = 0;
    // The rectangle enclosing every glyph of the font drawn at one baseline origin; all zero for a
    // font the platform does not supply.
    virtual Rect boundingRectForFont(const SDMFont& font) const = 0;
    // The height of the middle of the font's minus sign above the baseline: the math axis, on
    // which fraction bars and other centred parts sit.
    virtual double axisHeight(const SDMFont& font) const = 0;

    // The metrics layout uses now: the real fonts unless replaced.
    static const SDMFontMetrics& current();
    // The graphics layer's font to draw in, looked up once per name and size (kept for the
    // thread's life); nullptr for a font the platform does not supply.
    static Font* platformFont(const SDMFont& font);
    // Replaces the metrics (nullptr: the real fonts again); the caller keeps the object alive
    // while it is current.
    static void setCurrent(const SDMFontMetrics* metrics);
};
