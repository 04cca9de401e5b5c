#pragma once

#include <cstdint>

class SDMExpressionPart;
class SDMStroke;
class SDMSubPart;
class SDMTextPart;

// The structures a row builds around its children from the keyboard (SDMRowStructures.cpp): the
// script and physical-value strokes at the caret, on the active child and on a selection, the
// strokes that turn the active child into a fraction, factorial, function or subscript, and the
// conversion of a typed f(x, y) into a mapping part. Each answers as the row answers the stroke.
namespace SDMRowStructures {
// Caret at the index.
bool subscriptLeftPart(SDMExpressionPart& row, int32_t index);
bool powerAtCaret(SDMExpressionPart& row, int32_t index);
bool physicalValueAtCaret(SDMExpressionPart& row, int32_t index);
// Active child at the index: the child becomes the base of a new subscript or power.
bool scriptOfChild(SDMExpressionPart& row, int32_t index, bool power);
// Active child at the index: a number becomes the number of a physical value; NO for other parts.
bool physicalValueOfNumber(SDMExpressionPart& row, int32_t index);
bool fractionOfChild(SDMExpressionPart& row, int32_t index);
bool factorialOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index);
bool functionOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index);
bool subscriptOfTextInSubMode(SDMExpressionPart& row, SDMTextPart& text, int32_t index, SDMStroke& stroke);
// Selection from the index: the selected children become a power's base or a physical value's
// number.
bool wrapSelection(SDMExpressionPart& row, int32_t index, int32_t length, bool power);
// Mapping conversions of the active child at the index.
bool mappingOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index);
bool mappingOfSubscript(SDMExpressionPart& row, SDMSubPart& subscript, int32_t index);
} // namespace SDMRowStructures
