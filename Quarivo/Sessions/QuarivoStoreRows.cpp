/*
 * Brings stored rows into line with a given list and converts between stored values and
 * descriptions. A write copies the model row's relationship with unmatchedRows, takes a row out
 * for each item or makes one, and finally passes the rest to detachRows. Detaching any earlier
 * would remove rows that later items still need. No state is kept here: the caller's list carries
 * the progress between the steps.
 */
#include "Quarivo/Sessions/QuarivoStoreRows.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

Ref<MutableArray> unmatchedRows(OVObject& modelRow, const char* relationship)
{
    auto rows = as<Array>(modelRow.valueForKey(*String::withUTF8(relationship)));
    // A copy, so that taking rows out leaves the relationship alone and detachRows can change the
    // relationship while it loops over the list.
    return rows ? MutableArray::withArray(*rows) : MutableArray::array();
}

Ref<OVObject> takeRowWithIdentifier(MutableArray& unmatched, const String* identifier)
{
    auto& rows = unmatched.mutableElements();
    // A nil identifier ends the search at once, so an item without one gets a new row.
    for (auto position = rows.begin(); identifier && position != rows.end(); ++position) {
        auto* row = static_cast<OVObject*>(position->get());
        auto stored = as<String>(row->valueForKey(*"identifier"_s));
        if (stored && stored->isEqualToString(identifier)) {
            // Holds the row before erase drops the list's reference to it. Once taken, it cannot
            // match a second item with the same identifier.
            Ref<OVObject> taken(row);
            rows.erase(position);
            return taken;
        }
    }
    return nullptr;
}

Ref<OVObject> newRowOfModelRow(OVObject& modelRow, const char* relationship, const char* entityName)
{
    OVEditingContext* context = modelRow.editingContext();
    auto row = context->createObjectForEntity(context->entityNamed(*String::withUTF8(entityName), true).get());
    if (!row)
        throw InternalInconsistencyException(std::string("the form store has no entity ") + entityName);
    modelRow.addObjectToBothSidesOfRelationshipWithKey(row.get(), *String::withUTF8(relationship));
    return row;
}

void detachRows(OVObject& modelRow, const char* relationship, const Array& rows)
{
    auto key = String::withUTF8(relationship);
    for (const auto& row : rows)
        modelRow.removeObjectFromBothSidesOfRelationshipWithKey(static_cast<OVObject*>(row.get()), *key, true);
}

Ref<Object> archivedDescription(const Object* description)
{
    auto archive = description ? SRSerializer::serializedObject(description) : nullptr;
    if (!archive)
        throw InternalInconsistencyException("Invalid propertyList");
    return archive;
}

Ref<Object> storedFlag(bool flag) { return flag ? Ref<Object>(Number::numberWithInt(1)) : nullptr; }

Ref<Object> rowValue(OVObject& row, const char* key)
{
    auto value = row.valueForKey(*String::withUTF8(key));
    // Turning the null object into nil lets callers test for a missing value in one way.
    return Null::isNull(value.get()) ? nullptr : value;
}

Ref<String> descriptionText(const Object* description, const char* key)
{
    auto* dictionary = dynamic_cast<const Dictionary*>(description);
    return dictionary ? Ref<String>(as<String>(dictionary->objectForKey(key))) : nullptr;
}

Ref<UIForm> formOfDescription(const Object* description)
{
    auto* dictionary = dynamic_cast<const Dictionary*>(description);
    if (!dictionary)
        return nullptr;
    // One unreadable description costs only its own form; the caller can go on with the other
    // rows.
    try {
        return UIForm::formWithPropertyList(*dictionary);
    } catch (const Exception& exception) {
        SRLog("A form description cannot be read: %@", &exception.reason());
        return nullptr;
    }
}
