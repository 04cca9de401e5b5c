#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Graphics/Fonts/Glyph.h"

#include <memory>
#include <span>
#include <vector>

class BezierPath;
class String;

// A font face at a point size. The system's font names ("Helvetica", "Georgia-Italic", "Symbol",
// ...) map to faces installed with the system (see the font map in docs/PlatformGraphics.md); other
// names are looked up among the installed families. Fonts are immutable and shared: asking twice
// for one name and size answers the same font. Metrics are in points, y upwards from the baseline.
class Font : public Object {
    OBJECT_CLASS(Font)
public:
    struct Face;
    struct Instance;

    Font(std::shared_ptr<const Face> face, Ref<String> name, double pointSize);
    ~Font() override;

    // Nil when no installed face answers the name. A size of 0 or less means 12 points.
    static Ref<Font> fontWithName(const String& name, double size);
    // The interface fonts; a size of 0 or less means the kind's default size.
    static Ref<Font> systemFontOfSize(double size);
    static Ref<Font> boldSystemFontOfSize(double size);
    static Ref<Font> labelFontOfSize(double size);
    static Ref<Font> messageFontOfSize(double size);
    static Ref<Font> userFontOfSize(double size);
    static double systemFontSize() noexcept;
    static double smallSystemFontSize() noexcept;
    static double labelFontSize() noexcept;

    const Ref<String>& fontName() const noexcept { return name_; }
    double pointSize() const noexcept { return pointSize_; }

    double ascender() const;
    // Below the baseline: negative.
    double descender() const;
    double xHeight() const;
    double capHeight() const;
    double leading() const;
    // Ascender minus descender plus leading: the height of a line of text.
    double defaultLineHeight() const;
    // The rectangle enclosing every glyph of the font drawn at one origin.
    Rect boundingRectForFont() const;

    size_t numberOfGlyphs() const;
    // Whether a character maps to the glyph (the font encodes it).
    bool glyphIsEncoded(Glyph glyph) const;
    // The glyph of that PostScript glyph name ("b", "parenleft", "uni2211"); 0 when there is none.
    Glyph glyphWithName(const String& name) const;
    // One glyph per character (per code point for surrogate pairs), 0 for characters the font
    // lacks: the glyphs of a line of text without ligatures or kerning.
    std::vector<Glyph> glyphsForCharacters(const String& string) const;

    Rect boundingRectForGlyph(Glyph glyph) const;
    Size advancementForGlyph(Glyph glyph) const;
    // The advancements of the glyphs, one for each; advancements must hold as many as glyphs.
    void getAdvancements(std::span<Size> advancements, std::span<const Glyph> glyphs) const;
    // The advance of the characters set as one line, glyph by glyph (kept per text).
    double widthOfLine(const String& characters) const;
    // Appends the glyph's outline, its origin at the point, to the path.
    void appendOutlineOfGlyph(Glyph glyph, Point origin, BezierPath& path) const;

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // "Helvetica 12.00 pt."
    Ref<String> description() const override;

    const Face& face() const noexcept { return *face_; }
    const Instance& instance() const noexcept { return *instance_; }

private:
    std::shared_ptr<const Face> face_;
    Ref<String> name_;
    double pointSize_;
    double scale_; // points per font unit
    std::unique_ptr<Instance> instance_;
};
