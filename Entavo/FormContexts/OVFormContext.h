#pragma once

#include "Entavo/EditingContexts/OVEditingContext.h"

#include <memory>

class OVApplicationContext;
class OVDatabaseChannel;
class OVObjectProxy;

// The editing context of one open form: a child of the application context that never reaches
// the database itself. Fetches, counts, user and class lookups and primary keys go to the
// application context; what the form shows are stand-ins (OVObjectProxy) of the application
// context's objects, made when the form first reaches an object. Edits stay in the stand-ins,
// so other forms and the application context keep seeing the saved values, until the form saves:
// then the stand-ins are validated and checked against the real objects (another form may have
// saved the same property meanwhile), their changes are written into the real objects and the
// application context saves. A save the application context refuses restores the real objects
// and keeps the form's edits for another try.
//
// The creator owns the form context and shuts it down. It holds its application context, its
// stand-ins and the pending changes. Main thread only.
//
// Files: OVFormContext.cpp (creation, hand-overs, lookups, fetching), OVFormContextChanges.cpp
// (inserting, recording changes), OVFormContextSaving.cpp (saving, refetching, the application
// context's notifications, other clients' rows), OVFormContextDeletion.cpp (deleting).
class OVFormContext : public OVEditingContext {
    OBJECT_CLASS(OVFormContext)
public:
    OVFormContext();
    ~OVFormContext() override;

    // initWithApplicationContext: NO for a nil parent.
    bool initWithApplicationContext(OVApplicationContext* applicationContext);
    static Ref<OVFormContext> formContextWithApplicationContext(OVApplicationContext& applicationContext);
    OVApplicationContext* applicationContext() const noexcept { return applicationContext_.get(); }
    void shutdown() override;
    bool hasBeenShutdown() const override;
    bool isFormContext() const override { return true; }

