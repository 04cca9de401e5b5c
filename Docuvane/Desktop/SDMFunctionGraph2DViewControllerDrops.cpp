// Drops on the graph window's tables: colours on a curve or a trace, key dictionaries on a trace.
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Appterra/Desktop/Interface/NSColorExtension.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

namespace {

// Takes drops on the curve table and the trace table and turns them into values of the row under
// the pointer. A drag is first validated, then accepted, and both steps note the row in
// dropTargetIndex_. The concluding call receives only a table, a pasteboard and a type, so it
// relies on that noted row and tests it again before use. A colour ends in colorRow(), a key in
// takeOrdinateKey(), and a changed trace is followed by updateTraceArray().
const char* const DicsPboardType = "OVDicsPboardType";

} // namespace

Ref<Array> SDMFunctionGraph2DViewController::acceptedPboardTypesInTableView(FormTableView* tableView)
{
    // The null test matters because the outlets are weak: without it a null table would match an
    // outlet that is gone.
    if (tableView && tableView == tableView_.get())
        return Array::withObjects({String::withUTF8(PasteboardType::Color)});
    if (tableView && tableView == tracesTableView_.get())
        return Array::withObjects({String::withUTF8(PasteboardType::Color), String::withUTF8(DicsPboardType)});
    return nullptr;
}

unsigned SDMFunctionGraph2DViewController::tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
{
    dropTargetIndex_ = row;
    // Validation borrows the acceptance test, so a row that shows as a target is also one that
    // accepts the drop.
    return tableViewAcceptDropRowDropOperation(tableView, info, row, operation) ? 15u : 0u;
}

bool SDMFunctionGraph2DViewController::tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo*, long row, int)
{
    dropTargetIndex_ = row;
    // A table other than these two yields no rows and is refused. With three rows, the indexes 0
    // to 2 pass, while -1 and 3, the place below the last row, are refused.
    const Array* rows = tableView && tableView == tableView_.get() ? &curveRows() : tableView && tableView == tracesTableView_.get() ? &traces() : nullptr;
    return rows && row >= 0 && static_cast<size_t>(row) < rows->count();
}

void SDMFunctionGraph2DViewController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type)
{
    // The index comes from an earlier call, so it is checked against the present rows before
    // objectAtIndex() uses it. Passing the test also means the table is one of the two, which is
    // why "not the curve table" can stand for the trace table below.
    if (!pasteboard || !type || !pasteboard->availableTypeFromArray(*Array::withObjects({Ref<String>(type)}))
        || !tableViewAcceptDropRowDropOperation(tableView, nullptr, dropTargetIndex_, 0))
        return;
    const bool onCurve = tableView == tableView_.get();
    auto* row = as<OVObject>((onCurve ? curveRows() : traces()).objectAtIndex(static_cast<size_t>(dropTargetIndex_)));
    if (!row)
        return;
    if (type->isEqualToASCII(PasteboardType::Color)) {
        if (Ref<Color> color = pasteboard->colorForColorType())
            colorRow(*row, *color, onCurve);
        return;
    }
    if (onCurve || !type->isEqualToASCII(DicsPboardType))
        return;
    const Ref<Object> dropped = pasteboard->propertyListForType(*type);
    auto* dictionaries = as<Array>(dropped.get());
    // Of several dragged rows only the last counts: three dictionaries with the keys a, b and c
    // set c. An empty array, or a last entry without a non-empty text under "key", leaves the
    // trace unchanged.
    auto* last = dictionaries && dictionaries->count() > 0 ? as<Dictionary>(dictionaries->lastObject()) : nullptr;
    auto* key = last ? as<String>(last->objectForKey("key")) : nullptr;
    if (!key || key->length() == 0)
        return;
    takeOrdinateKey(*row, *key);
    if (pointTracesDisplayGroup_)
        pointTracesDisplayGroup_->updateDisplayedObjects();
    updateTraceArray();
}

void SDMFunctionGraph2DViewController::colorRow(OVObject& row, Color& color, bool curve)
{
    // The text form is stored before anything is rebuilt or redrawn, so that the new colour is
    // there to be read. A curve also hands the colour object to its formula record; if the row has
    // no formula, only "colorString" changes.
    row.takeValueForKey(stringRepresentation(color).get(), "colorString"_s.get());
    if (!curve)
        updateTraceArray();
    else if (auto* formula = as<OVObject>(nilForNull(row.valueForKey(*"formula"_s)).get()))
        formula->setIVarObject(&color, *"color"_s);
    for (TableView* table : {tableView_.get(), tracesTableView_.get()})
        if (table)
            table->setNeedsDisplay(true);
    if (graphView_)
        graphView_->setNeedsDisplay(true);
}
