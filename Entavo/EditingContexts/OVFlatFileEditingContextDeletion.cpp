// Deleting objects of the flat-file context: an unsaved object leaves the inserted ones.

#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"

bool OVFlatFileEditingContext::deleteObjectForce(OVObject& object, bool force) { return deleteObjectByRules(object, force); }

void OVFlatFileEditingContext::recordDeletion(OVObject& object)
{
    if (!isInsertedObject(object)) {
        OVEditingContext::recordDeletion(object);
        return;
    }
    insertedObjects_->removeObjectForKey(*object.objectID());
    updatedObjects_->removeObject(&object);
}
