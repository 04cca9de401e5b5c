// Copy, cut and paste of a row's children as MathML through the current pasteboard.
#include "Docuvane/Formulas/Entry/SDMRowEntry.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Entry/SDMPasteboard.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

namespace {

// The children a copy or cut takes: all of a focused row, else the selection (in status 2 the
// active child).
struct CopiedRange {
    int32_t location = 0;
    int32_t length = 0;
};

CopiedRange copiedRangeOf(const SDMExpressionPart& row)
{
    // A focused row of three children gives {0, 3}, whatever selection length it still stores.
    if (row.isFocused())
        return {0, row.numberOfParts()};
    return {row.currentIndex(), static_cast<int32_t>(row.selectionLength())};
}

bool copyChildren(SDMExpressionPart& row)
{
    const CopiedRange range = copiedRangeOf(row);
    SDMPasteboard* pasteboard = SDMPasteboard::currentPasteboard();
    // An empty range, a negative index or a missing pasteboard beeps and answers false, which also
    // stops cutChildren before it removes anything.
    if (range.length == 0 || range.location < 0 || !pasteboard) {
        if (!pasteboard)
            SRLog("SDMExpressionPart: no current pasteboard to copy to");
        SDMRowEntry::beep();
        return false;
    }
    std::optional<SDMPartList> parts = row.partsInRange(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    if (!parts)
        return false;
    // A pending scan runs before the MathML is written, so the text reflects the current operators
    // and identifier classes.
    if (row.needsOperatorScan())
        row.determineOperatorsAndIdentifierClasses();
    pasteboard->setString(*SDMExpressionPart::mathmlForParts(*parts));
    return true;
}

bool pasteChildren(SDMExpressionPart& row)
{
    // The caret first moves behind an active child: with child 2 active, the paste goes in at
    // index 3.
    if (row.status() == SDMPart::CursorInChild)
        row.setCursorToIndex(row.currentIndex() + 1);
    SDMPasteboard* pasteboard = SDMPasteboard::currentPasteboard();
    Ref<String> text = pasteboard ? pasteboard->string() : nullptr;
    if (!text) {
        SDMRowEntry::beep();
        return false;
    }
    std::optional<SDMPartList> parts = SDMPartGeneration::partsForSequence(*text, row.identifierDic());
    // Text that yields no parts still counts as handled. Parsing comes before the removal below,
    // so such text does not cost the row its selected children.
    if (!parts || parts->empty())
        return true;
    const CopiedRange replaced = copiedRangeOf(row);
    const auto location = static_cast<size_t>(std::max(replaced.location, 0));
    row.removePartsInRange(location, static_cast<size_t>(replaced.length));
    row.insertParts(*parts, location);
    // The caret lands behind the pasted children: three parts inserted at 2 put it at 5.
    row.setCursorToIndex(static_cast<int32_t>(location + parts->size()));
    return true;
}

bool cutChildren(SDMExpressionPart& row)
{
    const CopiedRange range = copiedRangeOf(row);
    if (!copyChildren(row))
        return false;
    // Children are removed only after the copy has succeeded, using the range read before it.
    row.removePartsInRange(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    // The removed children can no longer be selected, so the length is cleared before the caret
    // goes to where they began.
    row.setSelectionLength(0);
    row.setCursorToIndex(range.location);
    return true;
}

} // namespace

bool handleRowCommand(SDMExpressionPart& row, const String& command)
{
    // The active child is asked first and the row acts only when it answers false, so a command
    // goes to the deepest part that takes it.
    if (row.status() == SDMPart::CursorInChild) {
        if (SDMPart* child = row.activePart(); child && child->handleCommand(command))
            return true;
    }
    if (command.isEqualToASCII("c"))
        return copyChildren(row);
    if (command.isEqualToASCII("v"))
        return pasteChildren(row);
    if (command.isEqualToASCII("x"))
        return cutChildren(row);
    return false;
}
