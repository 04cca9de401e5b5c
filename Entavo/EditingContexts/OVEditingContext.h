#pragma once

#include "Entavo/EditingContexts/OVEditingContextEditor.h"
#include "Entavo/Identities/OVIdentityContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Lock;
class Notification;
class Number;
class OVChangeTicketTraffic;
struct OVTicketFirstPhase;
struct OVTicketImportJob;
struct OVTicketKeysPhase;
struct OVTicketRowsPhase;
class OVAttribute;
class OVDatabaseChannel;
class OVEntity;
class OVFetchSpecification;
class OVModel;
class OVObject;
class OVObjectID;
class OVPropertyID;
class OVQualifier;
class OVRelationCarrier;
class OVRelationship;
class SRUndoManager;
class TXClassDescription;
class TXDocumentNumberSource;
class TXPropertyDescription;

// The unit of work of the object framework. Every enterprise object belongs to one editing
// context, which finds objects by identity, key and value, takes part in every change of every
// object (objectWillChange / objectDidChange), keeps the key-value lookup and fetch caches, knows
// the editors that show its objects and holds the process-wide switches.
//
// The base class stores nothing: its storage operations answer nil, NO or nothing, and the
// concrete contexts (database, form, flat file) override them. Main thread only.
class OVEditingContext : public Object, public OVIdentityContext {
    OBJECT_CLASS(OVEditingContext)
public:
    OVEditingContext();
    ~OVEditingContext() override;

    // The concrete context the model asks for: a flat-file context for adaptor name "FlatFile"
    // (nil without "path"), else a database context. nil while those are not linked in.
    static Ref<OVEditingContext> createEditingContextForModel(OVModel* model);
    // Called on the instance the factory creates: keeps the model (and, for a flat-file context,
    // the file path); NO drops the instance.
    virtual bool initWithModel(OVModel* model, const String* path);
    // Releases the editors, the deleted objects and the caches; subclasses release their own
    // state first and end here.
    virtual void shutdown();
    virtual bool hasBeenShutdown() const { return false; }
    bool contextWasShutDown() const noexcept { return contextWasShutDown_; }
    // YES for the context of one form over the application context (OVFormContext), whose objects
    // are stand-ins of the application context's objects.
    virtual bool isFormContext() const { return false; }

    // Accessors.
    OVModel* model() const override { return model_.get(); }
    void setModel(OVModel* model);
    SRUndoManager* undoManager() const noexcept { return undoManager_.get(); }
    void setUndoManager(SRUndoManager* undoManager);
    const Ref<String>& sessionIdent() const noexcept { return sessionIdent_; }
    void setSessionIdent(const String* ident);
    int32_t accesslevel() const noexcept { return accesslevel_; }
    void setAccesslevel(int32_t level) { accesslevel_ = level; }
    virtual int32_t accessMode() const { return accessMode_; }
    virtual void setAccessMode(int32_t mode) { accessMode_ = mode; }
    void setUDPImpoprtDisabled(bool flag) { updImpoprtDisabled_ = flag; }
    bool updImpoprtDisabled() const noexcept { return updImpoprtDisabled_; }
    void setPopulatingChangesToRealObject(bool flag) { populatingChangesToRealObject_ = flag; }
    bool populatingChangesToRealObject() const noexcept { return populatingChangesToRealObject_; }
    // Whether objects are being filled from a form context's objects; the form context answers.
    virtual bool populatingObjectsFromFormContext() const { return false; }
    bool isReadOnly() const { return accesslevel_ == 0; }
    virtual bool isUpdateEnabled() const { return accesslevel_ != 0; }
    virtual bool isInsertEnabled() const { return accesslevel_ != 0; }
    virtual bool isDeleteEnabled() const { return accesslevel_ == 2; }
    virtual Ref<String> databaseIdentifierString() const;
    // The identity of the store: the "identification" of its root "TXDatabase" row (the one
    // without name), remembered by its object id; nil while the store has none.
    Ref<String> uniqueDatabaseIdent();
    // The root "TXDatabase" row: the remembered one, else the last row without name; nil when the
    // store has none, which is asked once, until a root row is made (setRootDatabaseID).
    Ref<OVObject> rootDatabaseEntry();
    // Virtual, so that a context over another one can fall back on that one's model.
    virtual Ref<OVEntity> entityNamed(const String& name, bool extensiveSearch) const;
    // A new object of the entity, not inserted; nil for a nil entity.
    virtual Ref<OVObject> createObjectForEntity(OVEntity* entity);
    void setClassReferenceForObject(OVObject& object);
    // YES while rows of other clients are being applied on the main thread (a phase of a ticket
    // import runs): their changes are not checked again and not recorded as local work.
    bool isUDPing() const noexcept { return isUDPing_; }
    void setIsUDPing(bool flag) { isUDPing_ = flag; }

