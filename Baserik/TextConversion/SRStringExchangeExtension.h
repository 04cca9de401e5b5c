#pragma once

// Strings as values of the exchange files other programs read: CSV cells and vCard properties.

#include "Platform/Core/Values/String.h"

// The text as one CSV cell (RFC 4180): quoted, with quotes doubled, when it holds a comma, a
// semicolon, a tab, a quote or a line break. A text that a spreadsheet would take for a formula
// (beginning with "=", "+", "-", "@", a tab or a carriage return) gets an apostrophe before it,
// unless it is a plain number ("-12,5").
Ref<String> csvCellText(const String& self);

// The text as a vCard property value: backslash, comma and semicolon escaped with a backslash,
// every line break as "\n".
Ref<String> vCardValueText(const String& self);

// A vCard text with CRLF line ends, each line longer than 75 octets of UTF-8 folded (a CRLF and a
// space) without dividing a character.
Ref<String> foldedVCardText(const String& self);
