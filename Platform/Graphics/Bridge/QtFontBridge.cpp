#include "Platform/Graphics/Bridge/QtFontBridge.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QFont>

QFont qtFontForFont(const Font& font)
{
    const QRawFont& raw = font.instance().raw;
    QFont qtFont(raw.familyName());
    qtFont.setPointSizeF(font.pointSize());
    qtFont.setWeight(static_cast<QFont::Weight>(raw.weight()));
    qtFont.setStyle(raw.style());
    return qtFont;
}

Ref<Font> fontForQtFont(const QFont& qtFont)
{
    std::u16string family = qtFont.family().toStdU16String();
    bool bold = qtFont.weight() >= QFont::DemiBold;
    bool italic = qtFont.style() != QFont::StyleNormal;
    std::u16string name = family;
    if (bold || italic)
        name += bold && italic ? u"-BoldItalic" : bold ? u"-Bold" : u"-Italic";
    double size = qtFont.pointSizeF() > 0 ? qtFont.pointSizeF() : 12;
    if (Ref<Font> font = Font::fontWithName(*String::withCharacters(name), size))
        return font;
    if (Ref<Font> font = Font::fontWithName(*String::withCharacters(family), size))
        return font;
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
