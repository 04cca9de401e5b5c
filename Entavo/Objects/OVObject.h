#pragma once

#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Entavo/Objects/OVValueRow.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Date;
class Exception;
class FBFormatter;
class Number;
class OVAttribute;
class OVCustomClassProtocol;
class OVDatabaseChannel;
class OVEditingContext;
class OVEntity;
class OVGlobalID;
class OVObject;
class OVObjectID;
class OVQualifier;
class OVRelationCarrier;
class OVRelationship;
class OVRemoteObjectCarrier;
class TXClassDescription;
class TXPropertyDescription;
struct OVKeyResolution;
class Key;
struct OVRowPlan;

// An object's stored values by name, answered the way a dictionary answers them; the values live
// in the object's row (values under names that are no attribute beside it). Reading or changing
// them runs no change sequence.
class OVStoredValues {
public:
    explicit OVStoredValues(OVObject& object) : object_(object) {}
    Object* objectForKey(const String& key) const;
    Object* objectForKey(std::string_view key) const;
    // nil removes the value.
    void setObjectForKey(Object* value, const String& key);
    void setObjectForKey(Object* value, std::string_view key);
    void removeObjectForKey(const String& key) { setObjectForKey(nullptr, key); }
    // Every stored value in a dictionary of its own.
    Ref<MutableDictionary> dictionary() const;

private:
    OVObject& object_;
};

// The one enterprise-object class: every business object and every meta row. An object knows its
// entity, the editing context it is registered in, its attribute values, the carriers of its
// relationships, a change snapshot and transient values. Behaviour per entity lives in the
// entity's custom-logic instance (OVCustomClassProtocol), not in subclasses.
//
// Storage: the attribute values sit in a row indexed by the attribute's slot on the entity
// (OVEntity::resolutionForKey), the relationship carriers in a second row made on first use, the
// snapshot is a copy of the value row; values under names that are no attribute, transient values
// and remote carriers live in dictionaries made only when they hold something; the snapshot and
// those dictionaries sit in one side block made on first use; values assumed while a change is
// checked live in one list for all objects.
//
// Reads go through valueForKey (one fixed resolution order), changes through takeValueForKey and
// its family (rights, rules, custom logic, snapshot, undo, store, notification). Objects are used
// only on the main thread.
//
// Files: OVObject.cpp (data, creation, identity, row state, snapshot, transient values, typed
// accessors, services), OVObjectValues.cpp (value resolution), OVObjectChanges.cpp (the change
// sequence), OVObjectRelationships.cpp (carriers), OVObjectDerived.cpp (derived properties),
// OVObjectCustomLogic.cpp (custom-logic entry points).
class OVObject : public OVRelationCarrierMember, public SRMapPresentableObjectProtocol {
    OBJECT_CLASS(OVObject)
public:
    OVObject();
    ~OVObject() override;

    // Creation. An instance of the class the entity names when that is OVObject or derives from
    // it, else a plain OVObject; neither registered nor inserted. nil for a nil entity. The name is
    // looked up among the aliases first, then in the class registry.
    static Ref<OVObject> createObjectForEntity(OVEntity* entity);
    // The class createObjectForEntity makes the entity's objects of, and the object made of it:
    // for a caller that makes many objects of one entity.
    static const Class& objectClassForEntity(const OVEntity& entity);
    static Ref<OVObject> createObjectOfClass(const Class& objectClass, OVEntity* entity);
    // Makes the name stand for the object class wherever an entity names the class of its objects:
    // for a class whose own runtime name another class holds (models name the shape records
    // "BezierPath", the graphics layer's path). A class that is not OVObject or derived from it is
    // refused with a log line; a name registered again stands for the new class.
    static void registerObjectClassAlias(std::string_view name, const Class& objectClass);
    // initWithEntity: — keeps the entity; answers NO for a nil entity (the caller drops the object).
    virtual bool initWithEntity(OVEntity* entity);
    static Ref<String> stringForObjectValue(Object* value, const String& format);

