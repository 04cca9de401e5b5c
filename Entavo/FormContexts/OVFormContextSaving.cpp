#include "Entavo/FormContexts/OVFormContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/FormContexts/OVFormContextRegistry.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

void postFormNotification(OVFormContext& context, const String& name)
{
    NotificationCenter::defaultCenter().postNotificationName(name, &context, nullptr);
}

OVObjectProxy& proxyOf(const Ref<Object>& element) { return *static_cast<OVObjectProxy*>(element.get()); }

// The real objects of the stand-ins in a set of flattened changes.
Ref<Array> realObjectsIn(Object* proxies)
{
    auto reals = MutableArray::array();
    // A missing entry, or one that is not a set, gives an empty list, so the write-through can
    // pass its "add" and "remove" entries without testing them.
    if (auto* set = as<Set>(proxies))
        for (const Ref<Array> members = set->allObjects(); const auto& member : *members)
            if (OVObject* real = proxyOf(member).realObject())
                reals->addObject(real);
    return reals;
}

Ref<Array> identitiesOf(const Array& objects)
{
    auto identities = MutableArray::array();
    for (const auto& element : objects)
        if (OVObjectID* objectID = static_cast<OVObject*>(element.get())->objectID())
            identities->addObject(objectID);
    return identities;
}

} // namespace

Ref<Array> OVFormContext::updatedProxiesFetched()
{
    auto proxies = MutableArray::array();
    for (const Ref<Array> objectIDs = updatedProxies_->allKeys(); const auto& objectID : *objectIDs)
        if (auto proxy = objectForObjectIDFetchMode(*static_cast<OVObjectID*>(objectID.get()), 1))
            proxies->addObject(proxy.get());
    return proxies;
}

Ref<Array> OVFormContext::saveCandidates()
{
    auto candidates = MutableArray::withArray(*insertedProxies_->allValues());
    for (const Ref<Array> updated = updatedProxiesFetched(); const auto& proxy : *updated)
        if (candidates->indexOfObjectIdenticalTo(proxy.get()) == NotFound)
            candidates->addObject(proxy.get());
    for (const auto& deleted : *deletedObjects_)
        if (auto index = candidates->indexOfObjectIdenticalTo(deleted.get()); index != NotFound)
            candidates->removeObjectAtIndex(index);
    return candidates;
}

// A property this form changed that another form (or client) saved meanwhile: the form's
// changes are dropped and the save raises.
void OVFormContext::checkForLockingConflicts()
{
    // This has to run before the write-through: afterwards the real objects hold the form's own
    // values, which would themselves look like a conflict.
    for (const Ref<Array> objectIDs = updatedProxies_->allKeys(); const auto& element : *objectIDs) {
        auto& objectID = *static_cast<OVObjectID*>(element.get());
        auto proxy = registeredProxy(objectID);
        // A new object has no earlier saved value to conflict with, and a deleted one's edits are
        // not written, so both are passed over.
        if (!proxy || insertedProxies_->objectForKey(objectID) || isDeletedProxy(*proxy))
            continue;
        Ref<String> lockMessage;
        if (!proxy->causesProxyLockingFailureWithMessage(&lockMessage))
            continue;
        auto reason = String::withFormat(SRErrorManager::messageForErrorCode(21, *"Entavo"_s)->utf8(), {FormatArgument(lockMessage.get())});
        SRLog("%@", reason);
        refetch(false);
        throw SQLException(reason);
    }
}

