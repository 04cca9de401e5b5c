// Primary keys, inserting, the automatic end of read transactions and discarding objects.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

// Counting starts here when a root entity has no counter yet: the first key is 1000000, the next
// 1000001. A higher high-water mark takes precedence, see primaryKeyForEntity.
constexpr int64_t FirstCountedKey = 1000000;

// The key the database answered: the first column of the last row.
Object* keyOfRows(const Array* rows)
{
    // No rows, an empty last row and a database null all end as nullptr, which selectedPrimaryKey
    // takes as "no key answered".
    auto* last = rows ? as<Array>(rows->lastObject()) : nullptr;
    return last && last->count() ? nilForNull(last->objectAtIndex(0)) : nullptr;
}

OVRelationship* roleRelationship(const OVEntity& entity)
{
    return entity.isRoleEntity() ? entity.findRelationshipNamed(*"role"_s).get() : nullptr;
}

// Scheduling and cancelling share this one selector, because a pending request is only found again
// by the same target, selector and argument.
const Selector& autoRollbackSelector()
{
    static const Selector selector("autoRollback");
    return selector;
}

} // namespace

// Registry state of objects.

bool OVDatabaseEditingContext::hasInsertedObjects() const { return !insertedObjects_->isEmpty(); }
bool OVDatabaseEditingContext::hasUpdatedObjects() const { return !updatedObjects_->isEmpty(); }
bool OVDatabaseEditingContext::hasDeletedObjects() const { return deletedObjects_->count() != 0; }

// Matches by object ID alone, so another instance with the same ID counts as updated too.
// isInsertedObject is stricter and compares the instance itself.
bool OVDatabaseEditingContext::isUpdatedObject(const OVObject& object) const
{
    auto* objectID = const_cast<OVObject&>(object).objectID();
    return objectID && updatedObjects_->objectForKey(*objectID);
}

bool OVDatabaseEditingContext::isInsertedObject(const OVObject& object) const
{
    auto* objectID = const_cast<OVObject&>(object).objectID();
    return objectID && insertedObjects_->objectForKey(*objectID) == &object;
}

bool OVDatabaseEditingContext::insertObject(OVObject& object) { return insertObject(object, false); }

bool OVDatabaseEditingContext::insertObject(OVObject& object, bool suppressAwakeFromInsertion)
{
    assertMainThread();
    if (object.editingContext() && object.editingContext() != this)
        throw Exception("*", String::format("%@ already inserted in %@. Trying to set %@", &object, object.editingContext(), this));
    // Comes before the insert-enabled check, so a deletion can be undone even while inserting is
    // disabled.
    if (object.editingContext() == this)
        return reinsertObject(object);
    if (!isInsertEnabled()) {
        SRErrorManager::errorCode(19, *"Entavo"_s);
        return false;
    }
    // Another object holds the key: saving both would lose one of them, so this one stays out and
    // the user learns why.
    if (auto* objectID = object.objectID(); objectID && (registeredObject(*objectID) || insertedObject(*objectID))) {
        SRLog("An object is already registered or inserted under %@: %@ is not inserted", objectID, &object);
        SRErrorManager::inputMessage(*String::format(SRErrorManager::messageForErrorCode(35, *"Entavo"_s)->utf8(),
            object.entity() ? object.entity()->name().get() : nullptr, object.primaryKey().get()));
        return false;
    }
    registerObjectUndo("deleteObjectWithUndoDic:", object);
    // The key must exist before the next step, since the inserted objects are filed under the
    // object ID. Without a key the object stays out of them.
    if (!generatePrimaryKeyForObject(object))
        return false;
    insertedObjects_->setObjectForKey(&object, *object.objectID());
    object.setValid();
    // The suppressed path only attaches the object to this context; the other one leaves attaching
    // to the object's own awakening.
    if (suppressAwakeFromInsertion)
        object.setEditingContext(this);
    else
        object.awakeFromInsertionInEditingContext(*this);
    setClassReferenceForObject(object);
    if (!suppressDirectUpdateActivity() && object.entity())
        notifyObserversAboutChangesForEntity(*object.entity());
    // The answer is read from the object: an awakening that leaves it without a context counts as
    // a failed insertion.
    return object.editingContext() != nullptr;
}

