// Deleting objects of the database editing context (written by the next save) and upgrading an
// object to a sub-entity of its table (written at once).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/SQL/OVSQLExpression.h"

bool OVDatabaseEditingContext::deleteObjectForce(OVObject& object, bool force) { return deleteObjectByRules(object, force); }

void OVDatabaseEditingContext::recordDeletion(OVObject& object)
{
    if (!invalidationDependencies_.empty())
        removeOccurancesOfObjectInInvalidationDependencyDic(object);
    auto* objectID = object.objectID();
    if (objectID) {
        updatedObjects_->removeObjectForKey(*objectID);
        if (flattenedModifications_)
            flattenedModifications_->removeObjectForKey(*objectID);
    }
    // A deleted destination gets no help-entity row.
    if (flattenedModifications_)
        for (const auto& [owner, byKey] : *flattenedModifications_)
            for (const auto& [key, modifications] : *static_cast<Dictionary*>(byKey.get()))
                if (auto* added = as<MutableSet>(static_cast<Dictionary*>(modifications.get())->objectForKey("add")))
                    added->removeObject(&object);
    if (objectID && isInsertedObject(object)) {
        insertedObjects_->removeObjectForKey(*objectID);
        return;
    }
    OVEditingContext::recordDeletion(object);
}

bool OVDatabaseEditingContext::upgradeObject(OVObject& object, OVEntity& destEntity)
{
    SRLog("upgradeObject %@ to %@", &object, destEntity.name());
    if (object.entity() == &destEntity)
        return false;
    auto statements = upgradeStatementsForObject(object, destEntity);
    selectChannel();
    OVDatabaseChannel* channel = currentChannel_.get();
    if (!channel)
        return false;
    for (const auto& element : *statements) {
        Ref<String> message;
        if (!channel->executeSQLExpression(*static_cast<OVSQLExpression*>(element.get()), &message)) {
            SRLog("%@ errorMessage %@", element.get(), message);
            channel->finalizeFetch();
            return false;
        }
    }
    channel->finalizeFetch();
    object.setEntity(&destEntity);
    // The next save writes every column of the sub-entity.
    for (const auto& attribute : destEntity.attributes())
        if (attribute->isConcrete())
            objectDidChange(object, attribute->name().get());
    return true;
}
