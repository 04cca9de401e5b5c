#pragma once

#include "Entavo/EditingContexts/OVEditingContext.h"

#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class Exception;
class Notification;
class OVRelationship;
class OVInvalidationRecord;
class OVSQLExpression;
struct OVInsertColumnPlans;
struct OVUpdateColumnPlans;
struct OVStoredKeyColumn;
struct OVStoredRows;
class TXClass;
class TXModule;
class TXProperty;

// The editing context on a database: a master channel that reads and writes and, where one is
// configured, a read-only replica channel for reads outside transactions. Every object of a stored
// row exists once per context (the registry: entity identifier → primary key → object); inserted
// objects stay apart until they are saved. Reads open a transaction that the context ends at the
// next pass of the main run loop (a rollback, or a commit when a primary key was drawn).
//
// Owns its channels, the registry and the objects in it (the objects hold the context too;
// shutdown breaks the cycle). Main thread only.
//
// Files: OVDatabaseEditingContext.cpp (start-up, users, teardown), OVDatabaseContextReplicas.cpp
// (the replica choice), OVDatabaseContextChannels.cpp (channel choice, direct SQL),
// OVDatabaseContextFetching.cpp (the fetch road), OVDatabaseContextRows.cpp (running a select into
// objects), OVDatabaseContextLookups.cpp (by key, in memory, aggregates), OVDatabaseContextKeys.cpp
// (primary keys, inserting, automatic rollback, discarding), OVDatabaseContextKeyReservations.cpp
// (keys reserved in the database, keys drawn again at save), OVDatabaseContextLocks.cpp (object
// locks), OVDatabaseContextFaulting.cpp
// (relationships, value refresh, imported values), OVDatabaseContextRowDictionaries.cpp (rows of
// other clients), OVDatabaseContextJsonImport.cpp (records read from JSON),
// OVDatabaseContextChanges.cpp (change tracking), OVDatabaseContextStatements.cpp
// (write statements), OVDatabaseContextDeletion.cpp (deleting, upgrading), OVDatabaseContextSaving.cpp
// (saving, conflict check, commit, rollback, refetch).
class OVDatabaseEditingContext : public OVEditingContext {
    OBJECT_CLASS(OVDatabaseEditingContext)
public:
    OVDatabaseEditingContext();
    ~OVDatabaseEditingContext() override;

    // Start-up ------------------------------------------------------------------------------------
    // initWithModel:connect:createSchema:suppressUDPRequest: — NO (the caller drops the context)
    // without a model, without a master channel, for a refused log-on password ("Incorrect password
    // for user %@. Access denied!" pending in the error manager) or without the user table.
    virtual bool initWithModel(OVModel* model, bool connect, bool createSchema = false, bool suppressUDPRequest = false);
    // The factory's entry: connects without create-schema.
    bool initWithModel(OVModel* model, const String* path) override;
    // A context on the parent's model without channels that keeps the parent alive.
    bool initWithParentContext(OVEditingContext& parent);
    void shutdown() override;
    bool hasBeenShutdown() const override { return !registryAlive_; }
    Ref<String> databaseIdentifierString() const override;
    // Every registered object (inserted ones are not).
    Ref<Array> allObjects() const;
    void markObjectAsUpdated(OVObject& object) override;
    // Log lines of the inserted and the updated objects.
    void printDescription();

    // Users ---------------------------------------------------------------------------------------
    // The acting user when one is set, else the connection's user (upper case).
    Ref<String> currentUserName() override;
    Ref<OVObject> currentUser() override;
    void setActingUser(OVObject* user) override;
    OVObject* actingUser() const { return actingUser_.get(); }
    Ref<OVObject> userForUserName(const String& name) override;
    Ref<OVObject> userNamed(const String& name) override;
    bool userNamedHasPassword(const String& name, const String* password) override;