    // Identity.
    OVObjectID* objectID();
    // Makes the objectID, unless it is made, from what primaryKey answers now and the entity
    // manager's identifier of the object's entity: a fetch makes each identity with the object
    // from what it has just read.
    void identifyByPrimaryKey(const Number& primaryKey, int32_t entityIdentifier);
    Ref<Object> primaryKey();
    // The same with the name of the entity's primary-key attribute given, interned: a reader of many
    // objects of one entity looks it up once.
    Ref<Object> primaryKeyNamed(const Key& name);
    // The identity, once made, stays with the object when the key is set again.
    OVObject& setPrimaryKey(Object* primaryKey);
    // A new key and with it a new identity: for an unsaved object whose key another writer took.
    void replacePrimaryKey(Object* primaryKey);
    // The key was the object's own when it was inserted, not one its context drew: a save never
    // draws it again.
    bool keyChosenBeforeInsertion() const noexcept { return keyChosenBeforeInsertion_; }
    void setKeyChosenBeforeInsertion(bool flag) { keyChosenBeforeInsertion_ = flag; }
    Ref<OVGlobalID> globalID();
    Ref<String> description() const override;
    OVEntity* entity() const noexcept { return entity_.get(); }
    void setEntity(OVEntity* entity);
    bool isMemberOfEntity(const OVEntity* entity) const;
    bool isKindOfEntity(const OVEntity* entity) const;
    bool isKindOfEntityNamed(const String& name) const;
    bool isMemberOfEntityNamed(const String& name) const;
    // YES when the list holds "<entity>::<key>" for the entity or any ancestor.
    bool keyInList(const String& key, const Array* list) const;
    // The entity's meta class row; nil for entities without one.
    TXClassDescription* txclass() const;

    // Editing context and channel. The context owns its objects; an object's link to it is weak,
    // so objects held elsewhere never keep a context alive, and turns nil when the context dies.
    OVEditingContext* editingContext() const noexcept;
    void setEditingContext(OVEditingContext* context);
    void releaseEditingContext();
    OVDatabaseChannel* databaseChannel() const noexcept { return databaseChannel_; }
    void setDatabaseChannel(OVDatabaseChannel* channel) { databaseChannel_ = channel; }

    // Row state.
    // YES for a form context's stand-in of another context's object (OVObjectProxy): its row holds
    // only the values changed in the form, and an empty slot reads the object it stands for.
    bool isObjectProxy() const noexcept { return isObjectProxy_; }
    bool isInsertedObject() const noexcept { return isInsertedObject_; }
    bool isUpdatedObject();
    bool isValid() const noexcept { return isValid_; }
    bool isValidating() const noexcept { return isValidating_; }
    void setValid();
    void setIsValidating();
    void invalidateValueDic() { isValid_ = false; }
    void setValueDicIsValid() { isValid_ = true; }
    void setPreloadedObject() { preloadedObject_ = true; }
    bool preloadedObject() const noexcept { return preloadedObject_; }
    int32_t saveCounter() const noexcept { return saveCounter_; }
    void increaseSavePointer() { ++saveCounter_; }
    void setSuppressDeletion(bool flag) { suppressDeletion_ = flag; }
    bool suppressDeletion() const noexcept { return suppressDeletion_; }
    void setSnapShotMode(bool flag) { snapshotMode_ = flag; }
    bool isFault() const noexcept { return isFault_; }
    void setIsFault(bool flag) { isFault_ = flag; }
    // Drops the relationship values, forgets current uncached derived values, marks the row invalid.
    // Rows that cache lookups drop them here as well.
    virtual void invalidate();
    void markForValidateForSave();
    void markObjectAsUpdated();
    bool propertyHasBeenModifiedSinceLastSave(const String& key);

    // The stored values, loading the row first when it is invalid, not inserted and attached.
    OVStoredValues valueDic() { return valueDicWithSnapshotMode(false); }
    OVStoredValues valueDicWithoutAwakeFromFetch() { return valueDicWithSnapshotMode(true); }
    OVStoredValues valueDicWithSnapshotMode(bool snapshotMode);
    // Replaces the values and marks the row valid.
    void setValueDic(const Dictionary& values);
    // The stored values as they are, never loading.
    OVStoredValues rawValueDic() { return OVStoredValues(*this); }
    // The stored value of the key (borrowed; the null value as stored), loading the row first
    // like valueDic; takeStoredValueForKey stores one without the change sequence (nil removes).
    Object* storedValueForKey(const String& key);
    void takeStoredValueForKey(Object* value, const String& key);

