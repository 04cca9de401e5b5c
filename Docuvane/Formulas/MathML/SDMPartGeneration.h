#pragma once

#include "Docuvane/Formulas/Parts/SDMParentPart.h"

#include <optional>

class SDMExpressionPart;

// The formula MathML reader: turns the text into parts. It chooses operator records by the
// operands' identifier classes and puts parenthesis parts where precedence needs them. Every
// part it builds gets the identifier dictionary (identifier class names → class records).
//
// The text is read once into an element tree (SDMMathMLDocument); nesting and length are
// bounded. Text that cannot be read answers none with a log line; nothing raises.
class SDMPartGeneration {
public:
    // The parts of the text's first element; none for an empty or unreadable text.
    static std::optional<SDMPartList> partsForSequence(const String& text, Dictionary* identifierDic);
    // One part for the text's first element, or none.
    static Ref<SDMPart> partForSequence(const String& text, Dictionary* identifierDic);
    // The parts of an element given by name, content and attributes; simplify leaves out
    // parentheses around operands of an associative operator.
    static std::optional<SDMPartList> partsForTag(const String& tag, const String& contents, const Dictionary* attributes, bool simplify,
        Dictionary* identifierDic);
    static Ref<SDMPart> partForTag(const String& tag, const String& contents, const Dictionary* attributes, bool simplify, Dictionary* identifierDic);
    // The row takes the parts of the text's first element (none: no parts) and the dictionary.
    static void setMathml(SDMExpressionPart& row, const String& text, Dictionary* identifierDic);
};