// An object of this context is never inserted a second time; inserting it again undoes its
// deletion.
bool OVDatabaseEditingContext::reinsertObject(OVObject& object)
{
    auto* objectID = object.objectID();
    // Read before the list is changed, because the branches below still need to know whether a
    // deletion was undone.
    const bool wasDeleted = isDeletedObject(object);
    if (wasDeleted)
        deletedObjects_->removeObject(&object);
    // A deleted unsaved object left the inserted objects without joining the deleted ones.
    const bool held = objectID && (registeredObject(*objectID) == &object || insertedObject(*objectID) == &object);
    // An unsaved object that neither registry holds goes back to the inserted ones, so that it
    // counts as new again. A saved object whose deletion is undone is compared with its snapshot
    // instead, as it may carry changes from before the deletion.
    if (objectID && object.isInsertedObject() && !held)
        insertedObjects_->setObjectForKey(&object, *objectID);
    else if (wasDeleted)
        markChangesSinceSnapshot(object);
    return true;
}

// Primary keys.

uint32_t OVDatabaseEditingContext::rootIdentifier(const OVEntity& entity) const
{
    // Counters and high-water marks are filed under the root entity, so all entities of one
    // hierarchy draw from a single sequence and cannot hand out the same key twice. An entity
    // without a root stands for itself.
    OVEntity* root = entity.rootEntity();
    return static_cast<uint32_t>(OVEntityManager::manager().identifierForEntity(root ? root : &entity));
}

// Keeps a key the object already has; otherwise draws one, first from the reserved keys (manual
// generation only), then through selectedPrimaryKey. Returns null when there is no entity, no
// channel or no key, and insertObject then gives up.
Ref<Object> OVDatabaseEditingContext::generatePrimaryKeyForObject(OVObject& object)
{
    OVEntity* entity = object.entity();
    if (auto own = object.primaryKey()) {
        object.setKeyChosenBeforeInsertion(true);
        // A key of its own keeps later keys of the hierarchy above it.
        if (auto* number = as<Number>(own.get()); number && entity) {
            // A first access creates the mark as 0. With a mark of 1000005, an own key of 1000020
            // lifts it to 1000020, so the next counted key is 1000021; an own key of 7 leaves it
            // alone. Keys that are not numbers do not take part.
            int64_t& mark = primaryKeyHighWaterMarks_[rootIdentifier(*entity)];
            mark = std::max<int64_t>(mark, number->longLongValue());
        }
        return own;
    }
    if (!entity)
        return nullptr;
    OVRelationship* role = roleRelationship(*entity);
    // Asking for a channel can fail, hence the second check before the channel is used.
    if (!currentChannel_)
        getOptimisticChannel();
    if (!currentChannel_)
        return nullptr;
    const bool manual = currentChannel_->needsManualPrimkeyGeneration();
    // A role entity draws its key from "TXObject" rather than from itself, because the object it
    // plays a role for may have to carry the same key.
    Ref<OVEntity> keyEntity = role ? model()->entityNamed(*"TXObject"_s) : Ref<OVEntity>(entity);
    Ref<Number> key = manual && keyEntity ? reservedPrimaryKey(*keyEntity) : nullptr;
    if (!key)
        key = selectedPrimaryKey(*entity, keyEntity.get(), manual);
    if (!key)
        return nullptr;
    object.setPrimaryKey(key.get());

    // Applies only where the role's foreign key is the primary key itself, so both objects must
    // share one value. The key is stored in the new role object before insertObject, so that the
    // nested insertion can keep it instead of drawing a second one.
    if (role && role->sourceAttribute() && role->sourceAttribute()->name()->isEqualToString(entity->primaryKeyAttributeName().get())) {
        OVEntity* destination = role->destinationEntity();
        if (auto roleObject = createObjectForEntity(destination)) {
            roleObject->takeStoredValueForKey(key.get(), *destination->primaryKeyAttributeName());
            insertObject(*roleObject);
            object.takeValueForKey(roleObject.get(), role->name().get());
        }
    }
    suppressAutoRollbackAtEndOfEventLoop_ = true;
    // Makes autoRollback commit instead of rolling back. Objects that brought their own key
    // returned earlier and do not cause this.
    setPrimaryKeyGenerated(true);
    return key;
}

