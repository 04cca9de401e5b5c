// A deletion in a form is pending like any other change: the stand-in joins the deleted objects
// and its real object is deleted in the application context when the form saves. A stand-in
// inserted in this form and never saved goes at once. The delete rules, the check that walks the
// whole cascade before anything changes, and the editors' notices are the base context's.

#include "Entavo/FormContexts/OVFormContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContextRegistry.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Threads/MainThread.h"

bool OVFormContext::deleteObjectForce(OVObject& object, bool force)
{
    assertMainThread();
    Ref<OVObject> proxy = object.isObjectProxy() ? Ref<OVObject>(&object) : nullptr;
    if (!proxy && object.editingContext() == applicationContext_.get())
        proxy = proxyForFetchedObject(&object);
    // An object of another context is refused by the check ("... does not know ...").
    if (!proxy && object.editingContext())
        proxy = &object;
    if (!proxy)
        return false;
    const bool pending = isDeletedObject(*proxy) || isObjectBeingDeleted(*proxy);
    if (!deleteObjectByRules(*proxy, force))
        return false;
    if (!pending)
        registerObjectUndo("insertObjectWithUndoDic:", *proxy);
    return true;
}

void OVFormContext::recordDeletion(OVObject& object)
{
    OVObjectID* objectID = object.objectID();
    if (!objectID)
        return;
    if (Object* edits = updatedProxies_->objectForKey(*objectID)) {
        editsOfDeletedProxies_->setObjectForKey(edits, *objectID);
        updatedProxies_->removeObjectForKey(*objectID);
    }
    dropObjectFromPendingAdditions(flattenedModifications_.get(), object);
    if (!insertedProxies_->objectForKey(*objectID)) {
        OVEditingContext::recordDeletion(object);
        return;
    }
    insertedProxies_->removeObjectForKey(*objectID);
    OVObject* realObject = static_cast<OVObjectProxy&>(object).realObject();
    if (realObject && realObject->editingContext() == applicationContext_.get())
        applicationContext_->deleteObject(*realObject);
}

void OVFormContext::removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences)
{
    auto proxy = registeredProxy(objectID);
    if (!proxy)
        return;
    if (nullifyReferences && !dropReferencesToLeavingObject(*proxy))
        return;
    registry_->remove(objectID);
}

bool OVFormContext::keepsLocalChangesOfObjectID(const OVObjectID& objectID) const
{
    return updatedProxies_->objectForKey(objectID) != nullptr;
}

Ref<OVObject> OVFormContext::heldObjectForObjectID(const OVObjectID& objectID) const { return registeredProxy(objectID); }

void OVFormContext::objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) { forgetObjectsDeletedExternally(userInfo); }

void OVFormContext::objectsGotDeletedExternally(Notification*) { SRLog("ATTENTION: %@ This should no longer be called!!", this); }
