#pragma once

// The conversion passes in place on mutable strings; each answers the receiver. Every character
// of the pass's table is replaced, and inserted replacements are never examined again.

class MutableString;

MutableString& replaceControlCharactersForLateX(MutableString& self);
// Characters to LaTeX, for running text (text) or for math mode; then "m²" becomes
// "{m}\textsuperscript{2}", subscript digits "H₂" "$H_{2}$" (math mode "H_{2}"), and a
// combining arrow makes the text before it "\vec{...}".
MutableString& replaceUnicodesForLaTeX(MutableString& self, bool text = true);
MutableString& replaceControlCharactersForHTML(MutableString& self);
MutableString& replaceUnicodesForHTML(MutableString& self);
MutableString& replaceUnicodesForAscii(MutableString& self);
