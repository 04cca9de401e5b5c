/*
 * Measures and draws plain text of one or more lines. Both paths choose a font, split the string
 * with layOutLines and take the line height from the font, so a measured box matches the drawn
 * one. Drawing works downwards from the top of that box and turns the glyphs over where the
 * context's y axis points up.
 */
#include "Platform/Graphics/Fonts/StringDrawing.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QGlyphRun>

#include <algorithm>
#include <vector>

namespace {

using TextLine = Font::Instance::Line;

// Null attributes, a missing key and a value that is not a Font all lead to the default; the
// system font steps in when Helvetica cannot be had.
Ref<Font> attributeFont(const Dictionary* attributes)
{
    if (attributes) {
        if (auto* font = dynamic_cast<Font*>(attributes->objectForKey(FontAttributeName)))
            return Ref<Font>(font);
    }
    if (Ref<Font> helvetica = Font::fontWithName(*String::withUTF8("Helvetica"), 12))
        return helvetica;
    return Font::systemFontOfSize(12);
}

Ref<Color> attributeColor(const Dictionary* attributes)
{
    if (attributes) {
        if (auto* color = dynamic_cast<Color*>(attributes->objectForKey(ForegroundColorAttributeName)))
            return Ref<Color>(color);
    }
    return Color::blackColor();
}

// Returns at least one line: an empty string gives one empty line, and "a\n" gives "a" and an
// empty one, so both count towards the height.
std::vector<std::shared_ptr<const TextLine>> layOutLines(const String& string, const Font& font)
{
    std::vector<std::shared_ptr<const TextLine>> lines;
    const std::u16string& characters = string.characters();
    size_t lineStart = 0;
    while (true) {
        // Without a further break the search gives npos, which min turns into the end of the
        // string.
        const size_t lineEnd = std::min(characters.find_first_of(u"\r\n", lineStart), characters.size());
        lines.push_back(lineStart == 0 && lineEnd == characters.size()
                ? font.instance().lineOf(font, string)
                : font.instance().lineOf(font, *String::withCharacters(characters.substr(lineStart, lineEnd - lineStart))));
        if (lineEnd == characters.size())
            break;
        // A "\r\n" pair counts as one break: in "a\r\nb" the break is at 1 and the next line
        // starts at 3.
        lineStart = lineEnd + (characters.compare(lineEnd, 2, u"\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace

Size sizeWithAttributes(const String& string, const Dictionary* attributes)
{
    return sizeInFont(string, *attributeFont(attributes));
}

Size sizeInFont(const String& string, const Font& font)
{
    const std::vector<std::shared_ptr<const TextLine>> lines = layOutLines(string, font);
    double width = 0;
    for (const std::shared_ptr<const TextLine>& line : lines)
        width = std::max(width, line->width);
    return makeSize(width, static_cast<double>(lines.size()) * font.defaultLineHeight());
}

void drawAtPoint(const String& string, Point point, const Dictionary* attributes)
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("draw a text");
    Ref<Font> font = attributeFont(attributes);
    const std::vector<std::shared_ptr<const TextLine>> lines = layOutLines(string, *font);
    const double lineHeight = font->defaultLineHeight();
    QPainter& painter = context.implementation().painter;
    painter.save();
    painter.setPen(qtColor(*attributeColor(attributes)));
    const bool flipped = context.isFlipped();
    // Unflipped, two lines of height 14 at y 10 have their top at 38; with an ascender of 11 the
    // baselines are 27 and 13.
    const double top = flipped ? point.y : point.y + static_cast<double>(lines.size()) * lineHeight;
    for (size_t index = 0; index < lines.size(); ++index) {
        const TextLine& line = *lines[index];
        // Nothing to draw, but the index still advances, so a blank line keeps its height.
        if (line.glyphs.empty())
            continue;
        const double offset = static_cast<double>(index) * lineHeight + font->ascender();
        const double baseline = flipped ? top + offset : top - offset;
        QGlyphRun run;
        run.setRawFont(font->instance().raw);
        run.setGlyphIndexes(line.realGlyphs);
        run.setPositions(line.positions);
        // Saved per line, as the translation and the flip would otherwise add up from line to
        // line.
        painter.save();
        painter.translate(point.x, baseline);
        // Glyphs are drawn with y downwards: an unflipped context turns them upright again.
        if (!flipped)
            painter.scale(1, -1);
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.restore();
    }
    painter.restore();
}