    // Snapshot of the snapshot-type attributes before the first change since the last commit, by
    // name with the null value for nil; nil while there is none. Made on each call.
    Ref<Dictionary> snapshotDic() const;
    void clearSnapshotDic();
    // Whether a change since the last commit took the snapshot already (only the first one does).
    bool tookFirstChangeOfTransaction() const noexcept { return alreadySnapshotInFirstWillChange_; }
    void transactionDidCommitOrFail();
    void revertChangesUsingSnapshot();

    // Lifecycle hooks sent by the editing contexts.
    virtual void awakeFromInsertionInEditingContext(OVEditingContext& context);
    void awakeFromFetchInEditingContextCall(OVEditingContext& context);
    virtual void awakeFromFetchInEditingContext(OVEditingContext& context);

    // Transient values, never saved.
    void setIVarObject(Object* value, const String& key);
    Ref<Object> iVarObjectForKey(const String& key) const;
    void removeIVarObjectForKey(const String& key);
    void setIVarBOOL(bool flag, const String& key);
    bool iVarBOOLForKey(const String& key) const;

    // Typed accessors through valueForKey and takeValueForKey.
    bool boolForKey(const String& key);
    Ref<Date> dateForKey(const String& key);
    int32_t integerForKey(const String& key);
    float floatForKey(const String& key);
    double doubleForKey(const String& key);
    // The value rounded half away from zero to three decimals; nil stays nil.
    Ref<Object> tripleValueForKey(const String& key);
    bool setInteger(int32_t value, const String& key);
    bool setFloat(float value, const String& key);
    bool setDouble(double value, const String& key);

    // Privilege bits of "privileges" (511 = all nine when unset).
    void grantPrivileges(int32_t mask);
    void withDrawPrivileges(int32_t mask);

    // Services.
    Ref<Array> refetch();
    Ref<Array> valuesForDetailKey(const String& relationshipName, OVQualifier* additionalQualifier);
    Ref<Object> lastModification();
    bool shouldPopulateDataWithRemoteModification(const Date* date);
    bool wasCreatedVeryRecently();
    // A plain text dump; an object met again on the way is written as its opening and closing
    // tag only, so cycles end.
    Ref<String> xmlRepresentation();

    // Value access (OVObjectValues.cpp). valueForKey answers in the fixed resolution order of
    // ownValueForKey.
    Ref<Array> valuesForKeys(const Array& keys);
    Ref<Array> objectsForKeys(const Array& keys) { return valuesForKeys(keys); }
    Ref<Object> calculatedValueForKey(const String& key);
    Ref<Object> proposedValueForKey(const String& key);
    Ref<Data> derivedDataForKey(const String& key);
    // The object this one stands for: itself, or the destination of its care relationship. A row
    // class standing for another object overrides it.
    virtual Ref<Object> representedObject();
    OVRemoteObjectCarrier* remoteObjectCarrierForKey(const String& key);
    void assumeValue(Object* value, const String* property);
    void discardAssumptionForProperty(const String& property);
    void setBlobIdent(const String* ident, const String& key);
    Ref<String> blobIdentForKey(const String& key);

    // The change sequence (OVObjectChanges.cpp). Setters answer YES when the value is stored or
    // already equal, NO when refused. Object's takeValueForKey (a key by reference, no answer)
    // runs the same sequence.
    using Object::takeValueForKey;
    bool shouldChangeProperty(const String& key);
    bool shouldChangePropertyToValue(const String& key, Object* value);
    bool takeValueForKey(Object* value, const String* key);
    bool takeValueForKey(Object* value, const String* key, bool suppressForwardToInverseRelationship);
    bool takeValueForKeyForce(Object* value, const String* key, bool force);
    bool forceValue(Object* value, const String* key) { return takeValueForKeyForce(value, key, true); }
    bool resetValueForKey(const String* key) { return takeValueForKeyForce(nullptr, key, true); }
    bool takeValueForKey(Object* value, const String* key, bool suppressForwardToInverseRelationship, bool force);
    // The value an attribute stores for a proposed one: the attribute's correction (OVAttribute::
    // correctedValue); a row class that stores some values differently (nil for blank texts)
    // overrides it.
    virtual Ref<Object> correctedValueForAttribute(const OVAttribute& attribute, Object* value) const;
    // The raw setter for values from the store, other clients or a snapshot: the change runs with
    // direct update activity suppressed.
    void setValueForKey(Object* value, const String& key);
    // Virtual for the objects of a form context, which keep their own change snapshot.
    virtual void willChangeProperty(const String* key);
    virtual void didChangeProperty(const String* key);
    // Undo targets: dictionaries {"key", "value"} and {"key", "object"}.
    void takeValueForKeyWithUndoDic(Dictionary& undoDic);
    void removeObjectFromRelationsipWithUndoDic(Dictionary& undoDic);
    void addObjectToRelationsipWithUndoDic(Dictionary& undoDic);

