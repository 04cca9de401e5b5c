// Saving the database editing context: validation, the conflict check of updated objects against
// their rows, the statements of one transaction (DELETE, INSERT, UPDATE, COMMIT), the commit
// handling, and the rollback and refetch that end a transaction with or without the unsaved work.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVStoredRows.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRowPlan.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Attempts of one save against serialization conflicts, the first included.
constexpr int SaveAttemptsOnSerializationConflict = 3;

void postSavingNotification(OVEditingContext& context, const String& name, Dictionary* userInfo = nullptr)
{
    NotificationCenter::defaultCenter().postNotificationName(name, &context, userInfo);
}

} // namespace

const String& OVDatabaseEditingContext::conflictTolerantSession()
{
    static const Ref<String> session = "Sylmoro"_s;
    return *session;
}

void OVDatabaseEditingContext::saveChanges()
{
    assertMainThread();
    runPostponedDeletions();
    if (!hasChanges()) {
        commit();
        postSavingNotification(*this, OVEditingContextDidSaveChangesNotification);
        tellEditors(&OVEditingContextEditor::editingContextDidSave);
        setAccessMode(0);
        return;
    }
    TemporaryChange saving(saving_, true);
    setAccessMode(3);
    selectChannel();
    // Validation only reads: the write lock is taken with the conflict check, where the writing
    // transaction begins, so that numbers drawn on the context's own connection do not wait for it.
    letNextTransactionOnlyRead();
    postSavingNotification(*this, OVEditingContextWillSaveChangesNotification);
    tellEditors(&OVEditingContextEditor::editingContextWillSave);
    Ref<Array> saved;
    // Taken before the writes: the deleted objects leave the context with the commit.
    Ref<MutableArray> deletedObjectIDs;
    try {
        validateObjectsForSave(*objectsToSave());
        // Validation may have changed objects (editing mode): the check and the writes share one
        // writing transaction.
        setAccessMode(3);
        selectChannel();
        // A transaction that loses a serialization conflict to another client is gone: the save runs
        // it again, reading the rows and checking them for conflicts anew, so another client's
        // committed change is never written over; after the last attempt it gives up as a conflict.
        for (int attempt = 1;; ++attempt) {
            if (!suppressObjectRefetchInWillChange())
                checkForConflicts();
            try {
                TemporaryChange writing(writingSave_, true);
                // The modification records are written with the changes they stamp.
                stampModificationRecords();
                saved = objectsToSave();
                deletedObjectIDs = MutableArray::array();
                for (const auto& element : *deletedObjects_)
                    if (auto* objectID = static_cast<OVObject*>(element.get())->objectID())
                        deletedObjectIDs->addObject(objectID);
                innerSaveChanges();
                break;
            } catch (const Exception& exception) {
                SRLog("Ups (%d): %@", static_cast<int>(saved ? saved->count() : 0), &exception.reason());
                rollback();
                setAccessMode(0);
                const String& reason = exception.reason();
                if (isSerializationConflict(exception)) {
                    if (attempt < SaveAttemptsOnSerializationConflict) {
                        SRLog("Repeating the save the %d. time after a serialization conflict", attempt + 1);
                        setAccessMode(3);
                        selectChannel();
                        continue;
                    }
                    raiseConflict(*String::format("Session: %@ the save lost %d serialization conflicts with other clients: %@", sessionIdent().get(),
                        attempt, &reason));
                }
                if (!suppressSaveChangesExceptions())
                    throw;
                postSavingNotification(*this, OVEditingContextDidFailToSaveChangesNotification);
                return;
            }
        }
    } catch (...) {
        postSavingNotification(*this, OVEditingContextDidFailToSaveChangesNotification);
        throw;
    }
    Array::Elements objectIDs;
    objectIDs.reserve(saved->count());
    for (const auto& element : *saved)
        if (auto* objectID = static_cast<OVObject*>(element.get())->objectID())
            objectIDs.emplace_back(objectID);
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(Array::withElements(std::move(objectIDs)).get(), *"objectIDs"_s);
    userInfo->setObjectForKey(deletedObjectIDs.get(), *"deletedObjectIDs"_s);
    postSavingNotification(*this, OVEditingContextDidSaveChangesNotification, userInfo.get());
    tellEditors(&OVEditingContextEditor::editingContextDidSave);
    for (const auto& element : *saved)
        static_cast<OVObject*>(element.get())->increaseSavePointer();
    // The edits the locks guarded are saved; forms release theirs after their own saves.
    releaseObjectLocksOfIdentity(objectLockingIdentity());
}

