#include "Entavo/FormContexts/OVFormContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContextRegistry.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

const String& addKey()
{
    static const Ref<String> key = "add"_s;
    return *key;
}

const String& removeKey()
{
    static const Ref<String> key = "remove"_s;
    return *key;
}

// Finds the "add" or "remove" set of one owner and relationship, making the missing levels on the
// way. Both sets are made together, so the last lookup finds one for either key; any other value
// of which would dereference null.
MutableSet& modificationSet(MutableDictionary& flattened, const OVObjectID& ownerID, const String& key, const String& which)
{
    auto* byKey = as<MutableDictionary>(flattened.objectForKey(ownerID));
    if (!byKey) {
        auto made = MutableDictionary::dictionary();
        flattened.setObjectForKey(made.get(), ownerID);
        // The pointer outlives the local reference because the dictionary now holds the object.
        byKey = made.get();
    }
    auto* modifications = as<MutableDictionary>(byKey->objectForKey(key));
    if (!modifications) {
        auto made = MutableDictionary::dictionary();
        made->setObjectForKey(MutableSet::set().get(), addKey());
        made->setObjectForKey(MutableSet::set().get(), removeKey());
        byKey->setObjectForKey(made.get(), key);
        modifications = made.get();
    }
    return *static_cast<MutableSet*>(modifications->objectForKey(which));
}

} // namespace

Ref<OVObject> OVFormContext::createObjectForEntity(OVEntity* entity)
{
    if (!entity)
        return nullptr;
    Ref<OVObject> realObject = applicationContext_->createObjectForEntity(entity);
    return OVObjectProxy::proxyWithObject(realObject.get());
}

Ref<Object> OVFormContext::generatePrimaryKeyForObject(OVObject& object)
{
    OVObject* realObject = OVObjectProxy::realObjectOf(&object);
    return realObject ? applicationContext_->generatePrimaryKeyForObject(*realObject) : nullptr;
}

void OVFormContext::refuseObjectOfAnotherContext(OVObject& object)
{
    throw InternalInconsistencyException(
        String::format("You tried to insert %@ into a OVFormContext. Use [OVEditingContext createObjectForEntity:] to create new instances!", &object)
            ->utf8());
}

bool OVFormContext::insertObject(OVObject& object)
{
    if (!object.isObjectProxy()) {
        if (object.editingContext() == applicationContext_.get())
            return proxyForFetchedObject(&object) != nullptr;
        refuseObjectOfAnotherContext(object);
    }
    auto& proxy = static_cast<OVObjectProxy&>(object);
    if (OVEditingContext* owner = proxy.editingContext()) {
        if (owner != this)
            throw Exception("*", String::format("%@ already inserted in %@. Trying to set %@", &proxy, owner, this));
        if (isDeletedProxy(proxy)) {
            deletedObjects_->removeObjectAtIndex(deletedObjects_->indexOfObjectIdenticalTo(&proxy));
            if (proxy.isInsertedObject() && proxy.objectID())
                insertedProxies_->setObjectForKey(&proxy, *proxy.objectID());
            // Brings back the property names that recordDeletion set aside, so the edits made
            // before the deletion are pending again.
            restoreEditsOfDeletedProxy(proxy);
        }
        return true;
    }
    if (!isInsertEnabled()) {
        SRErrorManager::errorCode(19, *"Entavo"_s);
        return false;
    }
    if (!proxy.realObject())
        return false;
    applicationContext_->generatePrimaryKeyForObject(*proxy.realObject());
    OVObjectID* objectID = proxy.objectID();
    if (!objectID)
        return false;
    // The inverse of the undo that deleteObjectForce registers. A repeated insertion has returned
    // above and so registers no second one.
    registerObjectUndo("deleteObjectWithUndoDic:", proxy);
    insertedProxies_->setObjectForKey(&proxy, *objectID);
    proxy.realObject()->setValid();
    proxy.awakeFromInsertionInEditingContext(*this);
    setClassReferenceForObject(proxy);
    if (proxy.entity())
        notifyObserversAboutChangesForEntity(*proxy.entity());
    return proxy.editingContext() != nullptr;
}

void OVFormContext::restoreEditsOfDeletedProxy(OVObject& proxy)
{
    OVObjectID* objectID = proxy.objectID();
    Object* edits = objectID ? editsOfDeletedProxies_->objectForKey(*objectID) : nullptr;
    if (!edits)
        return;
    // The saved set replaces any set already filed under this id; the two are not merged.
    updatedProxies_->setObjectForKey(edits, *objectID);
    editsOfDeletedProxies_->removeObjectForKey(*objectID);
}

// Recording changes ------------------------------------------------------------------------------

