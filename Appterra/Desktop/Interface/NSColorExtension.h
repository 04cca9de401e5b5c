#pragma once

// Colours stored as text (form descriptions, map styles, documents): components from 0 to 1
// joined by "#": red, green, blue, alpha (device RGB); cyan, magenta, yellow, black, alpha (device
// CMYK); or white, alpha (calibrated grey).

#include "Platform/Core/Runtime/Ref.h"

class Color;
class String;

// Nil for a text of any other number of parts.
Ref<Color> colorWithString(const String& text);
// The same with the alpha given; the text's last part is ignored.
Ref<Color> colorWithString(const String& text, float alpha);
// "%f#%f#%f#%f" for RGB spaces, "%f#%f#%f#%f#%f" for CMYK, "%f#%f" for grey; components in single
// precision.
Ref<String> stringRepresentation(const Color& color);
// Whether red, green or blue is below 1 (alpha is not looked at); NO for colours without them.
bool isPainty(const Color& color);