// The key the database's key select answers (counted on in memory with manual keys), where the
// adaptor reserves none.
Ref<Number> OVDatabaseEditingContext::selectedPrimaryKey(const OVEntity& entity, OVEntity* keyEntity, bool manual)
{
    // With manual keys only the first request of a transaction asks the database. It seeds the
    // counter at the end of this method, and later requests count on from there until
    // transactionDidEnd clears it.
    if (manual && hasCurrentPrimaryKeyGeneratorForEntity(entity))
        return primaryKeyForEntity(entity);
    // Mode 3 is the highest that transactionDidEnd sets back to 0, so it lasts no longer than the
    // transaction. It must be set before the channel is selected.
    setAccessMode(3);
    selectChannel();
    auto select = keyEntity ? currentChannel_->selectStatementForPrimaryKey(*keyEntity) : nullptr;
    Ref<Object> answer;
    if (select) {
        // Scheduled before the statement runs, so the transaction is ended even if no rows come
        // back.
        initiateAutoRollback();
        executeDirectSQLExpression(*select);
        auto rows = currentChannel_->fetchRowsWithSQLExpression(*select);
        currentChannel_->finalizeFetch();
        if (!rows)
            SRLog("No row!??");
        answer = keyOfRows(rows.get());
    }
    auto* number = as<Number>(answer.get());
    // A missing statement, no rows and an answer that is not a number all end here, and the key is
    // counted in memory instead.
    if (!number) {
        SRLog("No next primary key could be generated for %@. Probably no rows in table so far. We use a standard start value of 1000000",
            entity.name());
        return primaryKeyForEntity(entity);
    }
    // The database does not know the keys of unsaved objects: never below the last one handed out.
    int64_t& mark = primaryKeyHighWaterMarks_[rootIdentifier(entity)];
    // If the database answers 500 while 502 was already handed out, the key is 503. If it answers
    // 600, the key is 600.
    auto key = Number::numberWithLongLong(std::max<int64_t>(number->longLongValue(), mark + 1));
    mark = key->longLongValue();
    // Seeds the counter with the key just given out: after 503 the next manual key is 504, without
    // a query.
    if (manual)
        setPrimaryKeyForEntity(key.get(), entity);
    return key;
}

// Not a plain getter: each call uses up a key. With a counter of 503 and a mark of 510 the result
// is 511, and both are moved to 511 so that neither path can repeat it.
Ref<Number> OVDatabaseEditingContext::primaryKeyForEntity(const OVEntity& entity)
{
    const uint32_t root = rootIdentifier(entity);
    auto counter = primaryKeyCounters_.find(root);
    int64_t next = counter != primaryKeyCounters_.end() ? counter->second + 1 : FirstCountedKey;
    int64_t& mark = primaryKeyHighWaterMarks_[root];
    next = std::max(next, mark + 1);
    primaryKeyCounters_[root] = next;
    mark = next;
    return Number::numberWithLongLong(next);
}

// The value is the last key used, not the next one. Anything that is not a number leaves the
// counter as it was.
void OVDatabaseEditingContext::setPrimaryKeyForEntity(Object* primaryKey, const OVEntity& entity)
{
    if (auto* number = as<Number>(primaryKey))
        primaryKeyCounters_[rootIdentifier(entity)] = number->longLongValue();
}

