#pragma once

// The styling pass of document text: which formulas stand in text and which on lines of their
// own, centred display formulas, equation arrays, formula labels and alignment, and the fonts
// and colours of titles, properties and links. Styling is derived after every edit, never stored.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

class Dictionary;
class MutableAttributedString;
class SDMCharacterAttributes;

// The whole pass over the range.
void fixPropertyAttributesInRange(MutableAttributedString& self, Range range);

// The single steps, on the attributes of the text (SDMCharacterAttributes.h).
void fixLinefeedAttributesInRange(SDMCharacterAttributes& text, Range range);
void fixFormulaAttributesInRange(SDMCharacterAttributes& text, Range range);
// Answers the range it styled.
Range fixFormulaStyleAttributesInRange(SDMCharacterAttributes& text, Range range);
// Answers the union of the runs it went through.
Range fixFormulaAlignmentsInRange(SDMCharacterAttributes& text, Range range);
void fixFontAttributesInRange(SDMCharacterAttributes& text, Range range);

// Whether the attachment at the range stands in text: NO when the nearest characters before and
// after it that are no attachments are TAB, line feed or carriage return (or the text ends there).
bool isTextFormulaInRange(const SDMCharacterAttributes& text, Range range);

// A font description (SDMFontAttributeName, SDMFontAttributeSize, SDMFontAttributeForegroundColor)
// turned into text attributes: the platform font and a foreground colour.
Ref<Dictionary> fontAttributesForAttributeDic(Dictionary* properties, int sectionLevel, bool hasLink, Object* requestedColor);
// 21 − 3 × level points.
double fontSizeForTitleAtLevel(int level);