Ref<Array> OVDatabaseEditingContext::objectsToSave()
{
    Array::Elements objects;
    objects.reserve(insertedObjects_->count() + updatedObjects_->count());
    for (const auto& [objectID, object] : *insertedObjects_)
        objects.push_back(object);
    if (updatedObjects_->isEmpty())
        return Array::withElements(std::move(objects));
    // A changed object the context no longer holds is not saved: the writes and the conflict check
    // skip it as well, and reading it anew could only find the row without the change.
    for (const auto& [key, keys] : *updatedObjects_) {
        OVObject* object = registeredObject(*static_cast<OVObjectID*>(key.get()));
        if (object && !isDeletedObject(*object))
            objects.emplace_back(object);
    }
    // An inserted object may be changed as well: each is listed once, where it first comes. Most
    // lists hold none twice, which sorting their addresses shows without a set.
    std::vector<const Object*> addresses(objects.size());
    std::transform(objects.begin(), objects.end(), addresses.begin(), [](const Ref<Object>& object) { return object.get(); });
    std::sort(addresses.begin(), addresses.end());
    if (std::adjacent_find(addresses.begin(), addresses.end()) != addresses.end()) {
        std::unordered_set<const Object*> listed;
        std::erase_if(objects, [&listed](const Ref<Object>& object) { return !listed.insert(object.get()).second; });
    }
    return Array::withElements(std::move(objects));
}

// Objects and rows are paired by primary key, so a row deleted meanwhile is a conflict as well.
// Only the columns the save writes are compared: two clients changing different columns of one
// row both succeed.
void OVDatabaseEditingContext::checkForConflicts()
{
    // Each identity with its object and the keys the save writes for it.
    struct Checked {
        Ref<OVObjectID> objectID;
        OVObject* object;
        Set* keys;
    };
    std::vector<Checked> checked;
    for (const auto& [key, keys] : *updatedObjects_) {
        auto* objectID = static_cast<OVObjectID*>(key.get());
        OVObject* object = registeredObject(*objectID);
        if (object && !isInsertedObject(*object) && !isDeletedObject(*object))
            checked.push_back({Ref<OVObjectID>(objectID), object, as<Set>(keys.get())});
    }
    std::sort(checked.begin(), checked.end(), [](const auto& left, const auto& right) { return left.objectID->compare(*right.objectID) == ComparisonResult::Ascending; });
    OVStoredRows rows;
    std::vector<OVStoredKeyColumn> columns;
    for (size_t first = 0; first < checked.size();) {
        size_t end = first;
        auto group = MutableArray::array();
        while (end < checked.size() && checked[end].objectID->identifier() == checked[first].objectID->identifier())
            group->addObject(checked[end++].objectID.get());
        const size_t groupStart = first;
        first = end;
        auto entity = model()->entityNamed(*static_cast<OVObjectID*>(group->lastObject())->entityNameWithEditingContext(this));
        auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
        if (!keyName || !readStoredRows(*group, *entity, *keyName, rows))
            throw SQLException("The rows of the changed objects could not be read; nothing was saved.");
        columns.clear();
        for (size_t index = groupStart; index < end; ++index) {
            auto* objectID = checked[index].objectID.get();
            OVObject* object = checked[index].object;
            Ref<String> failure;
            auto found = rows.rowOfKey.find(objectID->primaryKey());
            if (found == rows.rowOfKey.end()) {
                failure = String::format("Session: %@ Object: %@ no longer exists in the database", sessionIdent().get(), object);
            } else {
                // Most rows still hold what the objects read: that is settled column by column;
                // a difference is then described from the whole snapshot.
                if (rowHoldsSnapshotOfWrittenKeys(rows, found->second, *object, checked[index].keys, *entity, *keyName, columns))
                    continue;
                auto values = snapshotValuesOfRow(rows, found->second, *entity, *keyName);
                if (!object->causesLockingFailureWithMessage(&failure, writtenColumns(*values, *objectID).get()))
                    continue;
            }
            if (sessionIdent() && sessionIdent()->isEqualToString(&conflictTolerantSession())) {
                SRLog("Conflict ignored for this session: %@", failure);
                continue;
            }
            raiseConflict(*failure);
        }
    }
}

