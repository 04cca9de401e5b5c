// The form store's boxes: read as descriptions, written back by identifier, assigned to users.

#include "Quarivo/Sessions/QuarivoController.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Quarivo/Sessions/QuarivoStoreRows.h"

namespace {

Ref<Array> sortedByName(const Array& rows)
{
    return sortedArrayUsingSortOrderings(rows, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
}

} // namespace

// Maps each box's identifier, taken from the row itself, to the description unarchived from its
// propertyList. Rows lacking either are skipped, and of two rows with one identifier the later one
// wins.
Ref<Dictionary> QuarivoController::boxDic()
{
    auto descriptions = MutableDictionary::dictionary();
    auto modelRow = modelRowNamed(*"ROOT"_s);
    auto rows = modelRow ? as<Array>(modelRow->valueForKey(*"boxes"_s)) : nullptr;
    // Without a ROOT model row, or without boxes under it, the loop runs over an empty list, so
    // endRead is still reached and the result is an empty dictionary.
    for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
        auto& row = *static_cast<OVObject*>(element.get());
        auto identifier = as<String>(rowValue(row, "identifier"));
        auto description = propertyListForPropertyListData(rowValue(row, "propertyList").get());
        if (identifier && description)
            descriptions->setObjectForKey(description.get(), *identifier);
    }
    endRead();
    return descriptions;
}

void QuarivoController::setUIBoxes(const Array& boxes) { setUIBoxesToSchema(boxes, *"ROOT"_s, false); }

// Makes the schema's boxes match the given list. With A, B and C stored and B and D given, B's row
// is updated, D gets a new row, and A and C are detached.
void QuarivoController::setUIBoxesToSchema(const Array& boxes, const String& schema, bool forceWrite)
{
    changeStore([&] {
        auto modelRow = modelRowForWriting(schema);
        auto unmatched = unmatchedRows(*modelRow, "boxes");
        for (const auto& element : boxes) {
            auto* box = as<UIForm>(element.get());
            auto row = takeRowWithIdentifier(*unmatched, box->identifier());
            if (!row)
                row = newRowOfModelRow(*modelRow, "boxes", "_Box_");
            row->takeValueForKey(box->name(), *"name"_s);
            row->takeValueForKey(box->anchorDisplayGroup() ? box->anchorDisplayGroup()->entityName() : nullptr, *"entityName"_s);
            row->takeValueForKey(box->identifier(), *"identifier"_s);
            // Name, entity name and identifier are written each time, but the archive only for an
            // edited box or when forced, so a matched row otherwise keeps its stored description.
            if (forceWrite || box->isFormEdited())
                row->takeValueForKey(archivedDescription(box->propertyList().get()).get(), *"propertyList"_s);
        }
        // Must come after the loop: only then are the rows still in the list known to have no box.
        detachRows(*modelRow, "boxes", *unmatched);
    });
}

Ref<Array> QuarivoController::boxDics()
{
    auto dictionaries = MutableArray::array();
    // Read by entity rather than through a model row, so boxes of other schemas than ROOT are
    // listed too.
    auto rows = sortedByName(*metaRows(*editingContext(), "_Box_", nullptr));
    for (const auto& row : *rows)
        dictionaries->addObject(static_cast<OVObject*>(row.get())->keyValueDic().get());
    endRead();
    return dictionaries;
}

Ref<Array> QuarivoController::boxDicsForUser(const String& user)
{
    Ref<Array> rows;
    // A user for whom isAllFormsUser holds gets the rows of all boxes, not just the assigned ones.
    // An unknown user leaves rows nil, which becomes an empty list below.
    if (isAllFormsUser(user))
        rows = metaRows(*editingContext(), "_Box_", nullptr);
    else if (auto userRow = firstMetaRow(*editingContext(), "_User_", keyEquals("username", user.copy())))
        rows = as<Array>(userRow->valueForKey(*"boxes"_s));
    auto keys = Array::withObjects({"name"_s, "identifier"_s});
    auto dictionaries = MutableArray::array();
    auto sorted = sortedByName(rows ? *rows : *Array::array());
    for (const auto& row : *sorted)
        dictionaries->addObject(static_cast<OVObject*>(row.get())->keyValueDicForKeys(*keys).get());
    endRead();
    return dictionaries;
}

void QuarivoController::addBoxWithIdentifierToUser(const String& identifier, const String& user)
{
    // Boxes and forms share changeAssignment; the entity and relationship names tell them apart,
    // and the last argument chooses between adding and removing.
    changeAssignment("_Box_", "boxes", identifier, user, true);
}

void QuarivoController::removeBoxWithIdentifierFromUser(const String& identifier, const String& user)
{
    changeAssignment("_Box_", "boxes", identifier, user, false);
}