    // Registry (answered by the concrete contexts). Fetch mode 0: objects in the context only;
    // 1: the store may be read.
    Ref<OVObject> objectForObjectID(const OVObjectID& objectID);
    Ref<OVObject> objectForObjectIDFetch(const OVObjectID& objectID, bool fetch);
    virtual Ref<OVObject> objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode);
    // One object per id in order; nil when any id yields none.
    Ref<Array> objectsForObjectIDs(const Array& objectIDs, bool fetch = true);
    Ref<OVObject> objectWithPrimaryKey(Object* primaryKey, const String& entityName,
        bool includeInsertedObjects = true, bool excludeDeletedObjects = true, int fetchMode = 1);
    virtual Ref<OVObject> objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName,
        bool includeInsertedObjects, bool excludeDeletedObjects, int fetchMode);
    Ref<Array> objectsWithFetchSpecification(OVFetchSpecification& fetchSpecification,
        bool includeInsertion = true, int fetchMode = 1);
    virtual Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification,
        bool includeInsertion, int fetchMode);
    virtual Ref<Array> objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification);
    virtual bool insertObject(OVObject& object);
    virtual bool deleteObject(OVObject& object) { return deleteObjectForce(object, false); }
    virtual bool deleteObjectForce(OVObject& object, bool force);
    // From the last element to the first; NO at the first failure.
    bool deleteObjects(const Array& objects, bool force = false);
    // Undo steps (dictionaries {"object"}): inserting undoes a deletion, deleting an insertion.
    void insertObjectWithUndoDic(Dictionary& undoDic);
    void deleteObjectWithUndoDic(Dictionary& undoDic);
    // Registers one of them for the object with the undo manager, when the context has one.
    void registerObjectUndo(const char* undoSelector, OVObject& object);
    // A deleted object gets no link row: it leaves the pending additions of many-to-many
    // relationships ({owner ID: {key: {"add": set, "remove": set}}}), and undoing its deletion
    // puts it back into the same sets (undo dictionary {"object", "sets"}).
    void dropObjectFromPendingAdditions(Dictionary* flattenedModifications, OVObject& object);
    void restorePendingAdditionsWithUndoDic(Dictionary& undoDic);
    virtual void removeObject(OVObject& object);
    void removeObjects(const Array& objects);
    virtual void saveChanges();
    virtual void refetch();
    virtual void commit() { saveChanges(); }
    void save() { saveChanges(); }
    virtual void rollback() { refetch(); }
    virtual bool hasInsertedObjects() const { return false; }
    virtual bool hasUpdatedObjects() const { return false; }
    virtual bool hasDeletedObjects() const { return false; }
    bool hasChanges() const { return hasInsertedObjects() || hasUpdatedObjects() || hasDeletedObjects(); }
    virtual bool isContextEdited() const { return hasChanges(); }
    virtual bool isUpdatedObject(const OVObject& object) const;
    virtual bool isInsertedObject(const OVObject& object) const;
    // YES when every one of the objects is an inserted object of this context.
    bool isInsertedObjects(const Array& objects) const;
    virtual Ref<Object> generatePrimaryKeyForObject(OVObject& object);
    virtual void discardFetchedObjects() {}
    virtual void objectWillBeDiscarded(OVObject& object);
    // Fills an invalid relation carrier of the object.
    virtual void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key);
    // Loads the row of an invalid object.
    virtual void validateAttributesOfObject(OVObject& object, bool snapshotMode = false);

    // Deletion bookkeeping.
    void setDeleting(bool flag);
    bool isDeleting() const noexcept { return deleteCounter_ > 0; }
    virtual bool isObjectBeingDeleted(const OVObject& object) const;
    bool isEditing() const noexcept { return isEditing_; }
    // Editors: display groups and whatever else shows the context's objects. editorsForEntity
    // finds those whose displayed entity is the entity or one of its sub-entities.
    // An editor that is no Object is refused (logged). The context refers to its editors weakly:
    // their owners (windows, controllers) keep them, and one they drop leaves the list by dying.
    void addEditor(OVEditingContextEditor* editor);
    void removeEditor(OVEditingContextEditor* editor);
    Ref<Array> editorsForEntity(const OVEntity* entity) const;
    void registerObjectForPostponedRelationshipSetting(OVObject& object);
    // The primary keys to request from the replicator: written on the main thread, read by the
    // change-ticket thread, always under their lock.
    void registerRequiredPrimaryKey(Object* primaryKey);
    Ref<Array> requestPrimKeys() const;
    void setRequestPrimKeys(const Array& primaryKeys);
    void postponeDeletionOfObject(OVObject* object, const String* backRelKey);
    void setImportingXML(bool flag, int importKind);
    bool importingXML() const noexcept { return importingXMLCounter_ != 0; }
    // The entities whose rows the change-ticket service is importing.
    const Ref<Array>& entityNamesCurrentlyBeingImported() const noexcept { return entityNamesCurrentlyBeingImported_; }
    void setEntityNamesCurrentlyBeingImported(Ref<Array> names) { entityNamesCurrentlyBeingImported_ = std::move(names); }

    // Change participation: every object announces each change before and after it.
    virtual void objectWillChange(OVObject& object, const String* property);
    virtual void objectDidChange(OVObject& object, const String* property);
    virtual void objectRevertChange(OVObject& object, const String& property);
    virtual void markObjectAsUpdated(OVObject& object);
    virtual bool propertyHasBeenModifiedSinceLastSave(const String& key, OVObject& object);
    // Posts OVObjectsChangedInStoreNotification with entity and property names.
    void notifyObserversAboutChangesForEntity(const OVEntity& entity, const String* property = nullptr);
    void notifyObserversAboutSaveChanges(Array* objectIDs = nullptr);
    void notifyObserversAboutSave() { notifyObserversAboutSaveChanges(nullptr); }
    void invalidateAllObjects();
    virtual void collectGarbageAndInvalidate(bool invalidate);

    // Users and rights (OVEditingContextRights.cpp). The user kinds compare upper-case names with
    // "ROOT" and the further names of the settings "OVSuperUserNames", "OVPowerUserNames" and
    // "OVAdvancedUserNames".
    virtual Ref<OVObject> currentUser();
    virtual Ref<String> currentUserName();
    bool isSuperUser(const String& userName) const;
    bool isPowerUser(const String& userName) const;
    bool isAdvancedUser(const String& userName) const;
    // What the user row may do with the object: its owner, the super users, the privilege bits
    // of others and of the object's group, then the privilege rows decide.
    bool readAccessGranted(OVObject& object, OVObject* user);
    // False for an object of an entity outside the common base entity: its rights grant everyone
    // everything, as to every object of its entity.
    static bool mayBeProtected(const OVObject& object);
    bool updateAccessGranted(OVObject& object, OVObject* user) { return updateAccessGranted(object, user, true); }
    // deep: for events, also ask (one level) for the employees who count the user's employee
    // among their intimate employees.
    bool updateAccessGranted(OVObject& object, OVObject* user, bool deep);
    virtual bool deleteAccessGranted(OVObject& object, OVObject* user);

    // Deletion checks (OVEditingContextDeletion.cpp). Whether a deletion may start: the
    // context's access level (or the object is inserted here), then the object's own answer.
    bool shouldDeleteObject(OVObject& object);
    bool shouldDeleteObjects(const Array& objects);
    // The refusal text of deleting the object, or nil when it may go: rights and validation
    // (skipped with force), then every cascade and deny relationship, the whole cascade down.
    // Changes nothing.
    Ref<String> messageForDeletingObject(OVObject* object, bool force);
    // Whether a nullifying deletion takes the referenced object out of the owner's relationship.
    bool shallRemoveReferencedObject(OVObject& referenced, OVObject& owner, const String& key);
    // The text naming one relationship of one object while a deletion walks it: "<object>_<relationship>",
    // the in-memory identities of the object and of its entity's relationship of that name, in decimal.
    static Ref<String> deleteRelationshipMarker(OVObject& object, const String& relationshipName);
    bool hasDeleteRelationship(const String& marker) const;
    // Deletes the "TXSubmission" rows aimed at the object; the concrete contexts call it once
    // they have carried out its deletion.
    void deleteSubmissionsOfObject(OVObject& object);
    // YES while the ticket being imported is one of this context's own recent tickets: objects
    // then keep their values (created rows and deletions still apply).
    virtual bool ticketEqualUDPReflection() const;

    // Change tickets (OVEditingContextTickets.cpp, OVEditingContextTicketPhases.cpp). The ticket
    // thread (OVChangeTicketTraffic) starts with the first registration or import job, at most
    // once in the context's life, and stops at shutdown.
    void startHandleUDPTrafficInBackground();
    void stopHandleUDPTrafficInBackground();
    bool handleUDPTrafficInBackgroundThreadIsRunning() const;
    // The ticket thread; nil before it started.
    const OVChangeTicketTraffic* ticketTraffic() const { return ticketTraffic_.get(); }
    // Hands a change-registration dictionary to the ticket thread; the save does not wait.
    void queueChangeRegistration(Dictionary& registration);
    // This context's own tickets, at most the last five; a form context answers its application
    // context's, which registers the form's saves.
    void addCurrentUDPTicket(const String* ticket);
    virtual Ref<Array> currentUDPTickets() const;
    // Observer of OVObjectsGotModifiedNotification: queues an import job per ticket notification
    // (user info "ticket", "entityNames"), unless broadcasting is disabled for this context.
    void objectsGotModified(Notification* notification);
    void handleTickets();
    // Queues one import job. Entity names the model lacks are left out of the job (logged), so
    // its entity and key-name lists stay aligned.
    void importUDPDataForTicket(const String* ticket, const Array* entityNames);
    // Main thread, called by the ticket thread around each import job: the entity names shown by
    // this context's editors that the job touches, and the announcements (notifications with
    // the job's "ticket" and "entityNames"). beginTicketImport answers whether the ticket is one of
    // this context's own.
    bool beginTicketImport(const OVTicketImportJob& job);
    void endTicketImport(const OVTicketImportJob& job);
    // The phases that apply another client's save on the main thread, each for every entity of
    // the ticket (OVTicketPhases.h): the first and the key collection fill in each entity's
    // requested keys; the second ends with the objects whose relationships were postponed.
    void handleUDPFirstPhase(OVTicketFirstPhase& phase);
    void handleUDPSecondPhase(const OVTicketRowsPhase& phase);
    void collectPrimKeyPhase(OVTicketKeysPhase& phase);
    void handleUDPThirdPhase(const OVTicketRowsPhase& phase);
    // The keys of an entity's validated rows to request: the base only logs; a database context
    // keeps those it holds objects of (setRequestPrimKeys).
    virtual void collectPrimKeys(const String& entityName, const Array& primaryKeys);
    void handlePostponedRelationshipObjects();
    // Nothing in the base; a database context keeps the latest version.
    virtual void setTransactionVersion(Object* version) {}

    // Object locks. The identity under which this context's lock rows are stored: a random
    // 32-bit number drawn once per context, so no other context of any process is likely to
    // share it. A context with a store takes and releases locks in the lock entity's rows on a
    // connection of its own, so that a lock commits apart from the context's changes; the base
    // has no store, so its objects cannot be locked (logged, NO).
    int32_t objectLockingIdentity();
    // The document-number counters of the database the context's objects are stored in, so that
    // every object is numbered by its own database whatever else the process has open; nil where
    // the context has no database.
    virtual std::shared_ptr<TXDocumentNumberSource> documentNumberSource() { return nullptr; }
    virtual bool takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName);
    virtual void releaseObjectLock(OVObject& object, OVEntity& lockEntity) {}

    // Values read from the store: blob handles become data (the database context); the base
    // answers the value unchanged.
    virtual Ref<Object> importValue(Object* value, OVAttribute& attribute, OVObject& object);
    virtual Ref<Object> importValue(Object* value, OVAttribute& attribute, OVDatabaseChannel& channel);

    // Derived values: bookkeeping the objects call; the dependency walk belongs to the database
    // context, so the base answers nothing.
    void increaseInvalidationDepthCounter() { ++invalidationDepthCounter_; }
    void decreaseInvalidationDepthCounter() { --invalidationDepthCounter_; }
    bool currentlyInvalidating() const noexcept { return invalidationDepthCounter_ > 0; }
    // Records that an uncached derived property of the object was recomputed (not while applying
    // other clients' changes).
    virtual void registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object);
    // Object id → set of property names.
    void extendValidatedObjectsFromDic(const Dictionary& validated);
    const Ref<MutableDictionary>& validatedObjects() const noexcept { return validatedObjects_; }
    virtual void registerValidationOfProperty(const String& property, OVObject& object);
    // Invalidation dependencies of a property of an object (records with "object" and
    // "propertyId"); nil in the base.
    virtual Ref<Array> invalidationDependenciesForObject(OVObject& object, const String& property);
    virtual void invalidateDependenciesOfObject(OVObject& object, const String& property, bool nonCachedOnly);
    // Guards a dependency walk against cycles: NO when the same object and property are already
    // under it.
    bool registerInvalidationDepOperationForProperty(const String& property, OVObject& object);
    void deregisterInvalidationDepOperationForProperty(const String& property, OVObject& object);
    // Brings derived values up to date at the end of a change; nothing in the base.
    virtual void updateDerivedValuesAfterChange(OVObject& object, const String* property);

    // Lookups by key and value, cached per entity, key and value (misses included).
    Ref<OVObject> objectForEntityName(const String& entityName, const String& key, Object* value,
        bool fetch = true, bool caseSensitive = true);
    void setObject(OVObject* object, const String& entityName, const String* key, Object* value);
    void forgetKeyValueLookups() { keyValueAccessCache_ = nullptr; }
    // Forgets the lookups of one entity; with onlyMisses only those that found no object.
    void forgetKeyValueLookupsOfEntity(const String& entityName, bool onlyMisses);
    // Forgets the lookups that found the object.
    void forgetKeyValueLookupsOfObject(const OVObject& object);
    // The entity names the lookup cache holds entries of.
    Ref<Array> entityNamesOfKeyValueLookups() const;
    Ref<Array> objectsForEntityName(const String& entityName, const String* key, Object* value);
    // Rows of "TXState" by "key", created and inserted when missing.
    Ref<OVObject> stateObjectForKey(const String* key);
    Ref<Object> numValueOfStateObjectForKey(const String& key);
    void setNumValueOfStateObjectForKey(Object* value, const String& key);

    // Fetch-ident and validated-masters caches of the database context.
    void setObjectsForFetchIdent(const Array& objects, uint32_t fetchIdent, const OVEntity& entity);
    Ref<Array> objectsForFetchIdent(uint32_t fetchIdent, const OVEntity& entity) const;
    void addValidatedMasters(const Array& objects, uint32_t fetchIdent, const String& key);
    // Up to the limit of the fetch ident's objects of the entity whose relationship of the key is
    // not validated yet, in the order fetched. Linear over a whole fetch fired batch by batch: the
    // validated ones are looked up by identity and those at the front are passed once.
    Ref<MutableArray> mastersToValidate(uint32_t fetchIdent, const String& key, const OVEntity& entity, size_t limit);
    // The fetch ident the next store fetch uses; each store fetch takes it and advances it.
    uint32_t fetchCounter() const noexcept { return fetchCounter_; }
    void advanceFetchCounter() { ++fetchCounter_; }
    void forgetFetchIdentsAndValidatedMasters();
    // Takes the objects out of every fetch-ident and validated-masters list (they leave the
    // context); the lists stay, so relationships of later reads are still filled in batches.
    void removeObjectsFromFetchIdentsAndValidatedMasters(const Array& objects);
    // Whether a primary key was drawn in the current transaction.
    bool primaryKeyGenerated() const noexcept { return primaryKeyGenerated_; }
    void setPrimaryKeyGenerated(bool flag) { primaryKeyGenerated_ = flag; }

    // Should-change answers of the current event-loop pass, cleared at its end.
    Ref<Object> shouldChangePropertyResultForPropertyID(const OVPropertyID& propertyID) const;
    void setShouldChangePropertyResultForPropertyID(bool result, const OVPropertyID& propertyID);
    void clearShouldChangePropertyResultForPropertyIDDic();

    // YES at most once per second per object id.
    bool shouldOpenViewerForObjectID(OVObjectID& objectID);
    void removeObjectIDFromOpenedObjectIDs(const OVObjectID& objectID);

    // Store identity.
    void setRootDatabaseID(OVObjectID* objectID);
    OVObjectID* rootDatabaseID() const noexcept { return rootDatabaseID_.get(); }
    void setDatabaseObjectIDForUniqueIdent(OVObjectID* objectID, const String& ident);
    OVObjectID* databaseObjectIDForUniqueIdent(const String& ident) const;

    // Identity texts across processes.
    Ref<String> entityNameForClassId(const Number& classId) const override;

    // Store operations of the database and form contexts; the base answers nil, NO or nothing.
    virtual void removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences);
    void removeObjectForObjectID(const OVObjectID& objectID) { removeObjectForObjectIDNullifyReferences(objectID, false); }
    virtual void setObjectForObjectID(OVObject* object, const OVObjectID& objectID);
    virtual void selectChannel() {}
    virtual void setCouldUseUnreliableReadChannel(bool flag) {}
    virtual void setRequestingUser(OVObject* user) {}
    // The user a visitor of a shared context acts as (a web session's): the current user, so owner
    // of what is inserted and the one whose rights changes and deletions need; nil: the
    // connection's user again.
    virtual void setActingUser(OVObject* user) {}
    virtual void objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) {}
    virtual Ref<Object> minForKey(const String& key, OVEntity& entity, OVQualifier* qualifier);
    virtual Ref<Object> maxForKey(const String& key, OVEntity& entity, OVQualifier* qualifier);
    virtual Ref<Number> numberOfObjectsForEntity(OVEntity& entity, OVQualifier* qualifier);
    virtual Ref<OVObject> userNamed(const String& name);
    virtual bool userNamedHasPassword(const String& name, const String* password);
    virtual Ref<OVObject> userForUserName(const String& name);
    virtual TXClassDescription* classNamed(const String& name, const String* module);
    virtual Ref<String> entityNameForClassIdentification(const String& identification) const;
    virtual Ref<String> entityNameForPropertyIdentification(const String& identification) const;
    virtual Ref<String> entityNameForPropertyId(const Number& propertyId) const;
    virtual Ref<Array> loadedObjectsOfEntity(OVEntity& entity);
    virtual bool isPreloadedEntity(const OVEntity& entity) const { return false; }
    // The application row whose model the context holds; nil in the base.
    virtual Ref<OVObject> loadedApplication();
    virtual bool hasTransaction() const { return false; }
    virtual bool upgradeObject(OVObject& object, OVEntity& destEntity) { return false; }
    // Rows read by the change-ticket import and the JSON import.
    virtual bool validateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) { return false; }
    virtual bool updateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) { return false; }
    // Another client's rows, each into the object it names (given where the caller holds it), one
    // call per batch: an editor's rows of a phase.
    struct RowOfObject {
        const Dictionary* row;
        OVObject* object;
    };
    void updateObjectsFromDics(const std::vector<RowOfObject>& rows, OVEntity& entity);
    void validateObjectsFromDics(const std::vector<RowOfObject>& rows, OVEntity& entity);
    virtual Ref<OVObject> insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID* objectID);
    virtual Ref<OVObject> updatedObjectFromDic(const Dictionary& row, OVEntity& entity);
    virtual Ref<Array> updatedKeysForObject(OVObject& object);
    virtual Ref<Array> objectsForObjectIDsOfSameEntityWithoutDatabaseAccess(const Array& objectIDs);
    virtual Ref<Dictionary> valueDicForKeys(const Array& keys, OVObject& object);
    // The destination `object` joins or leaves the flattened relationship `key` of the owner `target`.
    virtual void addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) {}
    virtual void removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) {}
    virtual void fixPrimaryForEntity(OVEntity& entity) {}
    // Deletion markers of the relationships being walked (deleteRelationshipMarker) and objects
    // deleted before a save.
    virtual void addDeleteRelationship(const String& marker);
    virtual void removeDeleteRelationship(const String& marker);
    virtual void addObjectsToBeDeletedBeforeSave(const Array& objects) {}
    virtual void removeObjectsToBeDeletedBeforeSave(const Array& objects) {}
    virtual void establishInsertedObject(OVObject& object) {}
    // The invalidation list of derived values (operand → records of dependants).
    virtual void buildInvalidationListForDerivedProperties() {}
    virtual void addDependenceEntryForOperandProperty(
        TXPropertyDescription& operandProperty, TXPropertyDescription& refreshProperty, Object* application, const String* path) {}
    virtual Ref<Array> invalidationListDicEntryForOperandClass(TXClassDescription& operandClass, TXPropertyDescription& operandProperty);
    virtual Ref<Dictionary> invalidationListDic() { return invalidationListDic_; }

    // Process-wide switches.
    static void setCacheBlobs(bool flag);
    static bool cacheBlobs();
    static void setDebugMode(bool flag);
    static bool debugMode();
    // Every set posts UDPBroadCastingEnabledNotification or UDPBroadCastingDisabledNotification.
    static void setUDPBroadcastingEnabled(bool flag);
    static bool classUDPBroadcastingEnabled();
    bool udpBroadcastingEnabled() const;
    void setUDPBroadCastingExplicitlyDisabled(bool flag) { udpBroadCastingExplicitlyDisabled_ = flag; }
    static void setSuppressSaveChangesExceptions(bool flag);
    static bool suppressSaveChangesExceptions();
    static void setSuppressCustomLogic(bool flag);
    static bool suppressCustomLogic();
    static void setSuppressObjectRefetchInWillChange(bool flag);
    static bool suppressObjectRefetchInWillChange();
    // A nesting counter: YES adds one, NO removes one (never below zero).
    static void setSuppressDirectUpdateActivity(bool flag);
    static bool suppressDirectUpdateActivity();
    static void setUseReplicationClientInTools(bool flag);
    static bool useReplicationClientInTools();

    // The model builders' naming rules (OVNaming), offered here under their class-level names.
    static Ref<String> propertyNameForValueInIntermediate();
    static Ref<String> helpEntityNameForProperty(TXPropertyDescription& property, Object* application);
    static Ref<String> helpEntityExternalNameForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToHelpEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToDestEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameToSourceEntityForProperty(TXPropertyDescription& property);
    static Ref<String> relationshipNameFlattenedForProperty(TXPropertyDescription& property);
    // "backTo_<class name>_<name>" with a property, else "backTo_<name>".
    static Ref<String> backRelationshipNameForRelationshipWithName(const String& relationshipName, TXPropertyDescription* property);
    static Ref<String> columnNameForAttribute(const String& attributeName);
    static Ref<String> toDestRelationshipNameForRoleWithName(const String& roleName);

