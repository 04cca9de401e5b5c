// The global id of an object: made here, beside the object and its context, so that identities
// stay below them.

#include "Entavo/Identities/OVGlobalID.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Number.h"

Ref<OVGlobalID> OVGlobalID::globalIDForObject(OVObject& object)
{
    auto key = as<Number>(object.primaryKey());
    if (!object.entity() || !key)
        return nullptr;
    Ref<String> database;
    if (auto* context = object.editingContext()) {
        database = context->uniqueDatabaseIdent();
        if (!database)
            database = context->databaseIdentifierString();
    }
    return make<OVGlobalID>(object.entity()->name(), key, database);
}
