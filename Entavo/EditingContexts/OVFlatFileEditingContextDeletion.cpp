// Deleting objects of the flat-file context: the deletion check first (it walks the whole
// cascade, so a refusal anywhere in it changes nothing), then the delete rules.

#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"

bool OVFlatFileEditingContext::deleteObjectForce(OVObject& object, bool force)
{
    Ref<OVObject> deleted(&object);
    // A cascade that comes back to an object whose deletion is under way ends there.
    if (isObjectBeingDeleted(object))
        return true;
    if (auto message = messageForDeletingObject(&object, force)) {
        SRErrorManager::inputMessage(*message);
        return false;
    }
    if (isDeletedObject(object))
        return true;
    {
        setDeleting(true);
        objectsCurrentlyBeingDeleted_->addObject(&object);
        ScopeGuard endDeleting([&] {
            objectsCurrentlyBeingDeleted_->removeObjectAtIndex(objectsCurrentlyBeingDeleted_->indexOfObjectIdenticalTo(&object));
            setDeleting(false);
        });
        if (!applyDeleteRules(object, force))
            return false;
        if (isInsertedObject(object)) {
            insertedObjects_->removeObjectForKey(*object.objectID());
            updatedObjects_->removeObject(&object);
        } else if (!object.suppressDeletion()) {
            deletedObjects_->addObject(&object);
        }
        deleteSubmissionsOfObject(object);
        static const Selector didDelete("editingContextDidDeleteObject:");
        tellEditors(didDelete, &object);
    }
    if (!isDeleting() && object.entity())
        notifyObserversAboutChangesForEntity(*object.entity());
    return true;
}

bool OVFlatFileEditingContext::applyDeleteRules(OVObject& object, bool force)
{
    OVEntity* entity = object.entity();
    for (const auto& relationship : entity ? entity->allRelationships() : OVRelationshipList {}) {
        if (!isWalkedByDeletion(*relationship) || cameAlongInverse(object, *relationship))
            continue;
        const Ref<String> name = relationship->name();
        const auto marker = deleteRelationshipMarker(object, *name);
        addDeleteRelationship(*marker);
        ScopeGuard removeMarker([&] { removeDeleteRelationship(*marker); });
        if (relationship->deleteRule() == OVRelationship::DeleteRuleCascade) {
            // Every destination goes, also when the relationship does not own it.
            for (const auto& element : destinationObjects(object, *name)) {
                auto* target = as<OVObject>(element.get());
                if (target && target != &object && !deleteObjectForce(*target, force))
                    return false;
            }
            continue;
        }
        if (relationship->deleteRule() != OVRelationship::DeleteRuleNullify)
            continue;
        if (relationship->isToMany()) {
            for (const auto& element : destinationObjects(object, *name))
                object.removeObjectFromBothSidesOfRelationshipWithKey(as<OVObject>(element.get()), *name, true, false, true);
            continue;
        }
        auto inverse = relationship->inverseRelationship();
        auto owner = as<OVObject>(nilForNull(object.valueForKey(*name)));
        if (inverse && owner && shallRemoveReferencedObject(object, *owner, *inverse->name()))
            owner->removeObjectFromBothSidesOfRelationshipWithKey(&object, *inverse->name(), true, false, false);
    }
    return true;
}
