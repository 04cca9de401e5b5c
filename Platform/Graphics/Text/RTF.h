#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class AttributedString;
class Data;
class String;

// Rich text (RTF) for attributed strings with fonts, colours and paragraph alignment.
//
// RTF comes from outside (databases, the pasteboard), so reading is bounded: groups nest at most
// MaxRTFGroupDepth deep, numbers are clamped, a \bin length must lie inside the data, unknown
// control words and destinations are skipped. Broken text yields what was read before the fault
// and an error text in *error (nil when the text was whole); reading never goes past the data.
// Pictures and other embedded objects are skipped; an attachment of rich text with attachments
// (RTFD) is a group "{\NeXTGraphic name}" before its attachment character, which stays in the
// text (the file lives beside the text: RTFD.h).
inline constexpr int MaxRTFGroupDepth = 64;

Ref<AttributedString> attributedStringFromRTF(const Data& rtf, Ref<String>* error);
// The same, and the attachment characters read with the file names their groups give (index in
// the text, name), in text order.
using RTFAttachmentNames = std::vector<std::pair<size_t, std::string>>;
Ref<AttributedString> attributedStringFromRTF(const Data& rtf, Ref<String>* error, RTFAttachmentNames& attachments);
// The text in RTF: fonts by name in the font table, sizes in half points, colours as device RGB
// in the colour table, characters beyond ASCII as \u with a "?" for readers without Unicode.
Ref<Data> rtfFromAttributedString(const AttributedString& text);
// The same, and each attachment character for which attachmentName answers a name (plain: letters,
// digits, ".", "_", "-") written with its group.
Ref<Data> rtfFromAttributedString(const AttributedString& text, const std::function<std::string(size_t index)>& attachmentName);