// The order matters: new real objects enter the application context first, so that relationships
// copied afterwards can point to objects that already belong to it. Flattened relationships and
// deletions follow. A refusal throws at once and can leave the real objects partly changed, which
// saveChanges answers with restoreRealObjects.
void OVFormContext::writeThrough(const Array& candidates)
{
    for (const Ref<Array> inserted = insertedProxies_->allValues(); const auto& element : *inserted)
        if (OVObject* real = proxyOf(element).realObject())
            if (!applicationContext_->insertObject(*real, true))
                throw InternalInconsistencyException(String::format("%@ could not be inserted into %@", real, applicationContext_.get()));
    for (const auto& element : candidates)
        proxyOf(element).populateChangesToRealObject();
    applicationContext_->extendValidatedObjectsFromDic(*validatedObjects());
    // Each owner's identity leads to relationship names, and each name to the sets "add" and
    // "remove". If "add" holds P1 and P2 and "remove" holds P3, the real owner gains the real
    // objects of P1 and P2 and loses that of P3, on both sides.
    for (const auto& [ownerID, byKey] : *flattenedModifications_) {
        auto owner = objectForObjectIDFetchMode(*static_cast<OVObjectID*>(ownerID.get()), 1);
        OVObject* realOwner = owner && owner->isObjectProxy() ? static_cast<OVObjectProxy&>(*owner).realObject() : nullptr;
        if (!realOwner)
            continue;
        for (const auto& [key, modifications] : *static_cast<Dictionary*>(byKey.get())) {
            auto* relationshipKey = static_cast<String*>(key.get());
            auto* changes = static_cast<Dictionary*>(modifications.get());
            realOwner->addObjectsToBothSidesOfRelationshipWithKey(realObjectsIn(changes->objectForKey("add")).get(), *relationshipKey);
            realOwner->removeObjectsFromBothSidesOfRelationshipWithKey(realObjectsIn(changes->objectForKey("remove")).get(), *relationshipKey);
        }
    }
    for (const Ref<Array> deleted = Array::withElements(deletedObjects_->elements()); const auto& element : *deleted) {
        OVObject* real = proxyOf(element).realObject();
        // A real object without an editing context has already left it, so there is nothing to
        // delete and no refusal to report.
        if (real && real->editingContext() && !applicationContext_->deleteObject(*real))
            throw InternalInconsistencyException(String::format("%@ refused to delete %@", applicationContext_.get(), real));
    }
}

// A failed save of the application context leaves nothing of this form in the shared objects:
// what the write-through changed is discarded there (the file holds it unchanged), while the
// stand-ins keep the form's edits and their locking snapshots for another try.
void OVFormContext::restoreRealObjects(const Array& candidates)
{
    // The discard comes before the context test below, so a real object that it takes out of the
    // context is not invalidated.
    applicationContext_->discardUnsavedChanges();
    for (const auto& element : candidates) {
        OVObject* real = proxyOf(element).realObject();
        if (real && real->editingContext() == applicationContext_.get())
            real->invalidate();
    }
}

// Until the try block the form's changes have not been written to the real objects. Inside it a
// failure is undone there and thrown on. Past it the save has succeeded, and only then are the
// pending lists emptied, which is what makes another try possible after a failure.
void OVFormContext::saveChanges()
{
    assertMainThread();
    const Ref<OVFormContext> keepAlive(this);
    // Read now, because the pending lists are already empty when the final notice is posted.
    const bool anythingToSave = hasChanges();
    const Ref<Array> candidates = saveCandidates();
    postFormNotification(*this, OVEditingContextWillSaveChangesNotification);
    tellEditors(&OVEditingContextEditor::editingContextWillSave);
    validateObjectsForSave(*candidates);
    // When refetching is suppressed the check is skipped, and the form's values replace whatever
    // was saved meanwhile.
    if (!suppressObjectRefetchInWillChange())
        checkForLockingConflicts();
    try {
        applicationContext_->formContextHasBeenSavedOrRolledBack(this);
        writeThrough(*candidates);
        applicationContext_->saveChanges();
    } catch (const Exception& exception) {
        SRLog("Saving %@ failed: %s", this, exception.what());
        restoreRealObjects(*candidates);
        throw;
    }
    if (!udpBroadcastingEnabled())
        for (const auto& element : *candidates)
            proxyOf(element).invalidate();
    for (const auto& [objectID, proxy] : *insertedProxies_)
        registry_->setProxy(&proxyOf(proxy), *static_cast<OVObjectID*>(objectID.get()));
    insertedProxies_->removeAllObjects();
    updatedProxies_->removeAllObjects();
    flattenedModifications_->removeAllObjects();
    for (const Ref<Array> deleted = Array::withElements(deletedObjects_->elements()); const auto& element : *deleted) {
        auto& proxy = proxyOf(element);
        if (OVObjectID* objectID = proxy.objectID())
            removeObjectForObjectIDNullifyReferences(*objectID, true);
        proxy.setEditingContext(nullptr);
    }
    deletedObjects_->removeAllObjects();
    editsOfDeletedProxies_->removeAllObjects();
    // Not reached when the save fails, so this call does not give up the form's locks before
    // another try.
    applicationContext_->releaseObjectLocksOfIdentity(objectLockingIdentity());
    forgetUnsavedBookkeeping();
    isEditing_ = false;
    // Cleared snapshots end the stand-ins' inserted state: observers read them as saved objects.
    clearAllSnapshots();
    // The form's own notice names what this form saved, like the application context's does for
    // all of them: observers of one form follow that form's saves only.
    notifyObserversAboutSaveChanges(anythingToSave ? identitiesOf(*candidates).get() : nullptr);
}

