// Deleting objects of the database editing context (written by the next save), its undo steps,
// the deletions postponed to the next save, unloading, and upgrading an object to a sub-entity of
// its table (written at once).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Values/Null.h"

bool OVDatabaseEditingContext::deleteObjectForce(OVObject& object, bool force)
{
    // Must be read before the deletion, which changes these very states. An object that was
    // already deleted, is in the middle of it or has no object ID gets no undo step of its own, so
    // nested calls do not register it twice.
    const bool pending = isDeletedObject(object) || isObjectBeingDeleted(object) || !object.objectID();
    if (!deleteObjectByRules(object, force))
        return false;
    // Registered after the steps of the relationships the deletion changed, so that undoing plays
    // it first: the object is back before its relationships are restored.
    if (!pending)
        registerObjectUndo("insertObjectWithUndoDic:", object);
    return true;
}

void OVDatabaseEditingContext::recordDeletion(OVObject& object)
{
    if (!invalidationDependencies_.empty())
        removeOccurancesOfObjectInInvalidationDependencyDic(object);
    auto* objectID = object.objectID();
    if (objectID) {
        // A deleted row needs no UPDATE, so its recorded keys and its own relationship changes go.
        // The call after this block handles the other direction, where the object is a destination
        // that was added to someone else's relationship.
        updatedObjects_->removeObjectForKey(*objectID);
        if (flattenedModifications_)
            flattenedModifications_->removeObjectForKey(*objectID);
    }
    dropObjectFromPendingAdditions(flattenedModifications_.get(), object);
    // An inserted object that was not saved yet has no row to delete. Taking it off the insertions
    // is enough, and the base class must not record a deletion for it.
    if (objectID && isInsertedObject(object)) {
        insertedObjects_->removeObjectForKey(*objectID);
        return;
    }
    OVEditingContext::recordDeletion(object);
}

void OVDatabaseEditingContext::addObjectsToBeDeletedBeforeSave(const Array& objects)
{
    if (!objectsToBeDeletedBeforeSave_)
        objectsToBeDeletedBeforeSave_ = MutableSet::set();
    for (const auto& object : objects)
        objectsToBeDeletedBeforeSave_->addObject(object.get());
}

// A deletion that is already postponed is simply taken back. Otherwise the withdrawal is
// remembered and outweighs a later request: withdrawing X and then adding it puts X in both sets,
// and runPostponedDeletions leaves it alone.
void OVDatabaseEditingContext::removeObjectsToBeDeletedBeforeSave(const Array& objects)
{
    for (const auto& object : objects) {
        if (objectsToBeDeletedBeforeSave_ && objectsToBeDeletedBeforeSave_->containsObject(object.get())) {
            objectsToBeDeletedBeforeSave_->removeObject(object.get());
            continue;
        }
        if (!objectsNotToBeDeletedBeforeSave_)
            objectsNotToBeDeletedBeforeSave_ = MutableSet::set();
        objectsNotToBeDeletedBeforeSave_->addObject(object.get());
    }
}

void OVDatabaseEditingContext::runPostponedDeletions()
{
    // Both sets leave the members before the first deletion, so objects postponed while the loop
    // runs are collected in a new set for the next time. Withdrawals are dropped as well, even if
    // there is nothing to delete.
    const Ref<MutableSet> toDelete = std::move(objectsToBeDeletedBeforeSave_);
    const Ref<MutableSet> withdrawn = std::move(objectsNotToBeDeletedBeforeSave_);
    if (!toDelete)
        return;
    for (const Ref<Array> objects = toDelete->allObjects(); const auto& element : *objects) {
        auto* object = as<OVObject>(element.get());
        // An earlier deletion in this loop may have taken the object out of its context, so that
        // is tested for each object just before its turn.
        if (object && object->editingContext() && !(withdrawn && withdrawn->containsObject(object)))
            deleteObject(*object);
    }
}

// Called while undoing. If a name went from "A" to "B" and the undo brings back "A", the snapshot
// value equals the current one and the key is dropped. A key that is not recorded, is no attribute
// or is missing from the snapshot stays as it is.
void OVDatabaseEditingContext::forgetChangeBackToSnapshot(OVObject& object, const String& property)
{
    auto* objectID = object.objectID();
    auto* keys = objectID ? as<MutableSet>(updatedObjects_->objectForKey(*objectID)) : nullptr;
    OVEntity* entity = object.entity();
    auto attribute = entity && keys && keys->containsObject(&property) ? entity->findAttributeNamed(property) : nullptr;
    auto snapshot = attribute ? object.snapshotDic() : nullptr;
    Object* before = snapshot ? snapshot->objectForKey(property) : nullptr;
    if (!before || !OVObject::leftValueIdenticaltoRightValue(nilForNull(before), nilForNull(object.rawValueDic().objectForKey(property)), attribute.get()))
        return;
    keys->removeObject(&property);
    // With the last key gone the object's entry goes too, so it no longer counts as updated.
    if (keys->count() == 0)
        updatedObjects_->removeObjectForKey(*objectID);
}

// The opposite of forgetChangeBackToSnapshot: it compares each attribute in the snapshot with the
// current value and reports those that differ through objectDidChange, which applies its usual
// rules on what to record. Inserted objects are passed over, as their INSERT writes them whole.
void OVDatabaseEditingContext::markChangesSinceSnapshot(OVObject& object)
{
    auto snapshot = object.snapshotDic();
    OVEntity* entity = object.entity();
    if (!snapshot || !entity || isInsertedObject(object))
        return;
    for (const auto& [key, before] : *snapshot) {
        auto* name = static_cast<String*>(key.get());
        auto attribute = entity->findAttributeNamed(*name);
        if (attribute && !OVObject::leftValueIdenticaltoRightValue(nilForNull(before.get()), nilForNull(object.rawValueDic().objectForKey(*name)), attribute.get()))
            objectDidChange(object, name);
    }
}

void OVDatabaseEditingContext::unloadObject(OVObject& object)
{
    // Holds the object ID for the whole call, since the removal may release the object that owns
    // it.
    const Ref<OVObjectID> objectID(object.objectID());
    if (objectID)
        removeObjectForObjectIDNullifyReferences(*objectID, true);
}

void OVDatabaseEditingContext::unloadObjects(const Array& objects)
{
    for (const auto& element : objects)
        if (auto* object = as<OVObject>(element.get()))
            unloadObject(*object);
}

// False means that the object keeps its entity: it already had that one, there was no channel, or
// a statement failed. Memory is changed after the last statement has succeeded, so a failure
// leaves nothing to restore in the object.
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
            // The old row goes only together with the new one.
            rollback();
            return false;
        }
    }
    channel->finalizeFetch();
    // The statements have run but are not committed. An automatic rollback at the end of the event
    // loop would undo them while the object already carries its new entity.
    if (!statements->isEmpty())
        suppressAutoRollbackAtEndOfEventLoop_ = true;
    // The entity must be set before the loop below, because objectDidChange looks the attributes
    // up in the object's current entity and would not find those that just the sub-entity has.
    object.setEntity(&destEntity);
    setClassReferenceForObject(object);
    // The next save writes every column of the sub-entity.
    for (const auto& attribute : destEntity.attributes())
        if (attribute->isConcrete())
            objectDidChange(object, attribute->name().get());
    return true;
}
