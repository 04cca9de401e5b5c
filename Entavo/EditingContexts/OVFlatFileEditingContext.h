#pragma once

#include "Entavo/EditingContexts/OVEditingContext.h"

// An editing context that keeps every object of its model in memory and stores them in one
// object file, rewritten whole (atomically) on every save. There is no query language, no
// transaction and no other client: fetches filter the objects in memory and primary keys are
// counted per table. Without a path it works in memory only and saving writes nothing.
//
// The object file is one serialized dictionary: table name → array of the value dictionaries of
// its objects, each with "entityName" naming the object's own entity.
//
// Owns its tables, lists and the objects in them. Related objects hold each other through their
// relationships: shutdown, discardFetchedObjects and the context's end let them go. Deleted objects stay in their table and in the
// deleted list until the next save. Main thread only.
//
// Files: OVFlatFileEditingContext.cpp (registry, inserting, fetching, changes),
// OVFlatFileEditingContextDeletion.cpp, OVFlatFileEditingContextStorage.cpp (reading, writing,
// saving, refetching, discarding, shutdown).
class OVFlatFileEditingContext : public OVEditingContext {
    OBJECT_CLASS(OVFlatFileEditingContext)
public:
    OVFlatFileEditingContext();
    ~OVFlatFileEditingContext() override;

    // initWithModel:path: — NO for a nil model and for an object file that cannot be read (it is
    // left as it is); with a path the file is read at once.
    bool initWithModel(OVModel* model, const String* path) override;
    const Ref<String>& path() const noexcept { return path_; }

    // Replaces the tables with the file's objects and drops the inserted and updated lists. A
    // missing or empty file is an empty store; a file that holds no object dictionary raises
    // SRArchiveException and changes nothing.
    void readFromFile();
    // Writes the saved tables; YES when written or without path. A failure is reported (message 6
    // of "Entavo" with the path) and answers NO.
    bool writeToFile();

    void saveChanges() override;
    // Reads the file again: every unsaved insertion, change and deletion is dropped.
    void refetch() override;
    void discardFetchedObjects() override;
    void shutdown() override;

    bool insertObject(OVObject& object) override;
    bool deleteObjectForce(OVObject& object, bool force) override;
    void recordDeletion(OVObject& object) override;
    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification,
        bool includeInsertion, int fetchMode) override;
    Ref<OVObject> objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode) override;
    // Inserted objects are always included, deleted ones always excluded.
    Ref<OVObject> objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName,
        bool includeInsertedObjects, bool excludeDeletedObjects, int fetchMode) override;
    Ref<Object> generatePrimaryKeyForObject(OVObject& object) override;
    // The objects the identity's object reached stop holding it (with nullifyReferences); an
    // inserted object leaves unsaved, a saved one stays filed for the next write.
    void removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences) override;
    void objectDidChange(OVObject& object, const String* property) override;
    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override;

    bool isInsertEnabled() const override { return true; }
    bool isDeleteEnabled() const override { return true; }
    bool hasInsertedObjects() const override;
    bool hasUpdatedObjects() const override;
    bool hasDeletedObjects() const override;
    bool isUpdatedObject(const OVObject& object) const override;
    bool isInsertedObject(const OVObject& object) const override;

private:
    // The saved objects of the table under the key, nil when there is none.
    OVObject* tableObject(const String& tableName, Object* primaryKey) const;
    // The saved objects of the entity and its sub-entities (and, when asked, the inserted ones)
    // that the qualifier accepts, without the deleted ones.
    Ref<Array> objectsOfEntity(const OVEntity& entity, OVQualifier* qualifier, bool includeInsertion);
    // The tables as the next save leaves them: the inserted objects filed, the deleted ones gone.
    Ref<MutableDictionary> projectedTables() const;
    bool writeTables(const Dictionary& tables);
    void releaseObjects();

    Ref<String> path_;
    // Table name → the last primary key handed out or read.
    Ref<MutableDictionary> primKeyDic_;
    // Table name → (primary key → saved object).
    Ref<MutableDictionary> objectDic_;
    // Object id → object inserted since the last save.
    Ref<MutableDictionary> insertedObjects_;
    Ref<MutableSet> updatedObjects_;
};
