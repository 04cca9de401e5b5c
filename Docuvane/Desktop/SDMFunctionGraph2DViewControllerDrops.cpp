// Drops on the graph window's tables: key dictionaries on a trace.
#include "Docuvane/Desktop/SDMFunctionGraph2DViewController.h"
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

namespace {

const char* const DicsPboardType = "OVDicsPboardType";

} // namespace

Ref<Array> SDMFunctionGraph2DViewController::acceptedPboardTypesInTableView(FormTableView* tableView)
{
    return tableView && tableView == tracesTableView_.get() ? Array::withObjects({String::withUTF8(DicsPboardType)}) : nullptr;
}

unsigned SDMFunctionGraph2DViewController::tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
{
    dropTargetIndex_ = row;
    return tableViewAcceptDropRowDropOperation(tableView, info, row, operation) ? 15u : 0u;
}

bool SDMFunctionGraph2DViewController::tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo*, long row, int)
{
    const Array* rows = tableView && tableView == tableView_.get() ? &curveRows() : tableView && tableView == tracesTableView_.get() ? &traces() : nullptr;
    return rows && row >= 0 && static_cast<size_t>(row) < rows->count();
}

void SDMFunctionGraph2DViewController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type)
{
    if (!pasteboard || !type || !type->isEqualToASCII(DicsPboardType) || !tableViewAcceptDropRowDropOperation(tableView, nullptr, dropTargetIndex_, 0))
        return;
    const Ref<Object> dropped = pasteboard->propertyListForType(*type);
    auto* dictionaries = as<Array>(dropped.get());
    auto* last = dictionaries && dictionaries->count() > 0 ? as<Dictionary>(dictionaries->lastObject()) : nullptr;
    auto* key = last ? as<String>(last->objectForKey("key")) : nullptr;
    auto* trace = as<OVObject>(traces().objectAtIndex(static_cast<size_t>(dropTargetIndex_)));
    if (!key || key->length() == 0 || !trace)
        return;
    takeOrdinateKey(*trace, *key);
    if (pointTracesDisplayGroup_)
        pointTracesDisplayGroup_->updateDisplayedObjects();
    updateTraceArray();
}
