/*
 * Follows a reference into another database in two lookups: the receiver's context finds the row
 * describing the database, and the shared context of that database finds the object. A lookup that
 * yields nothing ends in nil.
 */
#include "Appterra/Databases/AppterraObjectExtension.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<OVObject> remoteObjectByName(OVObject& self, Object* databaseId, Object* entityName, Object* primaryKey)
{
    return remoteObjectForDatabaseId(self, databaseId, entityName, primaryKey);
}

} // namespace

DEFINE_CATEGORY(OVObject, AppterraObjectExtension,
    c.method("remoteObjectForDatabaseId:entityName:primaryKey:", &remoteObjectByName););

Ref<OVObject> remoteObjectForDatabaseId(OVObject& self, Object* databaseId, Object* entityName, Object* primaryKey)
{
    // A Null object counts as a missing argument, just as nil does.
    auto* name = as<String>(nilForNull(entityName));
    if (!nilForNull(databaseId) || !name || !nilForNull(primaryKey))
        return nullptr;
    auto* context = self.editingContext();
    auto databaseEntity = context && context->model() ? context->model()->entityNamed(*"TXDatabase"_s) : nullptr;
    if (!databaseEntity)
        return nullptr;
    auto row = context->objectForEntityName(*"TXDatabase"_s, *databaseEntity->primaryKeyAttributeName(), databaseId);
    if (!row)
        return nullptr;
    static const Selector secureFile("secureExistenceOfImbeddedDatabaseFileSystemRepresentationForPathToDatabase:");
    // Keeps the reference that path only points to, so the value lives through the message below.
    auto pathValue = row->valueForKey(*"pathToDatabase"_s);
    auto* path = as<String>(nilForNull(pathValue.get()));
    if (path && path->length() && self.respondsToSelector(secureFile))
        self.perform(secureFile, {pathValue});
    // The entity is looked up in the other database's model, since the receiver's own model need
    // not know it.
    auto* shared = SRDatabasesManager::sharedManager().sharedEditingContextForTXDatabase(row.get());
    auto entity = shared && shared->model() ? shared->model()->entityNamed(*name) : nullptr;
    if (!entity)
        return nullptr;
    // The entity names its key attribute, so the caller passes just the value.
    return shared->objectForEntityName(*name, *entity->primaryKeyAttributeName(), primaryKey);
}