bool OVDatabaseEditingContext::hasCurrentPrimaryKeyGeneratorForEntity(const OVEntity& entity) const
{
    return primaryKeyCounters_.count(rootIdentifier(entity)) != 0;
}

// The high-water marks survive this on purpose of uniqueness: the next request may ask the
// database again, yet stays above the keys unsaved objects already hold.
void OVDatabaseEditingContext::removeAllPrimKeyCounters() { primaryKeyCounters_.clear(); }

void OVDatabaseEditingContext::fixPrimaryForEntity(OVEntity& entity)
{
    setAccessMode(3);
    selectChannel();
    if (!currentChannel_)
        return;
    if (auto fix = currentChannel_->fixStatementForPrimaryKeyCounter(entity))
        executeDirectSQLExpression(*fix);
}

// The notification is not read, so autoRollback can call this directly with null. Counters are
// valid for one transaction only, since other clients may draw keys once it is over.
void OVDatabaseEditingContext::transactionDidEnd(Notification*)
{
    removeAllPrimKeyCounters();
    dropKeyBlocksOfEndedTransaction();
    setPrimaryKeyGenerated(false);
    blobCacheDic_ = nullptr;
    setPopulatingChangesToRealObject(false);
    // Reads may go to the replica again; a pessimistic mode stays until it is left explicitly.
    if (accessMode() <= 3)
        setAccessMode(0);
}

// The automatic end of transactions: a read never keeps its transaction beyond the event that
// opened it.

void OVDatabaseEditingContext::initiateAutoRollback()
{
    // The flag allows one pending request at a time, so several reads of one event share it. An
    // event loop mode other than 0 schedules nothing.
    if (eventLoopMode_ != 0 || autoRollbackInitiated_)
        return;
    // A delay of 0 still waits for the next pass of the run loop, so the caller can finish its
    // fetch first.
    performSelector(*this, autoRollbackSelector(), nullptr, 0);
    autoRollbackInitiated_ = true;
}

void OVDatabaseEditingContext::cancelAutoRollback()
{
    if (!autoRollbackInitiated_)
        return;
    cancelPreviousPerformRequestsWithTarget(*this, autoRollbackSelector(), nullptr);
    autoRollbackInitiated_ = false;
}

void OVDatabaseEditingContext::autoRollback()
{
    // Cancelling the request or the notifications of the commit could drop the last reference;
    // this one keeps the members valid until the method returns.
    Ref<OVDatabaseEditingContext> keepAlive(this);
    // Needed even when the request itself led here: it clears the flag, without which
    // initiateAutoRollback would never schedule again.
    cancelAutoRollback();
    couldUseUnreliableReadChannel_ = false;
    if (!currentChannel_)
        return;
    if (primaryKeyGenerated()) {
        // Keys handed out must not be handed out again: the transaction that drew them commits.
        if (!currentChannel_->commitAndNotify(false))
            SRLog("The transaction that drew primary keys could not be committed");
        // Runs after a failed commit as well, so the counters and the key flag do not leak into
        // the next transaction.
        transactionDidEnd(nullptr);
        return;
    }
    currentChannel_->rollback();
}

// Discarding.

void OVDatabaseEditingContext::objectWillBeDiscarded(OVObject& object) { unregisterObject(object); }