    // Handed to the application context unchanged.
    int32_t accessMode() const override;
    void setAccessMode(int32_t mode) override;
    void setRequestingUser(OVObject* user) override;
    void setActingUser(OVObject* user) override;
    void selectChannel() override;
    void setCouldUseUnreliableReadChannel(bool flag) override;
    Ref<Dictionary> invalidationListDic() override;
    Ref<Array> invalidationListDicEntryForOperandClass(TXClassDescription& operandClass, TXPropertyDescription& operandProperty) override;
    bool isPreloadedEntity(const OVEntity& entity) const override;
    Ref<OVObject> loadedApplication() override;
    Ref<OVObject> userNamed(const String& name) override;
    bool userNamedHasPassword(const String& name, const String* password) override;
    TXClassDescription* classNamed(const String& name, const String* module) override;
    Ref<String> entityNameForPropertyIdentification(const String& identification) const override;
    Ref<String> entityNameForClassIdentification(const String& identification) const override;
    Ref<String> entityNameForClassId(const Number& classId) const override;
    Ref<String> currentUserName() override;
    Ref<Object> maxForKey(const String& key, OVEntity& entity, OVQualifier* qualifier) override;
    Ref<Number> numberOfObjectsForEntity(OVEntity& entity, OVQualifier* qualifier) override;
    bool hasTransaction() const override;
    Ref<Array> currentUDPTickets() const override;
    // Object locks go through the application context's lock connection under this form's own
    // identity; the form holds them until it saves or shuts down.
    bool takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName) override;
    void releaseObjectLock(OVObject& object, OVEntity& lockEntity) override;
    std::shared_ptr<TXDocumentNumberSource> documentNumberSource() override;
    OVDatabaseChannel* databaseChannel();
    void getOptimisticChannel();

    // Lookups and fetches; every answer is a stand-in, except the meta objects all forms share
    // ("TXProperty", "TXGroup", "_User_") looked up by primary key.
    Ref<OVObject> currentUser() override;
    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool includeInsertion, int fetchMode) override;
    Ref<Array> objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification) override;
    Ref<OVObject> objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode) override;
    Ref<OVObject> objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName, bool includeInsertedObjects,
        bool excludeDeletedObjects, int fetchMode) override;
    Ref<Array> loadedObjectsOfEntity(OVEntity& entity) override;
    // The registered stand-in of an application-context object, made and registered on first
    // use; nil for nil.
    Ref<OVObjectProxy> proxyForFetchedObject(OVObject* object);
    Ref<Array> allProxies() const;
    // Registered or inserted, and not deleted.
    bool isValidObject(OVObject& object) const;
    void setObjectForObjectID(OVObject* object, const OVObjectID& objectID) override;
    // Fills a stand-in's relationship with the stand-ins of the real object's destinations.
    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override;
    // A stand-in has nothing to load: its empty slots read the real object.
    void validateAttributesOfObject(OVObject& object, bool snapshotMode = false) override;
    bool upgradeObject(OVObject& object, OVEntity& destEntity) override;

    // Creating and inserting (OVFormContextChanges.cpp). createObjectForEntity answers a stand-in
    // of a new real object that is not inserted anywhere yet.
    Ref<OVObject> createObjectForEntity(OVEntity* entity) override;
    bool insertObject(OVObject& object) override;
    // Raises: a form holds only stand-ins, made by createObjectForEntity or for the application
    // context's objects.
    [[noreturn]] static void refuseObjectOfAnotherContext(OVObject& object);
    Ref<Object> generatePrimaryKeyForObject(OVObject& object) override;

    // Recording changes.
    void objectWillChange(OVObject& object, const String* property) override;
    void objectDidChange(OVObject& object, const String* property) override;
    void markObjectAsUpdated(OVObject& object) override;
    void objectRevertChange(OVObject& object, const String& property) override;
    bool propertyHasBeenModifiedSinceLastSave(const String& key, OVObject& object) override;
    bool isUpdatedObject(const OVObject& object) const override;
    bool isInsertedObject(const OVObject& object) const override;
    bool hasInsertedObjects() const override;
    bool hasUpdatedObjects() const override;
    bool hasDeletedObjects() const override;
    void registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object) override;
    void addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override;
    void removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override;

    // Saving and resetting (OVFormContextSaving.cpp). A refused validation raises with every
    // pending change kept; a locking conflict drops the pending changes and raises SQLException;
    // a failed save of the application context is reported, restores the real objects and keeps
    // the pending changes. A save posts this form's own did-save notice with the identities of
    // the stand-ins it inserted and updated (the deleted ones are not listed), after the
    // application context's notice, which names the objects of the save too.
    void saveChanges() override;
    void refetch() override { refetch(true); }
    // With YES the application context refetches as a whole; with NO only this form's pending
    // changes are dropped (the flattened ones stay).
    void refetch(bool refetchApplicationContext);
    void collectGarbageAndInvalidate(bool invalidate) override;
    void removeObject(OVObject& object) override;

    // Observers of the application context.
    void editingContextDidSaveChanges(Notification* notification);
    void contextIsRollingBack(Notification* notification);
    void editingContextDidRefetch(Notification* notification);
    void invalidatedAllObjectsInStore(Notification* notification);

    // Rows of other clients, which the form imports from the tickets it hears itself (any
    // context's OVObjectsGotModifiedNotification): an object with pending changes in the form
    // keeps the form's values.
    void collectPrimKeys(const String& entityName, const Array& primaryKeys) override;
    bool updateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) override;
    bool validateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) override;
    // A created row: the stand-in of the application context's object when that holds it, else
    // a stand-in not yet established there (it holds the row), registered in the form; nil for an
    // object with pending changes in the form.
    Ref<OVObject> insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID* objectID) override;
    // The application context takes the row of a stand-in made from a created row, and the
    // stand-in stands for that object from now on.
    void establishInsertedObject(OVObject& object) override;

    // Deleting (OVFormContextDeletion.cpp). A deletion stays pending until the save; a stand-in
    // inserted in this form and never saved goes at once, its real object with it.
    bool deleteObjectForce(OVObject& object, bool force) override;
    void removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences) override;
    void objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) override;
    // Other clients' deletions arrive through the ticket phases; this observer only logs.
    void objectsGotDeletedExternally(Notification* notification);
    bool keepsLocalChangesOfObjectID(const OVObjectID& objectID) const override;
    Ref<OVObject> heldObjectForObjectID(const OVObjectID& objectID) const override;

protected:
    void recordDeletion(OVObject& object) override;

private:
    struct Registry;

    Ref<OVObjectProxy> registeredProxy(const OVObjectID& objectID) const;
    Ref<OVObjectProxy> insertedProxy(const OVObjectID& objectID) const;
    void forgetPendingChanges();
    Ref<Array> updatedProxiesFetched();
    Ref<Array> saveCandidates();
    void checkForLockingConflicts();
    void writeThrough(const Array& candidates);
    void restoreRealObjects(const Array& candidates);
    void clearAllSnapshots();
    void forgetProxiesOfDeletedObjects();
    bool isDeletedProxy(const OVObject& object) const { return isDeletedObject(object); }
    // A stand-in whose deletion is undone has its edits pending again.
    void restoreEditsOfDeletedProxy(OVObject& proxy);

    Ref<OVApplicationContext> applicationContext_;
    std::unique_ptr<Registry> registry_;
    // Object id → stand-in inserted since the last save.
    Ref<MutableDictionary> insertedProxies_;
    // Object id → set of the names of the properties changed since the last save.
    Ref<MutableDictionary> updatedProxies_;
    // The same for stand-ins deleted since the last save, so undoing a deletion keeps the edits.
    Ref<MutableDictionary> editsOfDeletedProxies_;
    // Owner's object id → relationship name → {"add": set, "remove": set}.
    Ref<MutableDictionary> flattenedModifications_;
};