    // Channels (OVDatabaseContextChannels.cpp) ----------------------------------------------------
    void selectChannel() override;
    void getPessimisticChannel();
    void getOptimisticChannel();
    void getReadOnlyChannel();
    // The current channel; the master in optimistic mode when there is none.
    OVDatabaseChannel* databaseChannel();
    OVDatabaseChannel* currentChannel() const noexcept { return currentChannel_.get(); }
    OVDatabaseChannel* masterChannel() const noexcept { return databaseChannel_.get(); }
    OVDatabaseChannel* replicaChannel() const noexcept { return roChannel_.get(); }
    // Replaces the master; NO, changing nothing, while the context has unsaved changes.
    bool setDatabaseChannel(OVDatabaseChannel* channel);
    bool hasTransaction() const override;
    bool isContextEdited() const override { return suppressAutoRollbackAtEndOfEventLoop_; }
    // Whether the automatic rollback may run again after a commit; the application context says
    // NO while one of its form contexts holds unsaved changes.
    virtual bool shouldReallowAutorollback() const { return true; }
    // A commit or rollback of the current channel ends the transaction's key counters.
    virtual void transactionDidEnd(Notification* notification);
    // Raises the latest known transaction version; a jump of more than 2000 is logged and ignored.
    void setTransactionVersion(Object* version) override;
    Object* latestTransactionVersion() const noexcept { return latestTransactionVersion_.get(); }
    // One statement; nil, or the new transaction version after a COMMIT. Raises SQLException.
    Ref<Object> executeDirectSQL(const String* sql);
    Ref<Object> executeDirectSQLExpression(OVSQLExpression& expression);
    bool startDatabase();
    bool startDatabaseAndWait();
    bool stopDatabase();
    bool removeDatabaseFile();
    void setCouldUseUnreliableReadChannel(bool flag) override { couldUseUnreliableReadChannel_ = flag; }
    bool couldUseUnreliableReadChannel() const noexcept { return couldUseUnreliableReadChannel_; }
    void setUnreliableReplicationClient(bool flag) { unreliableReplicationClient_ = flag; }
    bool unreliableReplicationClient() const noexcept { return unreliableReplicationClient_; }
    void setEventLoopMode(int32_t mode) { eventLoopMode_ = mode; }
    int32_t eventLoopMode() const noexcept { return eventLoopMode_; }
    // How long a read waits for the replica to reach the latest transaction version before it
    // reads from the master instead (seconds, 30 unless set).
    static void setReplicaWaitLimit(double seconds);
    static double replicaWaitLimit();
    // Asked at start-up, without a replica file, for a read-only member of the database's cluster
    // ("<database>@<host>" → {"hostName", "databaseName", "port"} or nil); installed by the
    // change-propagation layer, which reaches the replicator.
    using ClusterMemberLookup = Ref<Dictionary> (*)(const String& databaseAtHost);
    static void setClusterMemberLookup(ClusterMemberLookup lookup);
    static ClusterMemberLookup clusterMemberLookup();

    // Lookups (OVDatabaseContextLookups.cpp) ------------------------------------------------------
    Ref<OVObject> objectWithPrimaryKeyFetchMode(Object* primaryKey, const String& entityName,
        bool includeInsertedObjects, bool excludeDeletedObjects, int fetchMode) override;
    Ref<Array> objectsInContextWithFetchSpecification(OVFetchSpecification& fetchSpecification) override;
    Ref<Array> loadedObjectsOfEntity(OVEntity& entity) override;
    Ref<Object> minForKey(const String& key, OVEntity& entity, OVQualifier* qualifier) override;
    Ref<Object> maxForKey(const String& key, OVEntity& entity, OVQualifier* qualifier) override;
    Ref<Number> numberOfObjectsForEntity(OVEntity& entity, OVQualifier* qualifier) override;
    Ref<Object> smallestPrimaryKeyForEntity(OVEntity& entity);

