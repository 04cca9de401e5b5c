/*
 * Fetches the rows of a meta entity given by name, narrowed by a qualifier if there is one. The
 * lookups all run through metaRows, which answers an empty array instead of null, so firstMetaRow
 * and lastMetaRow can count at once. They choose by fetch order and answer null when there are no
 * rows.
 */
#include "Appterra/Meta/FBMetaRows.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"

Ref<Array> metaRows(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier)
{
    auto name = String::withUTF8(entityName);
    // The entity may be absent from the model, as groups are with SQLite; that counts as no rows.
    if (!editingContext.entityNamed(*name, false))
        return Array::array();
    OVFetchSpecification fetch(name.get(), std::move(qualifier), nullptr);
    auto rows = editingContext.objectsWithFetchSpecification(fetch);
    return rows ? rows : Array::array();
}

Ref<OVObject> firstMetaRow(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier)
{
    auto rows = metaRows(editingContext, entityName, std::move(qualifier));
    return rows->count() ? as<OVObject>(rows->objectAtIndex(0)) : nullptr;
}

Ref<OVObject> lastMetaRow(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier)
{
    auto rows = metaRows(editingContext, entityName, std::move(qualifier));
    return rows->count() ? as<OVObject>(rows->objectAtIndex(rows->count() - 1)) : nullptr;
}

Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), std::move(value));
}