void OVFormContext::objectWillChange(OVObject& object, const String* property)
{
    OVEditingContext::objectWillChange(object, property);
    if (!suppressDirectUpdateActivity())
        applicationContext_->formContextHasBeenModified(this);
}

void OVFormContext::objectDidChange(OVObject& object, const String* property)
{
    OVObjectID* objectID = object.objectID();
    // The set is made even without a property name, or for a name that is neither a concrete
    // attribute nor a relationship. The object then counts as updated with no name recorded.
    if (!suppressDirectUpdateActivity() && objectID && !insertedProxies_->objectForKey(*objectID)) {
        auto* names = as<MutableSet>(updatedProxies_->objectForKey(*objectID));
        if (!names) {
            auto made = MutableSet::set();
            updatedProxies_->setObjectForKey(made.get(), *objectID);
            names = made.get();
        }
        if (property && object.entity()) {
            Ref<OVAttribute> attribute = object.entity()->findAttributeNamed(*property);
            Ref<OVRelationship> relationship = object.entity()->findRelationshipNamed(*property);
            if (attribute && attribute->isConcrete())
                names->addObject(const_cast<String*>(property));
            else if (relationship) {
                // Relationships are written from the stand-in's changed relationships; the name
                // is kept so that the object counts as changed in that property.
                names->addObject(const_cast<String*>(property));
                if (relationship->isFlattened() && relationship->isToMany())
                    registerUpdateOfNonCachedDerivedProperty(*property, object);
            }
        }
    }
    // Runs even when recording was suppressed or skipped, and after the books are up to date.
    OVEditingContext::objectDidChange(object, property);
}

void OVFormContext::markObjectAsUpdated(OVObject& object)
{
    OVObjectID* objectID = object.objectID();
    // An existing set is left alone, as replacing it would lose the recorded names.
    if (objectID && !updatedProxies_->objectForKey(*objectID))
        updatedProxies_->setObjectForKey(MutableSet::set().get(), *objectID);
}

void OVFormContext::objectRevertChange(OVObject& object, const String& property)
{
    OVObjectID* objectID = object.objectID();
    // The set stays even when its last name goes: after reverting the one name in {"title"},
    // isUpdatedObject still answers true while propertyHasBeenModifiedSinceLastSave answers false.
    if (auto* names = objectID ? as<MutableSet>(updatedProxies_->objectForKey(*objectID)) : nullptr)
        names->removeObject(&property);
}

bool OVFormContext::propertyHasBeenModifiedSinceLastSave(const String& key, OVObject& object)
{
    OVObjectID* objectID = object.objectID();
    auto* names = objectID ? as<Set>(updatedProxies_->objectForKey(*objectID)) : nullptr;
    return names && names->containsObject(&key);
}

bool OVFormContext::isUpdatedObject(const OVObject& object) const
{
    OVObjectID* objectID = const_cast<OVObject&>(object).objectID();
    return objectID && updatedProxies_->objectForKey(*objectID);
}

bool OVFormContext::isInsertedObject(const OVObject& object) const
{
    OVObjectID* objectID = const_cast<OVObject&>(object).objectID();
    return objectID && insertedProxies_->objectForKey(*objectID);
}

bool OVFormContext::hasInsertedObjects() const { return !insertedProxies_->isEmpty(); }

bool OVFormContext::hasUpdatedObjects() const { return !updatedProxies_->isEmpty(); }

bool OVFormContext::hasDeletedObjects() const { return !deletedObjects_->isEmpty(); }

void OVFormContext::registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object)
{
    if (isInsertedObject(object) || isDeletedProxy(object))
        return;
    OVEditingContext::registerUpdateOfNonCachedDerivedProperty(property, object);
}

// The entry is filed under the id of target, the owner of the relationship; object is the member
// put into the set.
void OVFormContext::addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target)
{
    OVObjectID* ownerID = target.objectID();
    if (!ownerID)
        return;
    modificationSet(*flattenedModifications_, *ownerID, key, addKey()).addObject(&object);
    // Taking the object out of the opposite set keeps it in at most one of the two, so the latest
    // call wins. Adding A and then removing it leaves "add" empty and A in "remove"; the two calls
    // do not cancel out to nothing.
    modificationSet(*flattenedModifications_, *ownerID, key, removeKey()).removeObject(&object);
}

void OVFormContext::removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target)
{
    OVObjectID* ownerID = target.objectID();
    if (!ownerID)
        return;
    modificationSet(*flattenedModifications_, *ownerID, key, removeKey()).addObject(&object);
    modificationSet(*flattenedModifications_, *ownerID, key, addKey()).removeObject(&object);
}
