#pragma once

#include <cstdint>

class SDMExpressionPart;
class SDMSchemePart;
class SDMStroke;
class String;

// Keyboard entry of a row (SDMExpressionPart): the state machine behind the row's handleStroke and
// handleCommand. By the row's status a stroke types a character, moves the caret, grows or shrinks
// the selection, deletes, or wraps children into a new structure part; the command keys copy, cut
// and paste the selected children as MathML through the current pasteboard. The library installs
// it as the row keyboard when it loads, so every row of every formula answers this way.
//
// Each operation answers whether it handled the stroke or command; a container acts only on what
// its active child refused.
//
// Files: SDMRowEntry.cpp (strokes by status, typing), SDMRowStructures.cpp (scripts, fractions,
// functions, mapping conversion), SDMRowInsertion.cpp (structure and parameter strokes),
// SDMRowCommands.cpp (copy, cut, paste).

// Rows and columns a parameter stroke may ask for; a larger one is refused.
inline constexpr int SDMMaximumStrokeDimension = 100;

// The row's answer to a stroke.
bool handleRowStroke(SDMExpressionPart& row, SDMStroke& stroke);
// A new text part at the index, activated from the left, takes the stroke; when it refuses, it is
// removed and the caret returns to the index (NO).
bool handleStrokeInTextPartAtIndex(SDMExpressionPart& row, SDMStroke& stroke, int32_t index);
// The structure part of the stroke's code, wrapping the active child or the selection; NO when the
// code inserts nothing.
bool insertPartFromStroke(SDMExpressionPart& row, SDMStroke& stroke);
// "c" copy, "v" paste, "x" cut; any other text NO.
bool handleRowCommand(SDMExpressionPart& row, const String& command);

// Helpers shared by the files of the state machine.
namespace SDMRowEntry {
// The part becomes the row's active child and its slot is activated from the left, not deep.
void enterSlot(SDMExpressionPart& row, SDMSchemePart& part, int32_t slot);
// The selection of length children from the index, moving its right end (YES) or its left end.
void selectChildren(SDMExpressionPart& row, int32_t index, int32_t length, bool selectingToTheRight);
// The platform's alert sound.
void beep();
} // namespace SDMRowEntry
