/*
 * Turns rows that other clients created into objects of an editing context, for the data sources
 * to test and keep. The entity comes from the row or else from the caller, and each object is
 * passed on with a flag telling whether its context lacked it before.
 */
#include "Entavo/DisplayGroups/OVDataSourceRows.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

OVCreatedRowObject objectForCreatedRow(OVEditingContext& context, const Dictionary& row, OVEntity* rowEntity)
{
    auto* classId = as<Number>(row.objectForKey("classId"));
    if (!classId && !rowEntity) {
        SRLog("Warning: created row without classId: %@", &row);
        return {};
    }
    // A class id in the row wins; the caller's entity serves only a row without one.
    auto entityName = classId ? context.entityNameForClassId(*classId) : rowEntity->name();
    auto entity = entityName && context.model() ? context.model()->entityNamed(*entityName) : nullptr;
    if (!entity) {
        SRLog("No entity for the created row %@", &row);
        return {};
    }
    // Whether the context already held the object decides whether a refusal may drop it again.
    auto keyName = entity->primaryKeyAttributeName();
    auto* primaryKey = keyName ? row.objectForKey(*keyName) : nullptr;
    bool known = primaryKey && context.objectWithPrimaryKey(primaryKey, *entity->name(), true, true, 0);
    // The lookup has to precede this call, which may itself put the object there. A row without a
    // primary key value counts as not known.
    auto object = context.insertObjectFromDic(row, *entity, nullptr);
    return {object, object && !known};
}

void forEachObjectOfCreatedRows(OVEditingContext& context, const Array& rows, FunctionRef<void(OVCreatedRowObject&)> step, OVEntity* rowEntity)
{
    for (const auto& element : rows) {
        auto* row = as<Dictionary>(element.get());
        if (!row)
            continue;
        auto made = objectForCreatedRow(context, *row, rowEntity);
        if (made.object)
            step(made);
    }
}