    // Relationship carriers (OVObjectRelationships.cpp). The carrier of a relationship of the
    // entity, created on first use; with shouldHaveOne an invalid carrier is filled through the
    // editing context first.
    OVRelationCarrier* relationCarrierForKey(const String& key) { return relationCarrierForKey(key, true); }
    OVRelationCarrier* relationCarrierForKey(const String& key, bool shouldHaveOne);
    bool isRelationshipFired(const String& key);
    // Keeps both sides of a relationship in step: the member joins (leaves) this object's carrier
    // and this object joins (leaves) the member's inverse carrier; the foreign key follows.
    bool addObjectToBothSidesOfRelationshipWithKey(OVObject* object, const String& key,
        bool suppressForwardToInverseRelationship, bool force);
    bool removeObjectFromBothSidesOfRelationshipWithKey(OVObject* object, const String& key,
        bool preventDeletion, bool suppressForwardToInverseRelationship, bool force);

    // Derived properties (OVObjectDerived.cpp).
    void invalidateDerivedProperty(Object* property) { invalidateDerivedProperty(property, true); }
    void invalidateDerivedProperty(Object* property, bool validate);
    void invalidateDerivedPropertyNamed(const String& name) { invalidateDerivedPropertyNamed(name, true); }
    void invalidateDerivedPropertyNamed(const String& name, bool validate);
    void invalidateDerivedProperties();
    void invalidateDerivedPropertiesDependingOnOperandWithPrefix(const String& prefix);
    void invalidateDerivedAttributes();
    bool validateUncachedDerivedAttributeNamed(const String& name) { return validateUncachedDerivedAttributeNamed(name, false); }
    bool validateUncachedDerivedAttributeNamed(const String& name, bool force);
    void updateCachedDerivedProperties() { updateCachedDerivedProperties(true); }
    void updateCachedDerivedProperties(bool includeUncached);
    void recalculateAllDerivedNonCachedProperties();
    bool derivedPropertyHasAlreadyBeenUpdatedDuringCurrentEventLoop(const String&) const { return false; }
    void performPostponeHandling();

    // Custom logic (OVObjectCustomLogic.cpp). nil while the context deletes the object.
    OVCustomClassProtocol* customInstance() const;
    Ref<Array> changePropertyRules() const;
    // The custom logic's rules; a row class with rules of its own overrides this.
    virtual Ref<Array> saveObjectRules() const;
    Ref<Array> deleteObjectRules() const;
    void objectWillBeDeleted();

    // Relationship upkeep and loading ------------------------------------------------------------
    // Carriers (OVObjectRelationships.cpp). relationCarrierForKey(key, validate) fills an invalid
    // carrier only when asked to; the shouldHaveOne flag has no effect.
    OVRelationCarrier* relationCarrierForKey(const String& key, bool validate, bool /*shouldHaveOne*/)
    {
        return relationCarrierForKey(key, validate);
    }
    OVRelationCarrier* relationCarrierForKeyShouldHaveOne(const String& key, bool /*shouldHaveOne*/)
    {
        return relationCarrierForKey(key, true);
    }
    // Sets a carrier's value without checks; a to-many carrier given a list also sets the to-one
    // inverse of every member.
    void validateRelationCarrierForKey(const String* key, Object* value) override;
    void validateRelationCarrierWithValue(const Array& fetchResult, const String& key);
    // The fetch that read the object last, for its carriers: those made later take it too, so a
    // fetched row makes no carrier of its own.
    void setFetchIdent(uint32_t fetchIdent);
    // A stand-in also drops its object's cache (OVObjectProxy).
    virtual void invalidateRelationForKey(const String& key);
    void invalidateRelationsForKeys(const Array& keys);
    // Every carrier invalid; remote-object carriers and transient values dropped.
    virtual void invalidateRelationDics();
    void validateToManyRelations();
    // Raw carrier access: no checks, undo or notifications, this side only.
    void addObjectToRelationCarrierForKey(OVObject* object, const String& key);
    void removeObjectFromRelationCarrierForKey(OVObject* object, const String& key);
    void removeValueFromBothSidesOfRelationshipWithKey(OVObject* object, const String& key)
    {
        removeObjectFromRelationCarrierForKey(object, key);
    }

