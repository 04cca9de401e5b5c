#pragma once

// Copies of figure records for copied attachments (graphs, simulations): listed values and rows of
// to-many relationships, each key only where both records' entities have it; the stored picture.

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <vector>

namespace SDMFigureRecords {

inline bool entityHasKey(const OVEntity& entity, const String& key) { return entity.attributeNamed(key) || entity.findRelationshipNamed(key); }

template <size_t Count>
void copyValues(OVObject& from, OVObject& to, const char* const (&keys)[Count])
{
    for (const char* name : keys) {
        Ref<String> key = String::withUTF8(name);
        if (entityHasKey(*from.entity(), *key) && entityHasKey(*to.entity(), *key))
            to.takeValueForKey(nilForNull(from.valueForKey(*key)).get(), key.get());
    }
}

inline Ref<OVObject> insertRecordOfEntity(OVEditingContext& context, OVEntity* entity)
{
    auto record = entity ? context.createObjectForEntity(entity) : nullptr;
    return record && context.insertObject(*record) ? record : nullptr;
}

// The record's rows of the relationship, nil when its entity has none.
inline Ref<Array> relationshipRowsOf(OVObject& record, const char* key)
{
    Ref<String> name = String::withUTF8(key);
    Ref<Object> rows = entityHasKey(*record.entity(), *name) ? record.valueForKey(*name) : nullptr;
    return Ref<Array>(as<Array>(nilForNull(rows.get())));
}

// Each row of the source's relationship gets a new row of the copy, of the entity the function
// gives for it, holding the row's values of the keys; answers the rows made, in order.
template <size_t Count, class EntityOfRow>
std::vector<std::pair<OVObject*, Ref<OVObject>>> copyRows(OVObject& source, OVObject& copy, const char* relationship, const char* const (&keys)[Count],
    EntityOfRow entityOfRow)
{
    std::vector<std::pair<OVObject*, Ref<OVObject>>> made;
    Ref<Array> rows = relationshipRowsOf(source, relationship);
    if (!rows)
        return made;
    for (const Ref<Object>& each : *rows) {
        auto* row = as<OVObject>(each.get());
        auto copied = row ? insertRecordOfEntity(*copy.editingContext(), entityOfRow(*row)) : nullptr;
        if (!copied)
            continue;
        copy.addObjectToBothSidesOfRelationshipWithKey(copied.get(), *String::withUTF8(relationship));
        copyValues(*row, *copied, keys);
        made.emplace_back(row, copied);
    }
    return made;
}

// The record's stored picture (`imageData`), nil when it has none.
inline Ref<Data> imageDataOf(OVObject* figure)
{
    Ref<Object> data = figure && entityHasKey(*figure->entity(), *String::withUTF8("imageData")) ? figure->valueForKey(*String::withUTF8("imageData")) : nullptr;
    return Ref<Data>(as<Data>(nilForNull(data.get())));
}

} // namespace SDMFigureRecords
