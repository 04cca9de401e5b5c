// An object with unsaved changes here stays when another client deletes its row: the next save
// meets the missing row as a conflict.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"

void OVDatabaseEditingContext::objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) { forgetObjectsDeletedExternally(userInfo); }

Ref<OVObject> OVDatabaseEditingContext::heldObjectForObjectID(const OVObjectID& objectID) const
{
    auto* held = registeredObject(objectID);
    return held ? held : insertedObject(objectID);
}

bool OVDatabaseEditingContext::keepsLocalChangesOfObjectID(const OVObjectID& objectID) const
{
    return updatedObjects_->objectForKey(objectID) != nullptr;
}