    // Both sides in step (OVObjectRelationshipUpkeep.cpp, OVObjectRelationshipLists.cpp). The
    // answers are YES on success; plural forms stop at the first refusal and keep what they did.
    bool addObjectToBothSidesOfRelationshipWithKey(OVObject* object, const String& key)
    {
        return addObjectToBothSidesOfRelationshipWithKey(object, key, false, false);
    }
    bool addObjectToBothSidesOfRelationshipWithKey(OVObject* object, const String& key, bool suppressForwardToInverseRelationship)
    {
        return addObjectToBothSidesOfRelationshipWithKey(object, key, suppressForwardToInverseRelationship, false);
    }
    bool addObjectsToBothSidesOfRelationshipWithKey(const Array* objects, const String& key, bool force = false);
    bool removeObjectFromBothSidesOfRelationshipWithKey(OVObject* object, const String& key, bool preventDeletion = false,
        bool suppressForwardToInverseRelationship = false)
    {
        return removeObjectFromBothSidesOfRelationshipWithKey(object, key, preventDeletion, suppressForwardToInverseRelationship, false);
    }
    bool removeObjectFromBothSidesOfRelationshipWithKeyForce(OVObject* object, const String& key, bool force)
    {
        return removeObjectFromBothSidesOfRelationshipWithKey(object, key, false, false, force);
    }
    bool removeObjectsFromBothSidesOfRelationshipWithKey(const Array* objects, const String& key, bool preventDeletion = false,
        bool suppressForwardToInverseRelationship = false, bool force = false);
    bool removeObjectsFromBothSidesOfRelationshipWithKeyForce(const Array* objects, const String& key, bool force)
    {
        return removeObjectsFromBothSidesOfRelationshipWithKey(objects, key, false, false, force);
    }
    // Forced unless a force flag is given; a given NO is honoured (the rights are checked).
    bool removeAllObjectsFromBothSidesOfRelationshipWithKey(const String& key, bool preventDeletion = false)
    {
        return removeAllObjectsFromBothSidesOfRelationshipWithKey(key, preventDeletion, false, true);
    }
    bool removeAllObjectsFromBothSidesOfRelationshipWithKeyForce(const String& key, bool force)
    {
        return removeAllObjectsFromBothSidesOfRelationshipWithKey(key, false, false, force);
    }
    bool removeAllObjectsFromBothSidesOfRelationshipWithKey(
        const String& key, bool preventDeletion, bool suppressForwardToInverseRelationship, bool force);
    // Exactly the distinct members of the list: missing ones added, the others removed.
    bool setObjectsForRelationshipWithKey(const Array* objects, const String& key, bool suppressForwardToInverseRelationship = false);
    // Removed members are only detached and handed back through removedObjects when given.
    bool setObjectsForRelationshipWithKeyRemovedObjects(const Array* objects, const String& key, Ref<Array>* removedObjects);

    // Help objects and mandatory destinations (OVObjectDestinations.cpp).
    Ref<OVObject> createIntermediateForRelationshipNamed(const String& propertyName, OVObject& object);
    void createDestinationObjects();
    void createDestinationObjectForRelationship(OVRelationship& relationship);

