#pragma once

#include "Entavo/Objects/OVObject.h"

class OVFormContext;

// A form context's stand-in for one object of the application context: an object of the same
// entity, registered in the form context, that user interfaces and custom logic use like the
// object itself. Its row holds only what the form changed (a value set to nil as the null value);
// every other value is read from the real object, so saves of other forms show through. Its
// relationships lead to stand-ins of the same form context. The form's save writes the changes
// into the real object (populateChangesToRealObject).
//
// The stand-in holds its real object; the form context holds its stand-ins. Main thread only.
class OVObjectProxy : public OVObject {
    OBJECT_CLASS(OVObjectProxy)
public:
    OVObjectProxy();
    ~OVObjectProxy() override;

    // initWithObject: a stand-in of the object's entity; nil for a nil object.
    static Ref<OVObjectProxy> proxyWithObject(OVObject* realObject);

    OVObject* realObject() const noexcept { return realObject_.get(); }
    // The application context's object behind a stand-in; any other object is itself.
    static OVObject* realObjectOf(OVObject* object)
    {
        return object && object->isObjectProxy() ? static_cast<OVObjectProxy*>(object)->realObject() : object;
    }
    void setRealObject(OVObject* realObject);
    // Stands for the application context's object made from the row this stand-in held (another
    // client's created row): the row is emptied, so that every value reads through again.
    void establishWith(OVObject& realObject);
    bool isEstablishedObject() const noexcept { return realObject_ != nullptr; }

    // Before the first change of a property the real object's value is kept for the locking check.
    void willChangeProperty(const String* key) override;
    // Relationship changes are remembered for the write-through (attributes live in the row).
    void didChangeProperty(const String* key) override;

    // YES when a property the form changed has changed in the real object since the form began
    // changing it (another form saved, or another client's change arrived); the message, when
    // asked, describes the first such property.
    bool causesProxyLockingFailureWithMessage(Ref<String>* message);
    // Writes the form's changes into the real object through its change checks, with the real
    // object's context in populating mode. A refused value raises: the save must not go on
    // with half of the changes.
    void populateChangesToRealObject();
    // Forgets the values changed in the form (the next read shows the real object) and the
    // real object's relationships and derived values.
    void invalidate() override;
    // The relationship caches of the stand-in and of its object: reading the stand-in's again
    // reads the object's, which would otherwise answer what it held before.
    void invalidateRelationForKey(const String& key) override;
    void invalidateRelationDics() override;
    // Lets go of the stand-ins its relationships hold, leaving the real object as it is: a
    // stand-in its form context drops may live on in a list, and two stand-ins holding each other
    // would keep each other alive with nothing to reach them.
    void forgetRelatedStandIns() { OVObject::invalidateRelationDics(); }
    // Forgets the locking snapshot and the inserted mark after a save, rollback or refetch.
    void clearProxySnapshot();
    bool hasLockingSnapshot() const noexcept { return lockingSnapshot_ != nullptr; }

protected:
    Object* valueBehindRow(const String& key) override;
    // An object of the application context given as a value becomes its stand-in in this form.
    Ref<Object> standInValueFor(OVObject& value) override;
    // The real object takes the key at once: the stand-in's identity is the real object's.
    void standInDidTakePrimaryKey(Object* primaryKey) override;
    // Relationships of a stand-in hold stand-ins only.
    void standInWillAddMember(OVObject& member) override;
    // "Can't generate objectID" when the stand-in stands for nothing.
    void standInHasNoIdentity() override;

private:
    OVFormContext* formContext() const;
    void populateRelationship(OVRelationship& relationship);
    void populateToManyRelationship(OVRelationship& relationship, const Array* proxies);

    Ref<OVObject> realObject_;
    // Property → the real object's value when the form first changed it (the null value for nil).
    Ref<MutableDictionary> lockingSnapshot_;
    // Names of the relationships changed in the form.
    Ref<MutableArray> changedRelationships_;
};
