#pragma once

// The markup tag scanner on strings, XML quoting and the splitting at blanks outside quotes.
// Slices of large texts scan the same way without copying (SRString.h).

#include "Platform/Core/Values/String.h"

class Array;
class Dictionary;

// The next element at or after `startLocation`, whatever its name: answers its contents (the
// empty string for an empty element) and nil when no complete element follows. Each output is
// optional: `tag` gets the element's name (nil unless an element is found), `attributes` the
// attributes of its start tag, `stopLocation` the position after the element, `startContents`
// where its contents begin, `leftText` the text from the start location to the element and
// `rightText` the text after it. A closing tag at the start location is passed over. A text that
// begins with an XML declaration is scanned as if it began after the declaration, and all
// positions refer to that text.
Ref<String> contentsForTag(const String& self, Ref<String>* tag, Ref<Dictionary>* attributes, size_t startLocation = 0,
    size_t* stopLocation = nullptr, size_t* startContents = nullptr, Ref<String>* leftText = nullptr,
    Ref<String>* rightText = nullptr, bool ignoreLinefeeds = true);

// The earliest of "<tag>" (kind 1), "<tag " (0), "</tag>" (3; "</tag >" too), and with
// `allowDirectStop` "/>" (2) and '">' (4), from `startLoc` on. Answers NO when none occurs.
bool scanTag(const String& self, const String& tag, size_t startLoc, Range* trackRange, int* isStart, bool allowDirectStop);
// The same with the three markers given; "</tag >" counts only where the full stop marker occurs
// nowhere from `startLoc` on.
bool scanTag(const String& self, const String& tag, size_t startLoc, Range* trackRange, int* isStart,
    bool allowDirectStop, const String& closedStartMarker, const String& openStartMarker, const String& fullStopMarker);

// "&" → "&amp;", "'" → "&apos;", ">" → "&gt;", "<" → "&lt;", '"' → "&quot;".
Ref<String> quotedXMLString(const String& self);
Ref<String> xmlRepresentation(const String& self);
// The five entities of quotedXMLString back to their characters, each decoded once; no other
// entity or character reference is decoded.
Ref<String> unquotedXMLString(const String& self);
Ref<String> stringForXMLRepresentation(const String& self);

// The parts between blanks that stand outside double quotes (quotes stay in the parts; two
// blanks give an empty part). A double quote before the next blank that is never closed ends the
// split: the parts before it are the answer, nil when there are none.
Ref<Array> componentsSeparatedBySpace(const String& self);