void OVFormContext::clearAllSnapshots()
{
    for (const Ref<Array> proxies = allProxies(); const auto& proxy : *proxies)
        proxyOf(proxy).clearProxySnapshot();
}

// Does not itself clear the registry or the locking snapshots; each caller here clears one or the
// other beside it.
void OVFormContext::forgetPendingChanges()
{
    insertedProxies_->removeAllObjects();
    updatedProxies_->removeAllObjects();
    deletedObjects_->removeAllObjects();
    editsOfDeletedProxies_->removeAllObjects();
    forgetUnsavedBookkeeping();
    isEditing_ = false;
}

void OVFormContext::refetch(bool refetchApplicationContext)
{
    postFormNotification(*this, OVEditingContextWillRefetchNotification);
    registry_->clear();
    forgetPendingChanges();
    // With true, the closing steps are left to the handlers of the application context's own
    // notifications further down. With false only this form starts afresh, so it posts the closing
    // notices itself.
    if (refetchApplicationContext) {
        applicationContext_->refetch();
        return;
    }
    applicationContext_->formContextHasBeenSavedOrRolledBack(this);
    postFormNotification(*this, OVInvalidatedAllObjectsInStoreNotification);
    postFormNotification(*this, OVEditingContextDidRefetchNotification);
}

void OVFormContext::collectGarbageAndInvalidate(bool invalidate)
{
    if (!invalidate)
        return;
    for (const Ref<Array> proxies = allProxies(); const auto& element : *proxies)
        if (proxyOf(element).entity() && !proxyOf(element).entity()->isMetaEntity())
            proxyOf(element).invalidate();
}

// The registry and the inserted and updated maps are keyed by identity, so an object without one
// returns early. The deleted list is searched by pointer.
void OVFormContext::removeObject(OVObject& object)
{
    OVObjectID* objectID = object.objectID();
    if (!objectID)
        return;
    registry_->remove(*objectID);
    insertedProxies_->removeObjectForKey(*objectID);
    updatedProxies_->removeObjectForKey(*objectID);
    if (auto index = deletedObjects_->indexOfObjectIdenticalTo(&object); index != NotFound)
        deletedObjects_->removeObjectAtIndex(index);
}

// The application context's notifications ----------------------------------------------------------

// Another form saved: stand-ins without pending changes here read the saved values again; one
// this form has changed keeps its edits (its unchanged values read through anyway). Stand-ins
// whose objects the save deleted leave the form like rows other clients deleted, so that the
// display groups drop them.
void OVFormContext::editingContextDidSaveChanges(Notification* notification)
{
    if (!registry_->alive)
        return;
    if (!udpBroadcastingEnabled() && notification) {
        Dictionary* userInfo = notification->userInfo().get();
        const Ref<Array> objectIDs = userInfo ? Ref<Array>(as<Array>(userInfo->objectForKey("objectIDs"))) : nullptr;
        for (const auto& element : objectIDs ? objectIDs->elements() : Array::Elements {}) {
            auto* objectID = as<OVObjectID>(element.get());
            if (!objectID || updatedProxies_->objectForKey(*objectID))
                continue;
            if (auto proxy = registeredProxy(*objectID))
                proxy->invalidate();
        }
    }
    forgetProxiesOfDeletedObjects();
}

void OVFormContext::forgetProxiesOfDeletedObjects()
{
    auto gone = MutableArray::array();
    for (const auto& [key, proxy] : registry_->proxies) {
        OVObject* real = proxy->realObject();
        OVObjectID* objectID = proxy->objectID();
        if (real && !real->editingContext() && objectID && !isDeletedProxy(*proxy) && !keepsLocalChangesOfObjectID(*objectID))
            gone->addObject(proxy.get());
    }
    OVDirectUpdateSuppression suppression;
    for (const auto& element : *gone) {
        auto& proxy = proxyOf(element);
        removeObjectForObjectIDNullifyReferences(*proxy.objectID(), true);
        tellEditors(&OVEditingContextEditor::editingContextDidDeleteObject, &proxy);
    }
}

void OVFormContext::contextIsRollingBack(Notification*)
{
    // Editors are told first, because forgetPendingChanges empties the inserted map and would
    // leave no objects to name.
    tellEditors(&OVEditingContextEditor::insertedObjectsAreBeingRemovedFromEditingContext, *insertedProxies_->allValues());
    forgetPendingChanges();
    flattenedModifications_->removeAllObjects();
    registry_->clear();
    applicationContext_->formContextHasBeenSavedOrRolledBack(this);
}