    // Fetching (OVDatabaseContextFetching.cpp, OVDatabaseContextRows.cpp) -------------------------
    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification,
        bool includeInsertion, int fetchMode) override;
    // The fetch ident is the fetch's own, taken before its select runs: fetches made while its
    // rows are read (class names, the application) take later ones.
    void fetchRowsForEntity(OVEntity& entity, OVFetchSpecification& fetchSpecification, MutableArray& result, uint32_t fetchIdent);
    // Access types: 0 meta-derived rows confined to their class ids, 1 plain rows, 2 rows of the
    // common meta-object table as faults, 3 the second select that fills those faults.
    void fetchRowsForEntity(OVEntity& entity, OVFetchSpecification& fetchSpecification, MutableArray& result, int accessType, uint32_t fetchIdent);
    // Raises when the select found more rows than the limit (0: no limit).
    void checkLimitAfterFetchOfEntity(OVEntity& entity, int32_t fetchLimit, const String& statement, size_t rowCount);
    Ref<OVObject> objectForObjectIDFetchMode(const OVObjectID& objectID, int fetchMode) override;
    Ref<Array> objectsForObjectIDsOfSameEntityWithoutDatabaseAccess(const Array& objectIDs) override;
    void setObjectForObjectID(OVObject* object, const OVObjectID& objectID) override;
    // Forgets the registered (or inserted) object of the identity without deleting it; with
    // nullifyReferences the objects it reached stop holding it first.
    void removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences) override;
    void removeObject(OVObject& object) override;
    void setRequestingUser(OVObject* user) override { requestingUser_ = user; }
    bool isPreloadedEntity(const OVEntity& entity) const override;
    // The seam of the application model: the loaded application's object id and the meta entities
    // it holds completely in memory.
    void setApplicationID(OVObjectID* applicationID);
    void setPreloadedEntities(const Array* entityNames);

    // The application model (OVDatabaseContextApplication.cpp) --------------------------------------
    // Builds the named application's entities from its meta rows into the model, module by module
    // (parents first), creates the custom-logic instances and the invalidation list of derived
    // values. Nothing for an empty name; raises InternalInconsistencyException (message 16) when an
    // application is loaded already.
    void loadApplication(const String* name);
    // Forgets the application and removes every entity that is no meta entity from the model.
    void unloadApplication();
    Ref<OVObject> loadedApplication() override;
    // The application's identity without building anything.
    void setApplicationNamed(const String& name);
    // With preloading, loadApplication reads every meta entity's rows once, and fetches of those
    // entities are answered from memory.
    void setPreloadMetaObjects(bool flag) { preloadMetaObjects_ = flag; }
    bool preloadMetaObjects() const noexcept { return preloadMetaObjects_; }
    bool isPreloadedEntityNamed(const String& entityName) const;
    // Builds one module (its parent modules first); a module is built once.
    void extendModelWithModule(TXModule& module, OVObject* application);
    // Builds one module without application, then the queued properties that belong to it.
    void loadModule(const String& name);
    // Every module of the database for the last application row, then the stored unique
    // constraints and indexes, then the invalidation list.
    void loadAllAvailableModules();
    void secureExistenceOfUniqueConstraintsAndExplicitIndexesWithApplication(OVObject* application);
    // "<entity>::<attribute>" of every attribute that change broadcasts leave out.
    void generatesUDPBroadcastBlackList();
    const Ref<Array>& udpBroadcastBlackList() const noexcept { return udpBroadcastBlackList_; }
    // Brings the database's tables to the model (message 14 and NO while changes are unsaved);
    // dropping only with the user default AllowDestruction "YES".
    bool synchronizeSchema();
    bool removeIndexes();
    // Queues a property for the next loadModule; nil arguments are ignored.
    void postponeAdditionOfProperty(TXProperty* property, OVEntity* entity);

    // Derived-value invalidation (OVDatabaseContextInvalidation.cpp) ------------------------------
    // The list: "<class id>_<operand property id>" → records of the derived properties that
    // depend on that operand. Rebuilt when an application or all modules are loaded.
    static void setSuppressBuildInvalidationList(bool flag);
    static bool suppressBuildInvalidationList();
    void buildInvalidationListForDerivedProperties() override;
    void addDependenceEntryForOperandProperty(TXPropertyDescription& operandProperty, TXPropertyDescription& refreshProperty,
        Object* application, const String* path) override;
    Ref<Array> invalidationListDicEntryForOperandClass(TXClassDescription& operandClass, TXPropertyDescription& operandProperty) override;
    Ref<Dictionary> invalidationListDic() override { return invalidationList_; }
    // The dependants (OVPropertyID) of a change of the property row in the object, cached per
    // object and property until a relationship of the object changes.
    Ref<Array> invalidationDependenciesForObjectProperty(OVObject& object, TXProperty& property);
    // The union over every property of the object's class, without duplicates, in no order.
    Ref<Array> invalidationDependenciesForObject(OVObject& object);
    // The same as records {"object", "propertyId"}, for the property of that name.
    Ref<Array> invalidationDependenciesForObject(OVObject& object, const String& property) override;
    // Drops the cached dependants of every property of the object, or of the one property.
    void removeInvalidationDependenciesForObject(OVObject& object);
    void removeInvalidationDependenciesForObject(OVObject& object, TXProperty& property);
    // Drops the object's entries and every cached dependant that is the object.
    void removeOccurancesOfObjectInInvalidationDependencyDic(const OVObject& object);
    void invalidateDependenciesOfObject(OVObject& object, const String& property, bool nonCachedOnly) override;
    // Every property of the object's class without a property row.
    void invalidateDependenciesOfObjectProperty(OVObject& object, TXProperty* property, bool nonCachedOnly);
    void updateDerivedValuesAfterChange(OVObject& object, const String* property) override;
    // A change of a part marks its owners (through owning, cascading relationships) as updated.
    void markObjectsAsUpdatedTargetedByBackRelationship(OVRelationship* relationship, OVObject& object);

    // Meta lookups, user pages, meta-row creation (OVDatabaseContextMetaLookups.cpp) --------------
    Ref<Array> accessibleForms();
    // Form identifier → the current user's access level; nil for ROOT.
    Ref<Dictionary> accesslevelDicForAccessibleForms();
    Ref<Array> accessibleBoxes();
    Ref<Array> accessibleClasses();
    // Each lookup by name answers the last matching row (inserted ones included), or nil.
    Ref<OVObject> applicationNamed(const String& name);
    Ref<OVObject> moduleNamed(const String& name);
    // Only the module's own classes (any module's without one).
    Ref<TXClass> classNamedModule(const String& name, TXModule* module);
    // The same by the module's name: a plug-in's or a client's class named in stored text.
    TXClassDescription* classNamed(const String& name, const String* module) override;
    // The classes of the module and the modules it inherits from.
    Ref<TXClass> findClassNamedModule(const String& name, TXModule& module);
    // Also the classes of its sub-modules.
    Ref<TXClass> lookupClassNamedModule(const String& name, TXModule& module);
    Ref<TXProperty> propertyNamedClass(const String& name, TXClass& txclass);
    Ref<TXProperty> findPropertyNamedClass(const String& name, TXClass& txclass);
    Ref<TXProperty> lookupPropertyNamedClass(const String& name, TXClass& txclass);
    // The class row of the primary key (a number or its text); all class rows are read once when
    // it is not registered.
    Ref<TXClass> classForClassId(Object* classId);
    Ref<String> entityNameForClassId(const Number& classId) const override;
    Ref<String> entityNameForClassIdentification(const String& identification) const override;
    Ref<String> entityNameForPropertyIdentification(const String& identification) const override;
    Ref<String> entityNameForPropertyId(const Number& propertyId) const override;
    // The pages of the user: through its groups (kind 1) and its own links (kind 1 and above),
    // each once, carrying the highest access level of the links that name it ("accesslevel").
    Ref<Array> pageListForDatabaseUser(OVObject* user);
    // Creation: a new row inserted into this context (nothing saved). A name already taken raises
    // InternalInconsistencyException with message 13 (application), 9 (module), 10 (class) or 11
    // (attribute); a type that is no base type with message 12.
    Ref<OVObject> createApplication(const String& name);
    Ref<TXModule> createModule(const String& name);
    Ref<TXClass> createClass(const String& name, TXModule& module);
    Ref<TXClass> createSubclass(const String& name, TXClass& parent, TXModule& module);
    Ref<TXClass> createRole(const String& name, TXClass& owner, TXModule& module);
    Ref<TXProperty> addAttribute(const String& name, const String& type, TXClass& txclass, TXModule& module);
    void addModuleToApplication(TXModule& module, OVObject& application);
    void removeModule(const String& name);

    // Primary keys, inserting, automatic rollback, discarding (OVDatabaseContextKeys.cpp) ----------
    bool insertObject(OVObject& object) override;
    // With the flag the object only joins the context: it does not awake from insertion.
    bool insertObject(OVObject& object, bool suppressAwakeFromInsertion);
    bool hasInsertedObjects() const override;
    bool hasUpdatedObjects() const override;
    bool hasDeletedObjects() const override;
    bool isUpdatedObject(const OVObject& object) const override;
    bool isInsertedObject(const OVObject& object) const override;
    Ref<Object> generatePrimaryKeyForObject(OVObject& object) override;
    Ref<Number> primaryKeyForEntity(const OVEntity& entity);
    // The connection of the context's own for work that commits apart from its unsaved work (key
    // reservations, object locks, document numbers); opened when first asked, nil without master.
    OVDatabaseChannel* independentChannel();
    // The same, after ending a writing transaction the master holds outside a save, which the work
    // on the other connection would otherwise wait for; nil while a save writes.
    OVDatabaseChannel* channelForIndependentWork();
    void setPrimaryKeyForEntity(Object* primaryKey, const OVEntity& entity);
    bool hasCurrentPrimaryKeyGeneratorForEntity(const OVEntity& entity) const;
    void removeAllPrimKeyCounters();
    void fixPrimaryForEntity(OVEntity& entity) override;
    void initiateAutoRollback();
    void cancelAutoRollback();
    void autoRollback();
    bool autoRollbackInitiated() const noexcept { return autoRollbackInitiated_; }
    void collectGarbageAndInvalidate(bool invalidate) override { collectGarbageAndInvalidate(invalidate, nullptr); }
    void collectGarbageAndInvalidate(bool invalidate, MutableDictionary* refetchDic);
    void discardFetchedObjects() override { discardAllFetchedObjectsAndRefetch(true); }
    void discardAllFetchedObjectsAndRefetch(bool refetch);
    void objectWillBeDiscarded(OVObject& object) override;
    void clearKeyValueAccessCacheDictionary();

    // Faulting (OVDatabaseContextFaulting.cpp) ----------------------------------------------------
    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override;
    void validateAttributesOfObject(OVObject& object, bool snapshotMode = false) override;
    Ref<Array> invalidObjectsWithKindOfEntity(OVEntity& entity) const;
    using OVEditingContext::importValue;
    Ref<Object> importValue(Object* value, OVAttribute& attribute, OVObject& object) override;
    Ref<Object> importValue(Object* value, OVAttribute& attribute, OVDatabaseChannel& channel) override;

    // Change tracking (OVDatabaseContextChanges.cpp) -----------------------------------------------
    void objectWillChange(OVObject& object, const String* property) override;
    void objectDidChange(OVObject& object, const String* property) override;
    void objectRevertChange(OVObject& object, const String& property) override;
    bool propertyHasBeenModifiedSinceLastSave(const String& key, OVObject& object) override;
    Ref<Array> updatedKeysForObject(OVObject& object) override;
    void addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override;
    void removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override;
    void registerUpdateOfNonCachedDerivedProperty(const String& property, OVObject& object) override;

    // Write statements (OVDatabaseContextStatements.cpp) ------------------------------------------
    Ref<Array> insertStatementsForObject(OVObject& object);
    // The object's values of the keys; help-entity rows of flattened relationships first, then one
    // UPDATE per table touched.
    Ref<Array> updateStatementsForChanges(std::span<const Ref<Object>> keys, OVObject& object);
    // Empty, or the INSERT of the sub-entity's row.
    Ref<Array> upgradeStatementsForObject(OVObject& object, OVEntity& destEntity);
    // Runs each statement through the direct-SQL operation; raises SQLException.
    void executeStatements(const Array& statements);
    // The same, holding the last statement back in `held`: a following statement with the held
    // one's kept text joins it as one more row of values (a save writes many rows of one shape),
    // any other runs what is held first. The caller runs what is held in the end.
    void executeStatementsJoiningRows(const Array& statements, Ref<OVSQLExpression>& held);

    // Deleting and upgrading (OVDatabaseContextDeletion.cpp) --------------------------------------
    bool deleteObjectForce(OVObject& object, bool force) override;
    void recordDeletion(OVObject& object) override;
    // Replaces the object's row by the sub-entity's row of the same table (in the open write
    // transaction; a failure rolls it back) and makes the object one of the sub-entity.
    bool upgradeObject(OVObject& object, OVEntity& destEntity) override;
    // Deletions a form context hands over: the next save deletes the objects of the first list
    // that were not withdrawn (removeObjectsToBeDeletedBeforeSave) before anything else.
    void addObjectsToBeDeletedBeforeSave(const Array& objects) override;
    void removeObjectsToBeDeletedBeforeSave(const Array& objects) override;
    // The objects leave the context without being deleted; the objects they reached stop
    // holding them.
    void unloadObject(OVObject& object);
    void unloadObjects(const Array& objects);

    // Object locks (OVDatabaseContextLocks.cpp): rows of "ObjectLocking" on the context's own
    // connection, each committed at once; held until released, the next save or shutdown. The
    // object's own context names the holder, so a form context's locks are its own and a save of
    // this context (or of another form) leaves them standing until that form releases them.
    bool takeObjectLock(OVObject& object, OVEntity& lockEntity, Ref<String>* holderName) override;
    void releaseObjectLock(OVObject& object, OVEntity& lockEntity) override;
    void releaseObjectLocksOfIdentity(int32_t identity);
    void releaseAllObjectLocks();

    // The configured blob service's counters, else those of this context's own database; chosen
    // on first use and kept.
    std::shared_ptr<TXDocumentNumberSource> documentNumberSource() override;

    // Saving (OVDatabaseContextSaving.cpp) --------------------------------------------------------
    // Validates, checks updated objects against their rows, writes DELETE, INSERT, UPDATE and the
    // modification records in one transaction and commits. Raises on refusal, conflict (all
    // unsaved work discarded) and failed writes (unsaved work kept, nothing written).
    void saveChanges() override;
    void innerSaveChanges();
    // Ends the current channel's transaction without announcing it.
    void commit() override;
    // Undoes the database transaction; the unsaved work stays in memory.
    void rollback() override;
    // Discards every unsaved change; registered objects read their values again when asked.
    void refetch() override;
    // Discards the unsaved changes quietly, for a writer that put them here and saw the save fail:
    // inserted objects leave, changed and deleted ones (and the relationships of the objects they
    // reached) read the store again when asked. Nothing is posted and no editor is told, so
    // what other forms hold pending stays; objects without unsaved changes keep their state.
    void discardUnsavedChanges();
    // The rows of identities of one table entity, ascending by primary key: snapshot-type
    // attributes imported; nil when the select fails.
    Ref<Array> valueDicsForObjectIDs(const Array& objectIDs);
    Ref<Dictionary> valueDicForKeys(const Array& keys, OVObject& object) override;
    // The session whose conflicts are logged and not raised.
    static const String& conflictTolerantSession();

    // Rows of other clients (OVDatabaseContextRowDictionaries.cpp) --------------------------------
    bool validateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) override;
    bool updateObjectFromDic(const Dictionary& row, OVEntity& entity, OVObject* object, bool fetch) override;
    // The same, handing the object the row applies to out (nil when there is none).
    bool validateObjectFromDicObject(const Dictionary& row, OVEntity& entity, Ref<OVObject>* object, bool fetch);
    bool updateObjectFromDicObject(const Dictionary& row, OVEntity& entity, Ref<OVObject>* object, bool fetch);
    Ref<OVObject> updatedObjectFromDic(const Dictionary& row, OVEntity& entity) override;
    Ref<OVObject> insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID* objectID) override;
    // The same, handing out the identity of a newly created object (nil for an existing one).
    Ref<OVObject> insertObjectFromDicObjectID(const Dictionary& row, OVEntity& entity, Ref<OVObjectID>* objectID);
    // The registered ones of the request's primary keys become the keys to request.
    void collectPrimKeys(const String& entityName, const Array& primaryKeys) override;

    // Change registration (OVDatabaseContextChangeRegistration.cpp) -------------------------------
    // Table or entity names, and "<table entity>::<key>" texts, whose changes are never announced
    // to other clients.
    void setUDPBroadcastBlackList(const Array* blackList);
    // The change-registration dictionary of the last commit ("updatedObjectsDic",
    // "validatedObjectsDic", "createdObjectsDic", "deletedObjectsDic", "transactionVersion"); nil
    // before the first commit with broadcasting enabled.
    const Ref<Dictionary>& lastChangeRegistration() const noexcept { return lastChangeRegistration_; }
    // Removes objects another client deleted, with what depends on them, and tells the editors.
    void objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) override;
    Ref<OVObject> heldObjectForObjectID(const OVObjectID& objectID) const override;
    bool keepsLocalChangesOfObjectID(const OVObjectID& objectID) const override;

    // Records read from JSON (OVDatabaseContextJsonImport.cpp, Entavo/Exchange): duplicates of
    // the described objects and objects identified by a remote id. Each call is all or nothing
    // and leaves its objects unsaved.
    Ref<Array> generateDuplicatesOfEntityNamed(const String& entityName, const Array& records);
    Ref<OVObject> generateDuplicateFromJsonDic(const Dictionary& record, OVEntity& entity);
    Ref<Array> generateObjectsOfEntityNamed(const String& entityName, const Array& records);
    Ref<OVObject> generateObjectOfEntityNamed(const String& entityName, const Dictionary& record);
    Ref<OVObject> importObjectFromJsonDic(const Dictionary& record, OVEntity& entity);

