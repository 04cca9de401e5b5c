#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <string_view>

// Operations on byte data: Base64, quoted-printable and hexadecimal forms, a readable form of
// arbitrary bytes, and searching and cutting by byte offsets. Not found is notFoundRange().

// Base64 (RFC 4648 alphabet, "=" fill). Decoding skips characters outside the alphabet, stops at
// the first "=" and drops an incomplete last group that no "=" ends. A nil text gives nil.
Ref<Data> dataWithBase64EncodedString(const String* text);
// The Base64 text; a line length above 0 appends "\n" after each group of four characters that
// brings the current line to that length or more. 0 writes one line.
Ref<String> base64EncodingWithLineLength(const Data& self, size_t lineLength);
// The Base64 text of the data in one line, as ASCII bytes.
Ref<Data> encodedBase64Data(const Data& self);
// The data read as ASCII Base64 text, decoded.
Ref<Data> decodedBase64Data(const Data& self);

// Quoted-printable: "=" with a line break is a soft break, "=XY" is the byte of the hexadecimal
// digits XY, and in header mode "_" is a space.
Ref<Data> decodeQuotedPrintable(const Data& data, bool inHeader);
Ref<Data> decodedQuotedPrintableData(const Data& self);

// Two upper-case hexadecimal digits per byte.
Ref<String> hexRepresentation(const Data& self);
// Reads plain digit pairs or the SQL literal form X'...' (either letter case); nil when a pair is
// not hexadecimal.
Ref<Data> dataWithHexRepresentation(const String& text);
// The form data takes in XML documents: its hexRepresentation.
Ref<String> xmlRepresentation(const Data& self);

// Letters, digits, blank, quotes and +*/-#.;:,= stand for themselves; every other byte is "<XY>".
Ref<String> stringRepresentation(const Data& self);
// "<data of length %d>": the description of every data object.
Ref<String> dataDescription(const Data& self);

// YES when the prefix is shorter than the data and equals its first bytes.
bool hasPrefix(const Data& self, const Data& prefix);
// The bytes from the index on; nil when the index lies beyond the end.
Ref<Data> subdataFromIndex(const Data& self, size_t index);
// The bytes before the index, at most all of them.
Ref<Data> subdataToIndex(const Data& self, size_t index);

// The first byte equal to the character within the range (options are not used).
Range rangeOfChar(const Data& self, char character);
Range rangeOfChar(const Data& self, char character, unsigned options, Range range);
// The first occurrence of the text within the range; CaseInsensitiveSearch ignores ASCII case.
Range rangeOfCString(const Data& self, std::string_view cString, unsigned options, Range range);
// The string's UTF-8 bytes searched like rangeOfCString (the encoding is not used).
Range rangeOfString(const Data& self, const String& string, StringEncoding encoding);
Range rangeOfString(const Data& self, const String& string, StringEncoding encoding, Range range);
// The first occurrence of the other data in the whole data.
Range rangeOfData(const Data& self, const Data& other);
// -1 when the character does not occur.
long indexOfLastOccuranceOfCharacter(const Data& self, char character);