    // Loading rows and change dictionaries (OVObjectLoading.cpp).
    // The attributes are OVAttribute objects, parallel to the values.
    void setValues(const Array& values, const Array& attributes, OVDatabaseChannel* channel, bool all = false);
    // The first `count` attributes with one value each (nil attributes are passed over). Values
    // the channel decoded already (`decoded`) are not imported through the context again.
    void setValues(const Ref<Object>* values, size_t count, const std::vector<Ref<OVAttribute>>& attributes, OVDatabaseChannel* channel,
        bool decoded, bool all = false);
    // What valueForKey answers for the key, an attribute of the object's entity resolved to
    // `resolution`, read straight from the row where that is the answer (a plain object, a stored
    // attribute without large value or remote blob, no assumed value); false where only
    // valueForKey knows. A save reads each column of its rows this way.
    bool readStoredValue(const OVKeyResolution& resolution, const Key& key, Object*& value);
    // The same through a plan made for the object's entity; a fetch makes it once for all its rows.
    static OVRowPlan rowPlan(const OVEntity* entity, const std::vector<Ref<OVAttribute>>& attributes, bool all = false);
    void setValues(const Ref<Object>* values, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel, bool decoded);
    // The same for values the channel decoded, each value the row keeps taken from `values` (left
    // nil there) rather than shared.
    void takeDecodedValues(Ref<Object>* values, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel);
    // What the object holds where the plan's column goes (borrowed): what setValues compares the
    // column with. nil when nothing, or when the column does not go to a place of the row.
    Object* valueOfPlannedColumn(const OVRowPlan& plan, size_t column) const;
    // The object's snapshot value where the plan's column goes (borrowed); nil when none, or when
    // the column does not go to a snapshot place.
    Object* snapshotValueOfPlannedColumn(const OVRowPlan& plan, size_t column) const;
    void setValuesFromDic(const Dictionary& values);
    void setValueFromDic(Object* value, const String& key, OVEntity& entity);
    void postponeSettingOfRelationship(OVRelationship* relationship);
    void finallyPerformSettingOfRelationships();
    void validateValuesFromDic(const Dictionary& values);
    void takeValuesFromDic(const Dictionary& values);

    // Key-value dictionaries (OVObjectKeyValueDics.cpp). leaveOutNulls is the "includeNulls:" flag,
    // whose YES leaves nil values out.
    Ref<MutableDictionary> keyValueDic() { return keyValueDicConcreteOnly(true, false, false, nullptr); }
    Ref<MutableDictionary> keyValueDicIgnoringNulls() { return keyValueDicConcreteOnly(true, true, false, nullptr); }
    Ref<MutableDictionary> keyValueDicForUDPPopulation(const Array* keys) { return keyValueDicConcreteOnly(true, false, false, keys); }
    Ref<MutableDictionary> keyValueDicConcreteOnly(bool concreteOnly, bool leaveOutNulls = false, bool skipDataAttributes = false,
        const Array* keys = nullptr);
    // Here the flag's YES includes nil values as the null marker.
    Ref<MutableDictionary> keyValueDicForKeys(const Array& keys, bool includeNulls = false);
    Ref<MutableDictionary> keyValueDicForKeysPlusPrimayKeyAndClassId(const Array& keys);
    // --------------------------------------------------------------------------------------------

    // Validation and optimistic locking (OVObjectValidation.cpp). A refusal is an exception object
    // (internal inconsistency, not raised) whose reason is the text; nil accepts.
    std::shared_ptr<Exception> validateForSave();
    std::shared_ptr<Exception> validateForDelete();
    // Whether the current user may delete the object.
    bool shouldDelete();
    // YES when a value of the snapshot changed in the store since it was read: the context reads
    // the current values (valueDicForKeys). The message, when asked, describes the first conflict.
    bool causesLockingFailureWithMessage(Ref<String>* message);
    bool causesLockingFailureWithMessage(Ref<String>* message, const Dictionary* databaseValueDic);
    // Whether the snapshot value of the key is the stored value (the null value for NULL) as the
    // check above compares them; YES where that check would not compare (no snapshot, a key
    // outside it, a black-listed property, nil stored value).
    bool snapshotHoldsStoredValue(const String& key, Object* storedValue) const;
    // Whether a snapshot value (left) and a value read from the store (right) are the same value
    // of the attribute (nil: compared without one).
    static bool leftValueIdenticaltoRightValue(Object* left, Object* right, const OVAttribute* attribute);

