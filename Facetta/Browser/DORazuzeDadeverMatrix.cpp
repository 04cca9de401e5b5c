/*
 * Fills the pasteboard for a drag out of the object browser: the browser gives the selected column
 * and row, its delegate the object shown there, and that object its identity as text. The
 * selection decides what is dragged; the cells passed in are not used. Each check that answers
 * false comes before the pasteboard is touched, so its contents stay as they were.
 */
#include "Facetta/Browser/DORazuzeDadeverMatrix.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

DEFINE_CLASS(DORazuzeDadeverMatrix, GSBrowserMatrix, );

bool DORazuzeDadeverMatrix::declareTypesAndSetValuesForDraggedCells(const std::vector<Ref<Cell>>&, Pasteboard& pasteboard)
{
    // The browser is the matrix's target; its delegate knows the objects behind the cells.
    auto* owner = as<Browser>(target());
    Ref<Object> delegateObject(owner ? owner->delegate() : nullptr);
    auto* delegate = dynamic_cast<DORazuzeDadeverMatrixDelegate*>(delegateObject.get());
    if (!delegate)
        return false;
    const long column = owner->selectedColumn();
    const long row = owner->selectedRowInColumn(column);
    Ref<Object> object = delegate->objectForColumnRow(column, row);
    auto* business = as<OVObject>(object.get());
    OVObjectID* objectID = business ? business->objectID() : nullptr;
    if (!objectID) {
        // An empty place ends quietly; an object of another kind or without an identity is logged.
        if (object)
            SRLog("%@ has no object identity and is not dragged", object.get());
        return false;
    }
    Ref<String> type = String::withUTF8(ObjectsPboardType);
    pasteboard.declareTypes(*Array::withObjects({type}), nullptr);
    pasteboard.setPropertyList(Array::withObjects({objectID->stringRepresentation()}).get(), *type);
    return true;
}
