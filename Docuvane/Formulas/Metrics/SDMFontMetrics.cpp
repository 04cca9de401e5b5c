#include "Docuvane/Formulas/Metrics/SDMFontMetrics.h"

#include "Platform/Graphics/Fonts/Font.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The graphics layer's fonts: the faces of the font map at one pixel per font unit. Fonts do not
// change while the process runs, so each is looked up once, with the numbers that cost a glyph
// load each time (the minus sign's box, glyph boxes) kept beside it: layout asks them for every
// part of every formula.
class PlatformFontMetrics final : public SDMFontMetrics {
public:
    bool hasFont(const String& name) const override { return known(name, 12).font != nullptr; }
    double ascender(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.ascender(); }); }
    double descender(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.descender(); }); }
    double xHeight(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.xHeight(); }); }
    double lineHeight(const SDMFont& font) const override { return withFont(font, [](const Font& f) { return f.defaultLineHeight(); }); }
    double widthOfText(const SDMFont& font, const String& text) const override
    {
        return withFont(font, [&](const Font& f) { return f.widthOfLine(text); });
    }
    LineMeasure measureLine(const SDMFont& font, const String& text) const override
    {
        return withFont(font, [&](const Font& f) { return LineMeasure {f.widthOfLine(text), f.ascender(), f.defaultLineHeight()}; }, LineMeasure {});
    }
    Rect boundingRectForGlyph(const SDMFont& font, uint16_t glyph) const override
    {
        KnownFont* entry = font.name ? &known(*font.name, font.size) : nullptr;
        if (!entry || !entry->font || glyph == 0)
            return Rect {};
        const auto [box, isNew] = entry->glyphBoxes.try_emplace(glyph);
        if (isNew)
            box->second = entry->font->boundingRectForGlyph(glyph);
        return box->second;
    }

    Rect boundingRectForFont(const SDMFont& font) const override
    {
        return withFont(font, [](const Font& f) { return f.boundingRectForFont(); }, Rect {});
    }

    double axisHeight(const SDMFont& font) const override
    {
        KnownFont* entry = font.name ? &known(*font.name, font.size) : nullptr;
        if (entry && entry->axisHeight)
            return *entry->axisHeight;
        Font* platform = entry ? entry->font.get() : nullptr;
        const std::vector<Glyph> minus = platform ? platform->glyphsForCharacters(*"-"_s) : std::vector<Glyph> {};
        const Rect box = minus.size() == 1 ? platform->boundingRectForGlyph(minus.front()) : Rect {};
        // A face without the sign: a fifth of the size, near where faces set it.
        const double height = box.size.height > 0 ? box.midY() : 0.2 * font.size;
        if (entry)
            entry->axisHeight = height;
        return height;
    }

    struct KnownFont {
        Ref<Font> font;
        std::optional<double> axisHeight;
        std::unordered_map<uint16_t, Rect> glyphBoxes;
    };
    // Looked up by the name's characters without copying them.
    struct FontKeyView {
        std::u16string_view name;
        double size;
        bool operator==(const FontKeyView&) const = default;
    };
    struct FontKey {
        std::u16string name;
        double size;
        operator FontKeyView() const noexcept { return FontKeyView {name, size}; }
    };
    struct FontKeyHash {
        using is_transparent = void;
        size_t operator()(FontKeyView key) const noexcept { return std::hash<std::u16string_view>()(key.name) ^ std::hash<double>()(key.size); }
    };
    struct FontKeyEqual {
        using is_transparent = void;
        bool operator()(FontKeyView left, FontKeyView right) const noexcept { return left == right; }
    };

    // Per thread, as the graphics layer keeps its fonts.
    static KnownFont& known(const String& name, double size)
    {
        thread_local std::unordered_map<FontKey, KnownFont, FontKeyHash, FontKeyEqual> fonts;
        const FontKeyView key {name.characters(), size};
        auto found = fonts.find(key);
        if (found == fonts.end())
            found = fonts.emplace(FontKey {name.characters(), size}, KnownFont {Font::fontWithName(name, size), std::nullopt, {}}).first;
        return found->second;
    }

private:
    template <class Measure, class Result = double>
    static Result withFont(const SDMFont& font, Measure measure, Result none = 0)
    {
        Font* platform = font.name ? known(*font.name, font.size).font.get() : nullptr;
        return platform ? measure(*platform) : none;
    }
};

const SDMFontMetrics* replacedMetrics = nullptr;

} // namespace

const SDMFontMetrics& SDMFontMetrics::current()
{
    static const PlatformFontMetrics platform;
    return replacedMetrics ? *replacedMetrics : platform;
}

Font* SDMFontMetrics::platformFont(const SDMFont& font) { return font.name ? PlatformFontMetrics::known(*font.name, font.size).font.get() : nullptr; }

void SDMFontMetrics::setCurrent(const SDMFontMetrics* metrics) { replacedMetrics = metrics; }
