// Change tracking of the database editing context: which properties of which saved object the
// next save writes, and the destinations added to and removed from flattened relationships.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Undo/SRUndoManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"

namespace {

// A null entity or an unknown key gives false, so callers need not test for either first.
bool namesFlattenedRelationship(const OVEntity* entity, const String& key)
{
    auto relationship = entity ? entity->findRelationshipNamed(key) : nullptr;
    return relationship && relationship->isFlattened();
}

// Stored and cached attributes are written; other derived values are not.
bool namesWrittenAttribute(const OVEntity* entity, const String& key)
{
    auto attribute = entity ? entity->findAttributeNamed(key) : nullptr;
    return attribute && attribute->isConcrete();
}

// Finds the named set or creates it on first use. The returned reference stays valid after the
// local Ref is gone because the dictionary holds the set.
MutableSet& memberSet(MutableDictionary& sets, const char* name)
{
    auto* set = as<MutableSet>(sets.objectForKey(name));
    if (!set) {
        auto created = MutableSet::set();
        sets.setObjectForKey(created.get(), *String::withUTF8(name));
        set = created.get();
    }
    return *set;
}

} // namespace

void OVDatabaseEditingContext::objectWillChange(OVObject& object, const String* property)
{
    // While direct updates are suppressed, nothing is tracked here and just the base class hears
    // of the change. Otherwise access mode 1 makes selectChannel keep a channel that is already in
    // use.
    if (!suppressDirectUpdateActivity()) {
        setAccessMode(1);
        // The object takes its snapshot for this transaction now; the commit resets it.
        if (!object.tookFirstChangeOfTransaction())
            objectsChangedInTransaction_.emplace_back(&object);
    }
    OVEditingContext::objectWillChange(object, property);
}

void OVDatabaseEditingContext::objectDidChange(OVObject& object, const String* property)
{
    if (!suppressDirectUpdateActivity()) {
        OVEntity* entity = object.entity();
        auto* objectID = object.objectID();
        // An inserted object is written whole by its INSERT; only its help-entity rows need more.
        const bool flattened = property && namesFlattenedRelationship(entity, *property);
        // A change without a property name cannot be recorded under a key. It just keeps the
        // automatic rollback from running at the end of the event loop.
        if (!property) {
            suppressAutoRollbackAtEndOfEventLoop_ = true;
        } else if (objectID && (!isInsertedObject(object) || flattened)) {
            // The object gets its entry even if the property turns out not to be written. A
            // changed derived value that is not cached therefore leaves an entry with an empty key
            // set.
            auto* keys = as<MutableSet>(updatedObjects_->objectForKey(*objectID));
            if (!keys) {
                auto created = MutableSet::set();
                updatedObjects_->setObjectForKey(created.get(), *objectID);
                keys = created.get();
            }
            if (flattened || namesWrittenAttribute(entity, *property))
                keys->addObject(const_cast<String*>(property));
            // This must follow the recording above, because forgetChangeBackToSnapshot looks for
            // the property among the recorded keys and does nothing when it is absent.
            if (undoManager() && undoManager()->isUndoing())
                forgetChangeBackToSnapshot(object, *property);
        }
    }
    OVEditingContext::objectDidChange(object, property);
}

// Takes back the record of one property and leaves the object's entry in place, even with no keys
// left. The value itself is not touched here.
void OVDatabaseEditingContext::objectRevertChange(OVObject& object, const String& property)
{
    if (auto* objectID = object.objectID())
        if (auto* keys = as<MutableSet>(updatedObjects_->objectForKey(*objectID)))
            keys->removeObject(&property);
}

// Answers from the recorded keys, not by comparing values. For an inserted object an ordinary
// attribute gives false, since objectDidChange records just flattened relationships for it.
bool OVDatabaseEditingContext::propertyHasBeenModifiedSinceLastSave(const String& key, OVObject& object)
{
    auto* objectID = object.objectID();
    auto* keys = objectID ? as<Set>(updatedObjects_->objectForKey(*objectID)) : nullptr;
    return keys && keys->containsObject(&key);
}

// Null means that the object has no entry; an empty array means that it has one without keys to
// write.
Ref<Array> OVDatabaseEditingContext::updatedKeysForObject(OVObject& object)
{
    auto* objectID = object.objectID();
    auto* keys = objectID ? as<Set>(updatedObjects_->objectForKey(*objectID)) : nullptr;
    return keys ? keys->allObjects() : nullptr;
}

// The records are nested three deep: the owner's object ID, then the relationship key, then the
// sets "add" and "remove". Missing levels are created on the way, so even a first lookup returns a
// dictionary that is already stored. An owner without an object ID has no place to record under
// and gets null.
Ref<MutableDictionary> OVDatabaseEditingContext::flattenedModificationsOf(OVObject& owner, const String& key)
{
    auto* objectID = owner.objectID();
    if (!objectID)
        return nullptr;
    if (!flattenedModifications_)
        flattenedModifications_ = MutableDictionary::dictionary();
    auto* byKey = as<MutableDictionary>(flattenedModifications_->objectForKey(*objectID));
    if (!byKey) {
        auto created = MutableDictionary::dictionary();
        flattenedModifications_->setObjectForKey(created.get(), *objectID);
        byKey = created.get();
    }
    auto* modifications = as<MutableDictionary>(byKey->objectForKey(key));
    if (!modifications) {
        auto created = MutableDictionary::dictionary();
        byKey->setObjectForKey(created.get(), key);
        modifications = created.get();
    }
    return modifications;
}

// The relationship belongs to target, and object is the destination that joins it. Both sets are
// changed together so that a destination is in one of them at most: the last call wins. Removing X
// and then adding it leaves X in "add" alone; the two steps do not cancel out to nothing.
void OVDatabaseEditingContext::addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target)
{
    if (auto modifications = flattenedModificationsOf(target, key)) {
        memberSet(*modifications, "add").addObject(&object);
        memberSet(*modifications, "remove").removeObject(&object);
    }
}

// The mirror image of the addition: adding X and then removing it leaves X in "remove" alone.
void OVDatabaseEditingContext::removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target)
{
    if (auto modifications = flattenedModificationsOf(target, key)) {
        memberSet(*modifications, "remove").addObject(&object);
        memberSet(*modifications, "add").removeObject(&object);
    }
}

// Inserted and deleted objects are passed over, so the base class registers such an update just
// for objects that are neither.
void OVDatabaseEditingContext::registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object)
{
    if (isInsertedObject(object) || isDeletedObject(object))
        return;
    OVEditingContext::registerUpdateOfNonCachedDerivedProperty(property, object);
}
