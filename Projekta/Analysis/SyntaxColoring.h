#pragma once

#include "Entavo/CodeGeneration/TXCodeAttributedText.h"
#include "Platform/Core/Values/Range.h"

#include <string_view>

class Color;
class MutableAttributedString;

// The colours of code text (calibrated), made once: keywords, string literals, comments and
// property keys.
Color& codeKeywordColor();
Color& codeStringColor();
Color& codeCommentColor();
Color& codePropStringColor();

// -[NSMutableAttributedString(SyntaxColoring) updateColorAttributesInRange:]: recolours the range
// in one editing batch: keywords (not inside a longer word of letters), double-quoted literals
// (with an "@" right before them), line comments, block comments from 200 characters before the
// range to the text's end, and property keys over all of them. The key attribute is kept only
// inside string literals. Past the range, block comments are looked for up to the first one that
// is coloured already (the text beyond is coloured as it was), and property keys in them keep
// their colour.
void updateColorAttributesInRange(MutableAttributedString& self, Range range);

// The width of the blank that hanging indents are measured in: one blank in the font at the index
// the first time it is asked (Helvetica 12 without one), kept for the process.
double hangingIndentBlankWidth(const MutableAttributedString& self, size_t index);

// -[NSMutableAttributedString(SyntaxColoring) updateFontAttributesInRange:]: every line the range
// touches gets the paragraph style at its start (the default one without) with the head indent
// (indentation + 5) blank widths, so wrapped parts start five blanks right of the line's own
// indentation.
void updateFontAttributesInRange(MutableAttributedString& self, Range range);