void OVFormContext::editingContextDidRefetch(Notification*)
{
    forgetPendingChanges();
    clearAllSnapshots();
    flattenedModifications_->removeAllObjects();
    applicationContext_->formContextHasBeenSavedOrRolledBack(this);
    postFormNotification(*this, OVEditingContextDidRefetchNotification);
}

void OVFormContext::invalidatedAllObjectsInStore(Notification*)
{
    postFormNotification(*this, OVInvalidatedAllObjectsInStoreNotification);
    clearAllSnapshots();
}

// Rows of other clients ----------------------------------------------------------------------------

void OVFormContext::collectPrimKeys(const String& entityName, const Array& primaryKeys)
{
    Ref<OVEntity> entity = entityNamed(entityName, false);
    auto held = MutableArray::array();
    for (const auto& key : entity ? primaryKeys.elements() : Array::Elements {})
        if (auto* number = as<Number>(key.get()); number && registeredProxy(*OVObjectID::objectIDWithEntity(entity.get(), number->unsignedIntValue())))
            held->addObject(number);
    setRequestPrimKeys(*held);
}

bool OVFormContext::updateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch)
{
    const Ref<String> keyName = entity.primaryKeyAttributeName();
    auto* key = keyName ? as<Number>(row.objectForKey(*keyName)) : nullptr;
    if (!key)
        return false;
    auto objectID = OVObjectID::objectIDWithEntity(&entity, key->unsignedIntValue());
    // The form's pending edits win over another client's row.
    if (updatedProxies_->objectForKey(*objectID))
        return false;
    Ref<OVObject> proxy = objectForObjectIDFetchMode(*objectID, fetch ? 1 : 0);
    if (!proxy)
        return false;
    (void)object;
    proxy->setValuesFromDic(row);
    return true;
}

bool OVFormContext::validateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch)
{
    const Ref<String> keyName = entity.primaryKeyAttributeName();
    auto* key = keyName ? as<Number>(row.objectForKey(*keyName)) : nullptr;
    if (!key)
        return false;
    Ref<OVObject> proxy = objectForObjectIDFetchMode(*OVObjectID::objectIDWithEntity(&entity, key->unsignedIntValue()), fetch ? 1 : 0);
    if (!proxy)
        return false;
    (void)object;
    proxy->validateValuesFromDic(row);
    return true;
}

Ref<OVObject> OVFormContext::insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID*)
{
    const Ref<String> keyName = entity.primaryKeyAttributeName();
    auto* key = keyName ? as<Number>(row.objectForKey(*keyName)) : nullptr;
    if (!key) {
        SRLog("Warning: %@ called with dic %@ and entity %@", this, &row, entity.name().get());
        return nullptr;
    }
    auto objectID = OVObjectID::objectIDWithEntity(&entity, key->unsignedIntValue());
    if (updatedProxies_->objectForKey(*objectID)) {
        SRLog("%@ keeps its changes of %@: another client's row is not taken", this, objectID.get());
        return nullptr;
    }
    Ref<OVObjectProxy> proxy = registeredProxy(*objectID);
    if (!proxy)
        proxy = proxyForFetchedObject(applicationContext_->objectForObjectIDFetch(*objectID, false).get());
    if (!proxy) {
        // Until it is established, the stand-in's real object is a new one of its own that only
        // carries the key, so that the stand-in has its identity.
        proxy = OVObjectProxy::proxyWithObject(applicationContext_->createObjectForEntity(&entity).get());
        if (!proxy)
            return nullptr;
        proxy->realObject()->setPrimaryKey(key);
        registry_->setProxy(proxy.get(), *objectID);
        proxy->setValid();
        proxy->setEditingContext(this);
    }
    proxy->setValuesFromDic(row);
    return proxy;
}

void OVFormContext::establishInsertedObject(OVObject& object)
{
    if (!object.isObjectProxy() || !object.entity())
        return;
    auto& proxy = static_cast<OVObjectProxy&>(object);
    if (proxy.realObject() && proxy.realObject()->editingContext() == applicationContext_.get())
        return;
    // The row the stand-in took, with its key (read through from its real object).
    auto row = proxy.rawValueDic().dictionary();
    const Ref<String> keyName = proxy.entity()->primaryKeyAttributeName();
    if (Ref<Object> key = proxy.primaryKey(); key && keyName)
        row->setObjectForKey(key.get(), *keyName);
    Ref<OVObject> realObject = applicationContext_->insertObjectFromDic(*row, *proxy.entity(), nullptr);
    // An application context with changes of its own to the object keeps its object.
    if (!realObject && proxy.objectID())
        realObject = applicationContext_->objectForObjectIDFetch(*proxy.objectID(), false);
    if (realObject)
        proxy.establishWith(*realObject);
}