protected:
    // Relationships a deletion walks: not flattened, and not into a view entity.
    static bool isWalkedByDeletion(const OVRelationship& relationship);
    // The members of a to-many value, the value of a to-one.
    static Array::Elements destinationObjects(OVObject& object, const String& key);
    // Whether a deletion walking the to-one relationship of the object came along its inverse
    // from the object it refers to (that object's marker of the inverse is present).
    bool cameAlongInverse(OVObject& object, const OVRelationship& relationship);
    // Asks each object validateForSave; the first refusal is posted
    // (OVEditingContextValidateForSaveProblemNotification with "objectID" and "message") and raised.
    void validateObjectsForSave(const Array& objects);
    // Applies another client's deletions ("entityName", "primaryKeys"): each object leaves with its
    // references nullified, unless the context keeps local changes of it; then the editors hear.
    void forgetObjectsDeletedExternally(Dictionary* userInfo);
    virtual bool keepsLocalChangesOfObjectID(const OVObjectID& objectID) const { return false; }
    // The object the context holds for the identity, without reading or making one; nil in the base.
    virtual Ref<OVObject> heldObjectForObjectID(const OVObjectID& objectID) const;
    // The walk of a deletion through the object's relationships by their delete rules (cascade
    // deletes the destinations, nullify removes the object from them); NO when a cascade fails.
    bool applyDeleteRules(OVObject& object, bool force);
    // The deletion shared by the contexts: the check, the delete rules, recordDeletion, the
    // editors and the observers told.
    bool deleteObjectByRules(OVObject& object, bool force);
    // Files a deleted object: saved ones join the deleted objects (unless they suppress deletion).
    virtual void recordDeletion(OVObject& object);
    bool isDeletedObject(const OVObject& object) const;
    // Before an object leaves the context without being deleted (forgotten, unloaded): the objects
    // it reached through its fired relationships stop holding it; nothing is recorded as changed.
    // `released` hears each holder with the name of its relationship that held the object. NO
    // when the object is leaving already.
    bool dropReferencesToLeavingObject(OVObject& object);
    bool dropReferencesToLeavingObject(OVObject& object, FunctionRef<void(OVObject& holder, const String& relationship)> released);
    // What the base keeps of unsaved work (validated objects, deletion markers) goes with a revert.
    void forgetUnsavedBookkeeping();
    // Calls the protocol's operation on every editor, over a copy of the list: an editor may leave
    // while it hears.
    template <class... Parameters, class... Arguments>
    void tellEditors(void (OVEditingContextEditor::*message)(Parameters...), Arguments&&... arguments)
    {
        forEachEditor([&](OVEditingContextEditor& editor) { (editor.*message)(arguments...); });
    }
    void forEachEditor(FunctionRef<void(OVEditingContextEditor&)> tell);
    // The editors still alive, held for the caller's loop.
    Ref<Array> liveEditors() const;

    // One entity's part of a ticket phase: the preamble and error handling the phases share
    // (OVEditingContextTicketPhases.cpp); a failure of the first phase is told the user.
    struct TicketPhaseTarget;
    void runTicketPhase(const char* phase, const String* entityName, bool tellsUser, FunctionRef<void(TicketPhaseTarget&)> work);
    void applyFirstPhase(Dictionary& changes, TicketPhaseTarget& target);

    Ref<OVModel> model_;
    Ref<SRUndoManager> undoManager_;
    Ref<MutableArray> deletedObjects_;
    Ref<MutableArray> objectsCurrentlyBeingDeleted_;
    bool isEditing_ = false;
    bool isUDPing_ = false;