protected:
    // After COMMIT: the saved changes (inserted objects, identities of updated and validated objects
    // with their keys, deleted objects) become the change-registration dictionary, which the ticket
    // thread registers, when broadcasting is enabled and anything enters it.
    void handOverSavedChanges(const Array& inserted, const Dictionary& updatedKeys, const Dictionary& validatedKeys, const Array& deleted);

private:
    using Registry = std::unordered_map<int32_t, std::unordered_map<uint32_t, Ref<OVObject>>>;
    struct FetchedRows;
    struct FetchedClass;

    // The fetch's select, run on the reading channel, which `channel` then holds; raises when
    // there is no channel or the database refuses the select.
    Ref<OVSQLExpression> runFetchSelect(OVEntity& entity, OVFetchSpecification& fetchSpecification, Ref<OVDatabaseChannel>& channel);
    // The object of one fetched row: a known object refreshed (one with unsaved changes kept, and
    // answered only when it meets the qualifier), else a new one registered; nil for a row that
    // gives no object to answer. With `takeable` (the values themselves, decoded by the channel)
    // the object takes the values it keeps instead of sharing them.
    OVObject* objectForFetchedRow(FetchedRows& rows, const Ref<Object>* values, size_t valueCount, Ref<Object>* takeable);
    // The entity a class id of the rows names, looked up once per select.
    const FetchedClass& concreteClassOfRows(FetchedRows& rows, const Number& classId);
    // The second select per table that fills the faults a fetch of the common meta-object table
    // made.
    void fetchRowsOfFetchedFaults(uint32_t fetchIdent);

    // Appends the element to the list under the key, made when missing.
    static void addToListUnderKey(MutableDictionary& lists, Object& key, Object* element);

    // The registered object of the identity, or nil.
    OVObject* registeredObject(const OVObjectID& objectID) const;
    OVObject* registeredObject(int32_t identifier, uint32_t primaryKey) const;
    OVObject* insertedObject(const OVObjectID& objectID) const;
    // Takes the object out of the registry when it is the one registered under its identity.
    void unregisterObject(OVObject& object);
    bool reinsertObject(OVObject& object);
    // Makes the channel current: the old one stops being observed and is rolled back.
    void takeChannel(OVDatabaseChannel* channel);
    void observeChannel(OVDatabaseChannel* channel);
    void stopObservingChannel(OVDatabaseChannel* channel);
    void waitForReplica();
    // The channel of a fetch or aggregate: the read-only channel when none is current.
    void chooseChannelForReading();
    // The current channel's next transaction (none is open) takes no write lock.
    void letNextTransactionOnlyRead();
    // The replica channel, when one is configured and differs from the master.
    void openReplicaChannel(bool suppressUDPRequest);
    Ref<Object> runDirectSQL(const String& sql, OVSQLExpression* expression);
    Ref<Object> aggregate(const char* operation, OVEntity& entity, OVQualifier* qualifier, const String* key);
    // The rights filter of a fetch: the requesting user, else the current user.
    Ref<OVObject> readingUser();
    Ref<Array> filteredByReadRights(Array& objects);
    Ref<Array> splitFetch(OVFetchSpecification& fetchSpecification, const Array& members, size_t orIndex, bool includeInsertion);
    Ref<Array> preloadedObjects(const OVEntity& entity, OVQualifier* qualifier);
    void appendInsertedAndUpdated(MutableArray& result, const OVEntity& entity, OVQualifier* qualifier);
    Object* application();
    uint32_t rootIdentifier(const OVEntity& entity) const;

    // The registry and the unsaved objects.
    Registry registry_;
    bool registryAlive_ = true;
    Ref<MutableDictionary> insertedObjects_;
    Ref<MutableDictionary> updatedObjects_;
    // The objects whose first change since the last commit went through this context: those a
    // commit resets (with the inserted ones), instead of every registered object.
    std::vector<Ref<OVObject>> objectsChangedInTransaction_;
    Ref<MutableDictionary> fetchedFaultsDic_;
    // Channels.
    Ref<OVDatabaseChannel> databaseChannel_;
    Ref<OVDatabaseChannel> roChannel_;
    Ref<OVDatabaseChannel> currentChannel_;
    Ref<Object> latestTransactionVersion_;
    bool suppressAutoRollbackAtEndOfEventLoop_ = false;
    bool couldUseUnreliableReadChannel_ = false;
    bool unreliableReplicationClient_ = false;
    int32_t eventLoopMode_ = 0;
    bool autoRollbackInitiated_ = false;
    // Primary keys: the counters of the current transaction and, across transactions, the last
    // key handed out per root entity (so no key repeats while its object is unsaved).
    std::unordered_map<uint32_t, int64_t> primaryKeyCounters_;
    std::unordered_map<uint32_t, int64_t> primaryKeyHighWaterMarks_;
    // Per root entity, the keys reserved in the database and not yet handed out.
    struct KeyBlock {
        int64_t next = 1;
        int64_t last = 0;
        int64_t size = 0;
        bool inMasterTransaction = false;
    };
    std::unordered_map<uint32_t, KeyBlock> keyBlocks_;
    Ref<OVDatabaseChannel> independentChannel_;
    std::shared_ptr<TXDocumentNumberSource> documentNumberSource_;
    struct HeldLock {
        Ref<String> entityName;
        Ref<Object> primaryKey;
        int32_t identity = 0;
        Ref<String> userName;
    };
    // The held locks of the identity; every one for nil.
    void releaseHeldLocks(const int32_t* identity);
    std::vector<HeldLock> heldLocks_;
    bool saving_ = false;
    // The application model.
    Ref<OVObjectID> applicationID_;
    Ref<Array> preloadedEntities_;
    bool preloadMetaObjects_ = false;
    Ref<MutableArray> loadedModules_ = MutableArray::array();
    // Property rows queued for the next loadModule, with their entities.
    std::vector<std::pair<Ref<Object>, Ref<OVEntity>>> postponedRoleProperties_;
    Ref<Array> udpBroadcastBlackList_;
    // Derived-value invalidation: the list and, per object and property id, the cached dependants
    // with the meta classes whose list entries they include.
    Ref<MutableDictionary> invalidationList_ = MutableDictionary::dictionary();
    struct DependencyEntry {
        Ref<MutableArray> dependants;
        std::vector<const Object*> honouredClasses;
    };
    std::unordered_map<const OVObject*, std::unordered_map<int32_t, DependencyEntry>> invalidationDependencies_;
    // Per object, the other objects whose cached dependants name it: what its removal must prune.
    std::unordered_map<const OVObject*, std::unordered_set<const OVObject*>> dependantOwners_;
    // The list's entries (nil for none) by meta class row and property row, found without their
    // key; the rows are held, so that no other row takes their addresses.
    struct OperandRecords {
        Ref<Object> txclass;
        Ref<Object> property;
        Ref<Array> records;
    };
    std::map<std::pair<const Object*, const Object*>, OperandRecords> operandRecords_;
    Array* operandRecords(Object& txclass, Object& property);
    // The ids of the application's modules and the modules they inherit from.
    static Ref<Array> moduleIdsOfApplication(OVObject* application);
    Ref<OVEditingContext> parentContext_;
    Ref<String> currentUser_;
    OVObject* requestingUser_ = nullptr;
    Ref<OVObject> actingUser_;
    bool lookingUpReadingUser_ = false;
    // While the read filter checks a list: the relationships it reads are filled for up to this
    // many objects of their fetch at once (the filter reads them of nearly every object anyway).
    size_t readFilterBatchLimit_ = 0;
    Ref<MutableDictionary> blobCacheDic_;
    // Owner identity → relationship key → {"add", "remove"} sets of destinations.
    Ref<MutableDictionary> flattenedModifications_;
    Ref<Dictionary> lastChangeRegistration_;

    // Refused (message 14) while changes are unsaved; runs on the master in pessimistic mode.
    bool runSchemaOperation(FunctionRef<bool(OVDatabaseChannel&)> operation);
    // The builders of the application model (OVDatabaseContextModelBuilding.cpp): one meta
    // property row into attributes, relationships and help entities, by its category kind.
    void addPropertyToEntity(TXProperty& property, OVEntity& entity, OVObject* application);
    // Named by the given name, else the property's; with a given name nothing is added (logged)
    // when the entity or an ancestor has a stored attribute of that name.
    Ref<OVAttribute> addAttributeToEntity(TXProperty& property, const String* name, OVEntity& entity);
    Ref<OVEntity> destinationEntityForProperty(TXProperty& property, OVObject* application);
    void addToOneWithForeignKey(TXProperty& property, OVEntity& entity, int32_t deleteRule, bool owns, OVObject* application);
    void addOneToManyWithBack(TXProperty& property, OVEntity& entity, int32_t deleteRule, bool owns, OVObject* application);
    void addDerivedRelationship(TXProperty& property, OVEntity& entity, bool toMany, OVObject* application);
    void addHistory(TXProperty& property, OVEntity& entity, OVObject* application);
    // "set<Name>:validFrom:" of a history property.
    void addActionsForProperty(TXProperty& property, OVEntity& entity);
    void addManyToMany(TXProperty& property, OVEntity& entity, OVObject* application);

    // Saving helpers.
    Ref<Array> objectsToSave();
    void forgetUnsavedWork();
    // Primary keys (OVDatabaseContextKeyReservations.cpp): the next key of the entity's reserved
    // block, a new block reserved when it is used up; nil when the adaptor reserves no keys.
    Ref<Number> reservedPrimaryKey(const OVEntity& entity);
    Ref<Number> selectedPrimaryKey(const OVEntity& entity, OVEntity* keyEntity, bool manual);
    // Blocks reserved inside a transaction of the master went with it.
    void dropKeyBlocksOfEndedTransaction();
    Ref<Array> insertedObjectsWithTakenKeys();
    void redrawTakenPrimaryKeys();
    void rekeyInsertedObject(OVObject& object, Number& key);
    // Raises SQLException (after refetch) on the first updated object whose row changed or went.
    void checkForConflicts();
    // Discards the unsaved work (refetch) and raises SQLException with message 21 of Entavo
    // filled with the failure text.
    [[noreturn]] void raiseConflict(const String& failure);
    // Whether the exception is the database's report of a serialization conflict with another
    // client (an SQLException of kind Conflict), after which the transaction is gone.
    static bool isSerializationConflict(const Exception& exception);
    // A save that loses a serialization conflict runs its transaction again, from the conflict
    // check on; its statements are then not run again one by one.
    bool writingSave_ = false;
    // The row's values of the keys the save writes for the object.
    Ref<Dictionary> writtenColumns(const Dictionary& row, const OVObjectID& objectID) const;
    // Reads the stored rows of identities of one table entity into `rows`; NO when the select fails.
    bool readStoredRows(const Array& objectIDs, OVEntity& entity, const String& keyName, OVStoredRows& rows);
    // A stored row's primary key and snapshot-type attributes (the null value for NULL).
    Ref<Dictionary> snapshotValuesOfRow(const OVStoredRows& rows, size_t row, const OVEntity& entity, const String& keyName);
    // Whether the stored row holds the object's snapshot value of every key the save writes for it,
    // compared as causesLockingFailureWithMessage compares them; `columns` keeps where the rows
    // hold each key, for all rows of one select.
    bool rowHoldsSnapshotOfWrittenKeys(const OVStoredRows& rows, size_t row, const OVObject& object, const Set* keys, const OVEntity& entity,
        const String& keyName, std::vector<OVStoredKeyColumn>& columns);
    // Stamps the objects to save that keep modification records.
    void stampModificationRecords();
    void didCommitSave();
    Ref<MutableDictionary> flattenedModificationsOf(OVObject& owner, const String& key);
    void writeDeletions();
    // The INSERTs of every inserted object, run in the order the objects were inserted (the last
    // held back, see executeStatementsJoiningRows).
    void writeInsertions(Ref<OVSQLExpression>& held);
    // The UPDATEs (and help-entity rows) of every updated object, held back as writeInsertions does.
    void writeUpdates(Ref<OVSQLExpression>& held);
    Ref<Array> insertStatementsForObject(OVObject& object, OVInsertColumnPlans& plans);
    // updateStatementsForChanges, adding to `statements` with the columns of the save's plans. With
    // `held`, the statement held back by the caller (see executeStatementsJoiningRows), the
    // object's first UPDATE row joins it where it can.
    void addUpdateStatementsForChanges(std::span<const Ref<Object>> keys, OVObject& object, OVUpdateColumnPlans& plans, MutableArray& statements,
        Ref<OVSQLExpression>* held);
    void runPostponedDeletions();
    // An undone change that brings a property back to its snapshot value writes nothing.
    void forgetChangeBackToSnapshot(OVObject& object, const String& property);
    // A saved object that comes back after a deletion is written again where it differs from
    // its snapshot.
    void markChangesSinceSnapshot(OVObject& object);
    Ref<MutableSet> objectsToBeDeletedBeforeSave_;
    Ref<MutableSet> objectsNotToBeDeletedBeforeSave_;
};

// Posted by a database context: a read that waits for the replica to catch up, before
// ("waitSeconds") and after.
DECLARE_NOTIFICATION_NAME(OVStartingRepClientSleepNotification);
DECLARE_NOTIFICATION_NAME(OVStoppingRepClientSleepNotification);
// Posted by a database context whose save ended without its commit (refused by validation, a
// failed statement, a conflict), after the rollback; the unsaved changes stay, unless a conflict
// refetched. Its did-save notice lists the deleted objects' identities under "deletedObjectIDs"
// beside the saved ones under "objectIDs": what moves with the database alone (stored contents)
// follows these two.
DECLARE_NOTIFICATION_NAME(OVEditingContextDidFailToSaveChangesNotification);
