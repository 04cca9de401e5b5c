#pragma once

#include "Platform/Core/Runtime/Ref.h"

class AttributedString;
class Data;
class String;

// Rich text (RTF) for attributed strings with fonts, colours and paragraph alignment.
//
// RTF comes from outside (databases, the pasteboard), so reading is bounded: groups nest at most
// MaxRTFGroupDepth deep, numbers are clamped, a \bin length must lie inside the data, unknown
// control words and destinations are skipped. Broken text yields what was read before the fault
// and an error text in *error (nil when the text was whole); reading never goes past the data.
// Pictures and other embedded objects are skipped: text views import no graphics.
inline constexpr int MaxRTFGroupDepth = 64;

Ref<AttributedString> attributedStringFromRTF(const Data& rtf, Ref<String>* error);
// The text in RTF: fonts by name in the font table, sizes in half points, colours as device RGB
// in the colour table, characters beyond ASCII as \u with a "?" for readers without Unicode.
Ref<Data> rtfFromAttributedString(const AttributedString& text);
