// The global id of an object: made here, beside the object and its context, so that identities
// stay below them.

#include "Entavo/Identities/OVGlobalID.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Number.h"

#include <utility>

Ref<OVGlobalID> OVGlobalID::globalIDForObject(OVObject& object)
{
    return globalIDForObjectInDatabase(object, databaseIdentOfContext(object.editingContext()));
}

Ref<String> OVGlobalID::databaseIdentOfContext(OVEditingContext* context)
{
    if (!context)
        return nullptr;
    Ref<String> database = context->uniqueDatabaseIdent();
    return database ? database : context->databaseIdentifierString();
}

Ref<OVGlobalID> OVGlobalID::globalIDForObjectInDatabase(OVObject& object, Ref<String> database)
{
    auto key = as<Number>(object.primaryKey());
    if (!object.entity() || !key)
        return nullptr;
    return make<OVGlobalID>(object.entity()->name(), key, std::move(database));
}
