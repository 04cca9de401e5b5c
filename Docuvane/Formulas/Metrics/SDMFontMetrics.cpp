#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"

#include "Platform/Graphics/Fonts/Font.h"

namespace {

// The graphics layer's fonts: the faces of the font map at one pixel per font unit.
class PlatformFontMetrics final : public SDMFontMetrics {
public:
    bool hasFont(const String& name) const override { return Font::fontWithName(name, 12) != nullptr; }
    double ascender(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.ascender(); }); }
    double descender(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.descender(); }); }
    double xHeight(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.xHeight(); }); }
    double lineHeight(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.defaultLineHeight(); }); }
    double widthOfText(const SDMFont& font, const String& text) const override
    {
        return withFont(font, [&](const Font& f) {
            double width = 0;
            for (Glyph glyph : f.glyphsForCharacters(text))
                width += f.advancementForGlyph(glyph).width;
            return width;
        });
    }
    Rect boundingRectForGlyph(const SDMFont& font, uint16_t glyph) const override
    {
        Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
        return platform && glyph != 0 ? platform->boundingRectForGlyph(glyph) : Rect {};
    }

    Rect boundingRectForFont(const SDMFont& font) const override
    {
        Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
        return platform ? platform->boundingRectForFont() : Rect {};
    }

    double axisHeight(const SDMFont& font) const override
    {
        Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
        const std::vector<Glyph> minus = platform ? platform->glyphsForCharacters(*"-"_s) : std::vector<Glyph> {};
        const Rect box = minus.size() == 1 ? platform->boundingRectForGlyph(minus.front()) : Rect {};
        // A face without the sign: a fifth of the size, near where faces set it.
        return box.size.height > 0 ? box.midY() : 0.2 * font.size;
    }

private:
    template <class Measure>
    static double withFont(const SDMFont& font, Measure measure)
    {
        Ref<Font> platform = font.name ? Font::fontWithName(*font.name, font.size) : nullptr;
        return platform ? measure(*platform) : 0;
    }
};

const SDMFontMetrics* replacedMetrics = nullptr;

} // namespace

const SDMFontMetrics& SDMFontMetrics::current()
{
    static const PlatformFontMetrics platform;
    return replacedMetrics ? *replacedMetrics : platform;
}

void SDMFontMetrics::setCurrent(const SDMFontMetrics* metrics) { replacedMetrics = metrics; }