bool OVDatabaseEditingContext::rowHoldsSnapshotOfWrittenKeys(const OVStoredRows& rows, size_t row, const OVObject& object, const Set* keys,
    const OVEntity& entity, const String& keyName, std::vector<OVStoredKeyColumn>& columns)
{
    if (!keys)
        return true;
    for (const auto& element : *keys) {
        const auto& key = *static_cast<String*>(element.get());
        auto column = std::find_if(columns.begin(), columns.end(), [&key](const OVStoredKeyColumn& known) {
            return known.key.get() == &key || known.key->isEqualToString(&key);
        });
        if (column == columns.end()) {
            // The value snapshotValuesOfRow gives the key, without the dictionary.
            OVStoredKeyColumn& added = columns.emplace_back();
            added.key = Ref<String>(const_cast<String*>(&key));
            const Key* interned = Key::existing(key);
            added.name = interned ? interned : &key;
            added.attribute = rows.attributes.size();
            if (auto attribute = entity.attributeNamed(key); attribute && attribute->isSnapshotType()) {
                added.attribute = rows.attributeNamed(key);
                added.nullWhenLacking = true;
            } else if (key.isEqualToString(&keyName)) {
                added.attribute = rows.attributeNamed(keyName);
            }
            column = columns.end() - 1;
        }
        if (!object.snapshotHoldsStoredValue(*column->name, column->storedValue(rows, row)))
            return false;
    }
    return true;
}

void OVDatabaseEditingContext::raiseConflict(const String& failure)
{
    auto reason = String::withFormat(SRErrorManager::messageForErrorCode(21, *"Entavo"_s)->utf8(), {FormatArgument(&failure)});
    SRLog("%@", reason);
    refetch();
    throw SQLException(reason);
}

Ref<Dictionary> OVDatabaseEditingContext::writtenColumns(const Dictionary& row, const OVObjectID& objectID) const
{
    auto columns = MutableDictionary::dictionary();
    if (auto* keys = as<Set>(updatedObjects_->objectForKey(objectID)))
        for (const Ref<Array> written = keys->allObjects(); const auto& key : *written)
            if (Object* value = row.objectForKey(*static_cast<String*>(key.get())))
                columns->setObjectForKey(value, *static_cast<String*>(key.get()));
    return columns;
}

Ref<Array> OVDatabaseEditingContext::valueDicsForObjectIDs(const Array& objectIDs)
{
    auto* last = as<OVObjectID>(objectIDs.lastObject());
    auto entity = last ? model()->entityNamed(*last->entityNameWithEditingContext(this)) : nullptr;
    auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
    OVStoredRows rows;
    if (!keyName || !readStoredRows(objectIDs, *entity, *keyName, rows))
        return nullptr;
    auto answer = MutableArray::array();
    for (size_t row = 0; row < rows.decoded.count(); ++row)
        answer->addObject(snapshotValuesOfRow(rows, row, *entity, *keyName).get());
    return answer;
}