    // Application-level object locks in the store's "ObjectLocking" rows, taken through the
    // editing context. YES when the object is locked for this editing context; otherwise the
    // holder's user name goes to userName. Without "ObjectLocking" in the model every lock succeeds and nothing is stored.
    bool lock(Ref<String>* userName);
    void unlock();

    // Duplication along the meta model (OVObjectDuplication.cpp): phase one creates duplicates and
    // copies the duplicated properties, phase two wires the references that are not duplicated.
    static Ref<OVObject> createDuplicateForObject(OVObject& source);
    static Ref<OVObject> createDuplicatePhaseOneForObject(OVObject& source);
    static void createDuplicatePhaseTwoForObject(OVObject& source);
    // A copy with the owned members, by the model alone; keysByEntityName lists further keys to
    // copy per entity name.
    Ref<OVObject> createCopyWithDic(const Dictionary* keysByEntityName);

    // Roles and entity upgrade (OVObjectRoles.cpp). Role names may carry a module prefix
    // ("CRM_Customer"), which is dropped.
    Ref<OVObject> role(const String& roleName);
    void takeRole(const String& roleName);
    // Raises InternalInconsistencyException when the role is not assigned.
    void discardRole(const String& roleName);
    bool upgradeToEntityNamed(const String& entityName, bool force);
    void become(const String& entityName);

    // Presentable-object protocol and meta-object extensions (OVObjectPresentable.cpp).
    Ref<Object> x() override;
    Ref<Object> y() override;
    Ref<String> bitmap() override;
    Ref<String> mark() override;
    Ref<String> objectStringIdentifier() override;
    Ref<String> infoText() override;
    // Deprecated: logs and answers nil.
    Ref<Object> presentableObject();
    // The display text: the meta class's string-representation property, else that of the
    // represented object, else "<class name>".
    Ref<String> stringRepresentation();
    static Ref<OVObject> createFaultForEntity(OVEntity* entity);
    // The ordering of the primary keys.
    ComparisonResult compare(OVObject& other);
    // The link rows ("TXRelation") that start at the object.
    Ref<Object> relations();
    Ref<String> valueDecr();
    // The objects the link rows lead to, of the property's links only when one is given.
    Ref<Array> linkedObjectsForProperty(OVObject* property);
    bool linkObject(OVObject& object) { return linkObject(object, nullptr); }
    // Raises InternalInconsistencyException when the two objects are linked already, or when the
    // class of either keeps no links; nothing is inserted then.
    bool linkObject(OVObject& object, OVObject* property);

protected:
    // Stand-in hooks, asked only of objects marked with setObjectProxy, so that other objects pay
    // one flag test at most. The answer for an attribute the stand-in's own row holds nothing for
    // (borrowed);
    virtual Object* valueBehindRow(const String& key) { return nullptr; }
    // the value the stand-in takes when given an object (another context's object becomes its
    // stand-in);
    virtual Ref<Object> standInValueFor(OVObject& value) { return Ref<Object>(&value); }
    // after it took a primary key;
    virtual void standInDidTakePrimaryKey(Object* primaryKey) {}
    // before an object joins one of its relationships (raises for one that is no stand-in);
    virtual void standInWillAddMember(OVObject& member) {}
    // when its identity is asked and it has no key (raises when it stands for nothing).
    virtual void standInHasNoIdentity() {}
    void setObjectProxy() { isObjectProxy_ = true; }

    // The fixed resolution order: key path, text suffixes, format suffix, assumed value,
    // attribute, relationship, registered key accessor, custom-logic value, remote object,
    // history value, transient value.
    Ref<Object> ownValueForKey(const String& key) override;
    void ownTakeValueForKey(Object* value, const String& key) override;

private:
    friend class OVStoredValues;

    // The entity's instance, also while the object is being deleted.
    OVCustomClassProtocol* entityCustomInstance() const;
    bool isBeingDeleted() const;

    // What the rights model derives from a changed key (OVObjectPrivileges.cpp): privileges set
    // without a group take the owner's one group; object privileges on an object without
    // privileges grant all of them.
    void followRightsModelAfterChangeOf(const String& key);