// Objects of entities that are not meta entities leave the context. Those of meta entities stay
// but are invalidated, and their keys are gathered by table name if the caller passes a
// dictionary. Preloaded entities are left alone, and without the invalidate flag nothing happens.
void OVDatabaseEditingContext::collectGarbageAndInvalidate(bool invalidate, MutableDictionary* refetchDic)
{
    if (!invalidate)
        return;
    auto& manager = OVEntityManager::manager();
    // The identifiers are copied first, because releasing objects can unregister them and change
    // the registry during the loop.
    std::vector<int32_t> identifiers;
    for (const auto& [identifier, byKey] : registry_)
        identifiers.push_back(identifier);
    for (int32_t identifier : identifiers) {
        auto name = manager.entityNameForIdentifier(identifier);
        auto entity = name ? model()->entityNamed(*name) : nullptr;
        if (entity && isPreloadedEntity(*entity))
            continue;
        // Strong references in a separate list keep the objects alive, and the iteration valid,
        // while they unregister.
        std::vector<Ref<OVObject>> objects;
        for (const auto& [key, object] : registry_[identifier])
            objects.push_back(object);
        for (const auto& object : objects) {
            // Unsaved changes stay with their objects: the next save writes them.
            if (isUpdatedObject(*object) || isDeletedObject(*object))
                continue;
            if (!entity || !entity->isMetaEntity()) {
                object->releaseEditingContext();
                continue;
            }
            object->invalidate();
            OVEntity* table = entity->tableEntity();
            if (!refetchDic || !table || !object->primaryKey())
                continue;
            addToListUnderKey(*refetchDic, *table->name(), object->primaryKey().get());
        }
    }
}

void OVDatabaseEditingContext::discardAllFetchedObjectsAndRefetch(bool refetch)
{
    SRLog("discardAllFetchedObjectsAndRefetch %d", refetch ? 1 : 0);
    cancelAutoRollback();
    // The unsaved work goes first, so that its objects leave with the rest.
    for (const Ref<Dictionary> inserted = Dictionary::withEntries(insertedObjects_->entries()); const auto& [objectID, object] : *inserted)
        static_cast<OVObject*>(object.get())->releaseEditingContext();
    insertedObjects_ = MutableDictionary::dictionary();
    // Must be emptied before collectGarbageAndInvalidate, which spares updated and deleted
    // objects; here their changes are to be dropped too.
    updatedObjects_ = MutableDictionary::dictionary();
    deletedObjects_ = MutableArray::array();
    flattenedModifications_ = nullptr;
    objectsToBeDeletedBeforeSave_ = nullptr;
    objectsNotToBeDeletedBeforeSave_ = nullptr;
    forgetUnsavedBookkeeping();
    auto refetchDic = MutableDictionary::dictionary();
    collectGarbageAndInvalidate(true, refetchDic.get());
    forgetFetchIdentsAndValidatedMasters();
    forgetKeyValueLookups();
    // The caches above are cleared in either case; only the fetching is optional.
    if (!refetch || refetchDic->isEmpty())
        return;
    SRLog("Refetching objects of %d different rootEntities...", static_cast<int>(refetchDic->count()));
    for (const auto& [name, keys] : *refetchDic) {
        auto entity = model()->entityNamed(*static_cast<String*>(name.get()));
        auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
        if (!keyName)
            continue;
        // One fetch for each table, with all its gathered keys in a single IN condition. The
        // result is not used here.
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entity->name().get(),
            OVInQualifier::qualifierWithKey(*keyName, Ref<Array>(static_cast<Array*>(keys.get()))), nullptr);
        objectsWithFetchSpecification(*specification);
    }
}

void OVDatabaseEditingContext::clearKeyValueAccessCacheDictionary()
{
    // Without preloaded entities everything can go. Otherwise the lookups of known meta entities
    // are kept, except those of "TXObjectCounting", while names the model does not know are
    // forgotten.
    if (!preloadedEntities_) {
        forgetKeyValueLookups();
        return;
    }
    for (const Ref<Array> elementList = entityNamesOfKeyValueLookups(); const auto& element : *elementList) {
        auto* name = as<String>(element.get());
        auto entity = name ? model()->entityNamed(*name) : nullptr;
        if (name && (name->isEqualToASCII("TXObjectCounting") || !entity || !entity->isMetaEntity()))
            forgetKeyValueLookupsOfEntity(*name, false);
    }
}