bool OVDatabaseEditingContext::readStoredRows(const Array& objectIDs, OVEntity& entity, const String& keyName, OVStoredRows& rows)
{
    rows.decoded.values.clear();
    rows.rowOfKey.clear();
    auto keys = MutableArray::array();
    for (const auto& element : objectIDs)
        keys->addObject(Number::numberWithLongLong(static_cast<OVObjectID*>(element.get())->primaryKey()).get());
    selectChannel();
    Ref<OVDatabaseChannel> channel = currentChannel_;
    if (!channel)
        return false;
    Ref<String> message;
    auto select = channel->selectStatementForKeys(entity, keyName, keys);
    if (!select)
        return false;
    ScopeGuard finalize([&channel] { channel->finalizeFetch(); });
    if (!channel->executeSQLExpression(*select, &message)) {
        SRLog("%@ errorMessage %@", select.get(), message);
        return false;
    }
    if (select->entityAttributesArray().empty())
        return true;
    const OVSelectListRecord& record = select->entityAttributesArray().back();
    rows.attributes = record.attributes;
    rows.location = record.location;
    const int32_t identifier = static_cast<OVObjectID*>(objectIDs.lastObject())->identifier();

    // A column that still holds the snapshot value of its row's object comes back as that value,
    // not decoded: most rows of a save are unchanged.
    std::vector<OVRowPlan> plans;
    const OVObject* heldObject = nullptr;
    const OVRowPlan* heldPlan = nullptr;
    OVHeldValuesOf held(
        [&](const Object* key) {
            auto* number = as<const Number>(key);
            heldObject = number ? registeredObject(identifier, number->unsignedIntValue()) : nullptr;
            if (!heldObject)
                return false;
            auto plan = std::find_if(plans.begin(), plans.end(), [&](const OVRowPlan& candidate) { return candidate.entity == heldObject->entity(); });
            heldPlan = plan != plans.end() ? &*plan : &plans.emplace_back(OVObject::rowPlan(heldObject->entity(), record.attributes));
            return true;
        },
        [&](size_t column) { return heldObject->snapshotValueOfPlannedColumn(*heldPlan, column); });
    rows.decoded.held = &held;
    if (!channel->fetchDecodedRows(record, rows.decoded)) {
        // The channel hands rows as stored: each record value is imported once, as a fetch does.
        const Ref<Array> stored = channel->fetchRowsWithSQLExpression(*select);
        rows.decoded.columns = 0;
        const Ref<Array> storedRows = stored ? stored : Array::array();
        for (const auto& element : *storedRows)
            rows.decoded.columns = std::max(rows.decoded.columns, static_cast<Array*>(element.get())->count());
        for (const auto& element : *storedRows) {
            const auto& values = static_cast<Array*>(element.get())->elements();
            for (size_t column = 0; column < rows.decoded.columns; ++column) {
                Object* value = column < values.size() ? nilForNull(values[column].get()) : nullptr;
                OVAttribute* attribute = column >= record.location && column - record.location < record.attributes.size()
                    ? record.attributes[column - record.location].get() : nullptr;
                Ref<Object> imported = value && attribute ? importValue(value, *attribute, *channel) : Ref<Object>(value);
                rows.decoded.values.push_back(imported ? imported : Ref<Object>(Null::null()));
            }
        }
    }
    rows.decoded.held = nullptr;
    rows.rowOfKey.reserve(rows.decoded.count());
    for (size_t row = 0; row < rows.decoded.count(); ++row)
        if (auto* number = as<Number>(rows.value(row, keyName)))
            rows.rowOfKey[static_cast<uint32_t>(number->longLongValue())] = row;
    return true;
}

Ref<Dictionary> OVDatabaseEditingContext::snapshotValuesOfRow(const OVStoredRows& rows, size_t row, const OVEntity& entity, const String& keyName)
{
    auto values = MutableDictionary::dictionary();
    if (Object* key = rows.value(row, keyName))
        values->setObjectForKey(key, keyName);
    for (const auto& attribute : entity.attributes()) {
        if (!attribute->isSnapshotType())
            continue;
        // NULL stays in as the null value, so a column another client cleared is compared too.
        Object* value = rows.value(row, *attribute->name());
        values->setObjectForKey(value ? value : Null::null(), *attribute->name());
    }
    return values;
}

Ref<Dictionary> OVDatabaseEditingContext::valueDicForKeys(const Array& keys, OVObject& object)
{
    auto* objectID = object.objectID();
    if (!objectID)
        return nullptr;
    auto rows = valueDicsForObjectIDs(*Array::withElements({Ref<Object>(objectID)}));
    if (!rows)
        return nullptr;
    auto values = MutableDictionary::dictionary();
    if (auto* row = as<Dictionary>(rows->lastObject()))
        for (const auto& element : keys)
            if (auto* key = as<String>(element.get()); key && row->objectForKey(*key))
                values->setObjectForKey(row->objectForKey(*key), *key);
    return values;
}

void OVDatabaseEditingContext::stampModificationRecords()
{
    auto recordEntity = model()->entityNamed(*"TXObjectModification"_s);
    if (!recordEntity)
        return;
    const Ref<Array> objects = objectsToSave();
    Ref<OVObject> user = currentUser();
    for (const auto& element : *objects) {
        auto* object = static_cast<OVObject*>(element.get());
        if (!object->entity() || !object->entity()->findRelationshipNamed(*"objectModifications"_s))
            continue;
        Ref<OVObject> record;
        if (auto* records = as<Array>(nilForNull(object->valueForKey("objectModifications"_key).get())))
            for (const auto& candidate : *records)
                if (::isEqual(nilForNull(candidate->valueForKey("modifier"_key).get()), user.get()))
                    record = static_cast<OVObject*>(candidate.get());
        if (!record) {
            record = createObjectForEntity(recordEntity.get());
            if (!record || !insertObject(*record))
                throw Exception("SQLException", "A modification record could not be created.");
            object->addObjectToBothSidesOfRelationshipWithKey(record.get(), *"objectModifications"_s);
            record->takeValueForKey(user.get(), &"modifier"_key);
        }
        record->takeValueForKey(Date::date().get(), &"modification"_key);
    }
}

