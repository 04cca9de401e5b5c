#pragma once

// Fonts and colours of the graphics layer as Qt's, for native widgets that show text. It names Qt
// types, so only the window layer's sources include it.

#include "Platform/Core/Runtime/Ref.h"

class Color;
class Font;
class QColor;
class QFont;

// The Qt font that draws the text as the graphics layer measures it: its size is in logical pixels,
// one per point, whatever the screen's resolution.
QFont qtFontForFont(const Font& font);
// The same font sized in points, for choosers that show point sizes (the font panel).
QFont qtPointSizedFontForFont(const Font& font);
// The font of the graphics layer closest to a Qt font (its family and style at its point size, or
// at its pixel size taken as points).
Ref<Font> fontForQtFont(const QFont& font);
QColor qtColorForColor(const Color& color);
Ref<Color> colorForQtColor(const QColor& color);