private:
    int32_t deleteCounter_ = 0;
    std::vector<WeakRef<Object>> editors_;
    Ref<MutableArray> deleteRelationships_;
    Ref<MutableDictionary> validatedObjects_;
    int32_t accesslevel_ = 2;
    Ref<MutableDictionary> shouldChangePropertyResults_;
    bool clearShouldChangePropertyResultsScheduled_ = false;
    // entity name → key → value → object or the null marker.
    Ref<MutableDictionary> keyValueAccessCache_;
    Ref<MutableDictionary> fetchIdentObjects_;
    // Per fetch ident and relationship key: the masters whose relationship is validated (kept
    // alive here, looked up by identity), and how many objects at the front of the fetch ident's
    // list are validated or of another entity.
    struct ValidatedMastersIndex {
        std::unordered_map<const Object*, Ref<Object>> members;
        size_t passed = 0;
    };
    std::unordered_map<std::u16string, ValidatedMastersIndex> validatedMastersIndex_;
    uint32_t fetchCounter_ = 0;
    Ref<MutableArray> deleteMessageObjectStack_;
    Ref<MutableArray> postponedKillDics_;
    uint32_t importingXMLCounter_ = 0;
    bool populatingChangesToRealObject_ = false;
    // The objects and properties whose change checks or invalidations are under way.
    std::vector<std::pair<const OVObject*, Ref<String>>> shouldChangePropertyRegister_;
    Ref<String> sessionIdent_;
    int32_t accessMode_ = 0;
    Ref<MutableArray> openedObjectIDs_;
    Ref<MutableArray> requestPrimKeysArray_;
    Ref<Lock> requestPrimKeysLock_;
    bool udpBroadCastingExplicitlyDisabled_ = false;
    bool contextWasShutDown_ = false;
    bool updImpoprtDisabled_ = false;
    Ref<MutableSet> postponedRelationshipObjects_;
    int32_t invalidationDepthCounter_ = 0;
    Ref<OVObjectID> rootDatabaseID_;
    bool rootDatabaseEntryMissing_ = false;
    Ref<MutableDictionary> uniqueIdentToDatabaseID_;
    Ref<Array> entityNamesCurrentlyBeingImported_;
    Ref<OVChangeTicketTraffic> ticketTraffic_;
    // The context's own tickets with the time each was added, oldest first.
    struct OwnTicket {
        Ref<String> ticket;
        double addedAt;
    };
    std::vector<OwnTicket> currentUDPTickets_;
    Ref<MutableArray> tickets_;
    Ref<MutableDictionary> invalidationListDic_ = MutableDictionary::dictionary();
    bool primaryKeyGenerated_ = false;
    int32_t objectLockingIdentity_ = 0;
};