void OVDatabaseEditingContext::writeDeletions()
{
    OVDatabaseChannel* channel = databaseChannel();
    for (const Ref<Array> deleted = Array::withElements(deletedObjects_->elements()); const auto& element : *deleted) {
        auto* object = static_cast<OVObject*>(element.get());
        OVEntity* entity = object->entity();
        if (!entity)
            continue;
        object->objectWillBeDeleted();
        OVEntity* root = entity->rootEntity() ? entity->rootEntity() : entity;
        executeStatements(*channel->deleteStatementsWithQualifier(qualifierForObject(*root, object).get(), entity));
    }
}

void OVDatabaseEditingContext::innerSaveChanges()
{
    setAccessMode(3);
    selectChannel();
    if (!databaseChannel())
        throw SQLException("No database channel to save to.");
    writeDeletions();
    redrawTakenPrimaryKeys();
    Ref<OVSQLExpression> held;
    writeInsertions(held);
    writeUpdates(held);
    if (held)
        executeDirectSQLExpression(*held);
    executeDirectSQL("COMMIT;"_s.get());
    didCommitSave();
}

void OVDatabaseEditingContext::didCommitSave()
{
    // Nothing raises the direct-update suppression across a save.
    assert(!suppressDirectUpdateActivity());
    // Only the change broadcast takes the lists of this save; they go to it as they stand, and the
    // context starts new ones.
    const bool handsOver = udpBroadcastingEnabled();
    const Ref<MutableArray> inserted = handsOver ? MutableArray::array() : nullptr;
    // The registry grows once per class, not object by object.
    std::unordered_map<int32_t, size_t> insertedPerClass;
    for (const auto& [objectID, object] : *insertedObjects_)
        ++insertedPerClass[static_cast<OVObjectID*>(objectID.get())->identifier()];
    // Geometrically, so that a context saving many inserts one save after the other does not
    // rehash its whole registry at each save.
    for (const auto& [identifier, count] : insertedPerClass) {
        auto& byKey = registry_[identifier];
        if (const size_t needed = byKey.size() + count; needed > byKey.bucket_count() * byKey.max_load_factor())
            byKey.reserve(std::max(needed, 2 * byKey.size()));
    }
    std::vector<Ref<OVObject>> committed = std::exchange(objectsChangedInTransaction_, {});
    committed.reserve(committed.size() + insertedObjects_->count());
    for (const auto& [objectID, object] : *insertedObjects_) {
        if (inserted)
            inserted->addObject(object.get());
        setObjectForObjectID(static_cast<OVObject*>(object.get()), *static_cast<OVObjectID*>(objectID.get()));
        committed.emplace_back(static_cast<OVObject*>(object.get()));
    }
    const Ref<Dictionary> updatedKeys = std::exchange(updatedObjects_, MutableDictionary::dictionary());
    const Ref<Dictionary> validatedKeys = handsOver ? Dictionary::withEntries(validatedObjects()->entries()) : nullptr;
    insertedObjects_ = MutableDictionary::dictionary();
    validatedObjects()->removeAllObjects();
    flattenedModifications_ = nullptr;
    const Ref<Array> deleted = Array::withElements(deletedObjects_->elements());
    deletedObjects_ = MutableArray::array();
    removeObjectsFromFetchIdentsAndValidatedMasters(*deleted);
    for (const auto& element : *deleted) {
        auto* object = static_cast<OVObject*>(element.get());
        unregisterObject(*object);
        object->releaseEditingContext();
    }
    suppressAutoRollbackAtEndOfEventLoop_ = !shouldReallowAutorollback();
    isEditing_ = false;
    clearKeyValueAccessCacheDictionary();
    // Ending the transaction only resets the bookkeeping of the objects that changed in it and are
    // still this context's (the deleted ones left it).
    for (const auto& object : committed)
        if (object->editingContext() == this)
            object->transactionDidCommitOrFail();
    setAccessMode(0);
    if (handsOver)
        handOverSavedChanges(*inserted, *updatedKeys, *validatedKeys, *deleted);
}

void OVDatabaseEditingContext::commit()
{
    if (!currentChannel_ || !currentChannel_->hasTransaction())
        return;
    cancelAutoRollback();
    if (!currentChannel_->commitAndNotify(false))
        SRLog("The transaction of %@ could not be committed", databaseIdentifierString());
    transactionDidEnd(nullptr);
}

