/*
 * Converts text between the platform's strings and Qt's by way of UTF-16; a null pointer becomes a
 * null QString.
 */
#include "Platform/Gui/Private/QtGui.h"

#include "Platform/Core/Values/String.h"

QString qtString(const String& text)
{
    return QString::fromStdU16String(text.characters());
}

QString qtString(const String* text)
{
    return text ? qtString(*text) : QString();
}

QString qtLabelText(const String& text)
{
    // Qt labels read a single & as a shortcut mark, so "A & B" becomes "A && B".
    return qtString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

Ref<String> stringFromQt(const QString& text)
{
    return String::withCharacters(text.toStdU16String());
}