// Notifications every editing context posts, with the context as object (the broadcasting switch
// none): before and after a save (did-save: the saved object ids under "objectIDs"), around a
// refetch and a rollback, when all objects are invalidated, and when objects of an entity changed
// in the store ("entityName", "fullPropertyName", "propertyName").
DECLARE_NOTIFICATION_NAME(OVEditingContextWillSaveChangesNotification);
// A save whose validation refused an object ("objectID", "message").
DECLARE_NOTIFICATION_NAME(OVEditingContextValidateForSaveProblemNotification);
DECLARE_NOTIFICATION_NAME(OVEditingContextDidSaveChangesNotification);
DECLARE_NOTIFICATION_NAME(OVEditingContextWillRefetchNotification);
DECLARE_NOTIFICATION_NAME(OVEditingContextDidRefetchNotification);
DECLARE_NOTIFICATION_NAME(OVEditingContextIsRollingBackNotification);
DECLARE_NOTIFICATION_NAME(OVInvalidatedAllObjectsInStoreNotification);
DECLARE_NOTIFICATION_NAME(OVObjectsChangedInStoreNotification);
DECLARE_NOTIFICATION_NAME(UDPBroadCastingEnabledNotification);
DECLARE_NOTIFICATION_NAME(UDPBroadCastingDisabledNotification);
// Posted by the application context for a new ticket of another client (user info "ticket",
// "entityNames", "action"); every database context observes it.
DECLARE_NOTIFICATION_NAME(OVObjectsGotModifiedNotification);
// Other clients' deletions once arrived as this notification; they come through the ticket phases
// now, and a form context that still hears it only logs.
DECLARE_NOTIFICATION_NAME(OVObjectsGotDeletedExternallyNotification);
// Around each import job of the ticket thread (user info "ticket", "entityNames").
DECLARE_NOTIFICATION_NAME(OVEditingContextWillImportTicketNotification);
DECLARE_NOTIFICATION_NAME(OVEditingContextDidImportTicketNotification);

// Two index ranges are mergeable when they intersect or one ends where the other begins.
bool OVRangesMergable(Range first, Range second);
