#pragma once

#include "Platform/Core/Runtime/Ref.h"

class AttributedString;
class Data;
class String;

// Rich text with attachments (RTFD) as one piece of data: the folder of the text ("TXT.rtf") and
// its attachment files, serialised. The layout is
//
//   "rtfd" · count · count × (name length · name in UTF-8 · contents length · contents)
//
// with the numbers as unsigned 32-bit little-endian words and the entries in name order. Every
// attachment holding a file (TextAttachment::fileWrapper: its own, or a picture of it) is an entry
// named after the file, which the text names at its character (RTF.h); read back, the character's
// attachment holds that file, and its default cell shows the picture. Entries the text does not
// name are skipped.
//
// Reading is bounded for outside data: at most MaxRTFDEntries entries, every length inside the
// data, names plain (no "/", not "." or ".."), "TXT.rtf" present. Data that is no such folder
// answers nil (and an error text in *error), so a caller can try plain RTF next.
inline constexpr unsigned MaxRTFDEntries = 4096;

Ref<AttributedString> attributedStringFromRTFD(const Data& rtfd, Ref<String>* error);
Ref<Data> rtfdFromAttributedString(const AttributedString& text);