    // Storage (OVObjectStorage.cpp).
    // Valid until the entity resolves another key: keep a copy across anything that may.
    const OVKeyResolution& resolutionForKey(const String& key) const;
    void loadRowIfInvalid(bool snapshotMode)
    {
        if (!isValid_ && !isValidating_ && !isInsertedObject_ && editingContext_)
            loadRow(snapshotMode);
    }
    void loadRow(bool snapshotMode);
    // setValues, taking the values the row keeps from `takeable` (the values themselves) when given.
    void loadValues(const Ref<Object>* values, Ref<Object>* takeable, size_t count, const OVRowPlan& plan, OVDatabaseChannel* channel,
        bool decoded);
    // The stored value of the key without loading (borrowed); nullptr when none is stored.
    Object* rowValueForKey(const String& key) const;
    Object* rowValue(uint32_t valueSlot) const noexcept { return values_.at(valueSlot); }
    void setRowValue(const OVKeyResolution& resolution, Ref<Object> value);
    void setRowValueForKey(Object* value, const String& key);
    OVRelationCarrier* carrierInSlot(uint32_t slot) const;
    void setCarrierInSlot(uint32_t slot, OVRelationCarrier* carrier);
    void takeSnapshot();
    // Drops the values assumed for this object (OVObjectValues.cpp).
    void forgetAssumptions();
    // The snapshot value of the key: the null value for a snapshot-type attribute without value,
    // nullptr for keys outside the snapshot or without one.
    Object* snapshotValueForKey(const String& key) const;
    // The read steps after the key's form is settled (OVObjectValues.cpp).
    Object* storedValueOfLastResolvedKey(const String& key);
    bool cachedRelationshipValue(const String& key, Object*& value);
    Ref<Object> valueForPlainKey(const String& key, FBFormatter* formatter);
    Ref<Object> attributeValue(const OVKeyResolution& resolution, const String& key);
    OVRelationCarrier* relationCarrierForResolution(const OVKeyResolution& resolution, const String& key, bool shouldHaveOne);
    static OVRelationship* sharedRootRelationship(OVRelationship& relationship);
    // The key's carrier or the one it shares, without making either.
    OVRelationCarrier* existingRelationCarrier(const String& key);

    // What every read touches comes first, so that a read of an object not in the processor's
    // caches misses as few cache lines as it can.
    Ref<OVEntity> entity_;
    OVValueRow values_;
    OVValueRow carriers_;
    bool isValid_ = false;
    bool isValidating_ = false;
    bool isInsertedObject_ = false;
    bool isObjectProxy_ = false;
    WeakRef<OVEditingContext> editingContext_;
    OVDatabaseChannel* databaseChannel_ = nullptr;
    // What an object holds only once changed, or in rarer cases: one block made on first use, so
    // that a fetched object that is only read pays a pointer for it.
    struct SideParts {
        OVValueRow snapshot;
        // Values under names that are no attribute of the entity (blob idents, loaded extras).
        Ref<MutableDictionary> otherValues;
        Ref<MutableDictionary> remoteObjectCarriers;
        Ref<MutableArray> validDerivedAttributes;
        Ref<MutableDictionary> transientValues;
        Ref<MutableArray> alreadyUpdatedProperties;
        Ref<MutableArray> postponedPropertyUpdates;
        // Relationships whose foreign key names an object not yet in the context (OVObjectLoading.cpp).
        Ref<MutableArray> postponedRelationshipSettings;
    };
    SideParts& sideParts();
    std::unique_ptr<SideParts> side_;
    Ref<OVObjectID> objectID_;
    int32_t saveCounter_ = 0;
    uint32_t fetchIdent_ = 0;
    bool alreadySnapshotInFirstWillChange_ = false;
    bool hasSnapshot_ = false;
    bool suppressDeletion_ = false;
    bool isFault_ = false;
    bool preloadedObject_ = false;
    bool snapshotMode_ = false;
    bool keyChosenBeforeInsertion_ = false;
};

// The notification posted after every change, with {"propertyName": key}.
DECLARE_NOTIFICATION_NAME(OVObjectDidChangeNotification);

// YES when the ancestor is the class or one of its superclasses.
bool isDerivedFrom(const Class& cls, const Class& ancestor);