void OVDatabaseEditingContext::rollback()
{
    if (!currentChannel_ || !currentChannel_->hasTransaction())
        return;
    try {
        executeDirectSQL("ROLLBACK;"_s.get());
    } catch (const Exception& exception) {
        SRLog("Rollback of %@ failed: %@", databaseIdentifierString(), &exception.reason());
    }
}

namespace {

// The objects the object reaches through its fired relationships read the relationships back to
// it again when asked.
void invalidateInverseRelationshipsOfPartners(OVObject& object)
{
    OVEntity* entity = object.entity();
    if (!entity)
        return;
    for (const auto& relationship : entity->relationships()) {
        const Ref<String> name = relationship->name();
        if (!name || !object.isRelationshipFired(*name))
            continue;
        const auto inverses = relationship->inverseRelationships();
        const Ref<Object> value = object.valueForKey(*name);
        if (!value)
            continue;
        const Ref<Array> members = as<Array>(value.get()) ? Ref<Array>(as<Array>(value.get())) : Array::withObjects({value});
        for (const auto& member : *members) {
            auto* partner = as<OVObject>(member.get());
            if (!partner)
                continue;
            for (const auto& inverse : inverses)
                if (const Ref<String> inverseName = inverse->name())
                    partner->invalidateRelationForKey(*inverseName);
        }
    }
}

} // namespace

// Inserted objects leave; the lists of unsaved work start empty.
void OVDatabaseEditingContext::forgetUnsavedWork()
{
    for (const Ref<Dictionary> inserted = Dictionary::withEntries(insertedObjects_->entries()); const auto& [objectID, object] : *inserted)
        static_cast<OVObject*>(object.get())->releaseEditingContext();
    insertedObjects_ = MutableDictionary::dictionary();
    updatedObjects_ = MutableDictionary::dictionary();
    flattenedModifications_ = nullptr;
    deletedObjects_ = MutableArray::array();
    objectsToBeDeletedBeforeSave_ = nullptr;
    objectsNotToBeDeletedBeforeSave_ = nullptr;
    forgetUnsavedBookkeeping();
}

void OVDatabaseEditingContext::discardUnsavedChanges()
{
    cancelAutoRollback();
    rollback();
    auto leaving = MutableArray::array();
    for (const auto& [objectID, object] : *updatedObjects_)
        if (auto* registered = registeredObject(*static_cast<OVObjectID*>(objectID.get())))
            leaving->addObject(registered);
    for (const auto& object : *deletedObjects_)
        leaving->addObject(object.get());
    const Ref<Array> inserted = insertedObjects_->allValues();
    for (const auto& element : *inserted)
        invalidateInverseRelationshipsOfPartners(*static_cast<OVObject*>(element.get()));
    for (const auto& element : *leaving)
        invalidateInverseRelationshipsOfPartners(*static_cast<OVObject*>(element.get()));
    forgetUnsavedWork();
    for (const auto& element : *leaving) {
        auto* object = static_cast<OVObject*>(element.get());
        object->invalidate();
        object->transactionDidCommitOrFail();
    }
    clearKeyValueAccessCacheDictionary();
    isEditing_ = false;
    suppressAutoRollbackAtEndOfEventLoop_ = !shouldReallowAutorollback();
    setAccessMode(0);
}

void OVDatabaseEditingContext::refetch()
{
    postSavingNotification(*this, OVEditingContextWillRefetchNotification);
    cancelAutoRollback();
    rollback();
    postSavingNotification(*this, OVEditingContextIsRollingBackNotification);
    tellEditors(&OVEditingContextEditor::insertedObjectsAreBeingRemovedFromEditingContext, *insertedObjects_->allValues());
    forgetUnsavedWork();
    blobCacheDic_ = nullptr;
    // Registered objects read their rows again when next asked; meta objects held in memory stay.
    for (const Ref<Array> registered = allObjects(); const auto& element : *registered) {
        auto* object = static_cast<OVObject*>(element.get());
        if (object->entity() && isPreloadedEntity(*object->entity()))
            continue;
        object->invalidate();
        object->transactionDidCommitOrFail();
    }
    clearKeyValueAccessCacheDictionary();
    postSavingNotification(*this, OVEditingContextDidRefetchNotification);
    isEditing_ = false;
    suppressAutoRollbackAtEndOfEventLoop_ = false;
    setAccessMode(0);
    postSavingNotification(*this, OVInvalidatedAllObjectsInStoreNotification);
}
