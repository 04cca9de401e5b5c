#include "Platform/Graphics/Bridge/QtFontBridge.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QFont>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

QFont qtFontForFont(const Font& font)
{
    const QRawFont& raw = font.instance().raw;
    QFont qtFont(raw.familyName());
    // A point of the layout is a logical pixel, as the text is measured (Font keeps its raw font
    // at that pixel size): a point size would draw a third larger on a 96 dpi screen than the
    // layout made room for.
    qtFont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize()))));
    // Faces loaded from a file may not report their style; the system's names say it.
    std::string name = font.fontName()->utf8();
    bool boldName = name.find("Bold") != std::string::npos;
    bool italicName = name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos;
    qtFont.setWeight(boldName ? QFont::Bold : static_cast<QFont::Weight>(raw.weight()));
    qtFont.setStyle(italicName ? QFont::StyleItalic : raw.style());
    return qtFont;
}

QFont qtPointSizedFontForFont(const Font& font)
{
    QFont qtFont = qtFontForFont(font);
    qtFont.setPointSizeF(font.pointSize());
    return qtFont;
}

Ref<Font> fontForQtFont(const QFont& qtFont)
{
    QString family = qtFont.family();
    bool bold = qtFont.weight() >= QFont::DemiBold;
    bool italic = qtFont.style() != QFont::StyleNormal;
    double size = qtFont.pointSizeF() > 0 ? qtFont.pointSizeF() : qtFont.pixelSize() > 0 ? qtFont.pixelSize() : 12;
    // The system's own name of the face when it has one, so that its styles are found by suffix.
    std::u16string base = family.toStdU16String();
    for (const char* systemName : {"Helvetica", "Courier", "Georgia", "Monaco", "Verdana"}) {
        Ref<Font> font = Font::fontWithName(*String::withUTF8(systemName), size);
        if (font && font->instance().raw.familyName() == family) {
            base = String::withUTF8(systemName)->characters();
            break;
        }
    }
    std::vector<std::u16string> suffixes;
    if (bold && italic)
        suffixes = {u"-BoldOblique", u"-BoldItalic"};
    else if (bold)
        suffixes = {u"-Bold"};
    else if (italic)
        suffixes = {u"-Oblique", u"-Italic"};
    suffixes.push_back(u"");
    for (const std::u16string& suffix : suffixes) {
        if (Ref<Font> font = Font::fontWithName(*String::withCharacters(base + suffix), size))
            return font;
    }
    return Font::userFontOfSize(size);
}

QColor qtColorForColor(const Color& color)
{
    return qtColor(color);
}

Ref<Color> colorForQtColor(const QColor& color)
{
    return Color::colorWithDeviceRed(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}
