#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class OVEditingContext;
class OVEntity;
class OVObject;

// One dependency of a derived property, seen from its operand: when the operand changes in an
// object, the derived property (its meta property id) is to be invalidated in the objects the
// record finds from that object. The kinds differ in how they find them: the object itself, the
// object under a to-one or to-many relationship back to the derived property's class, or the
// objects of that class whose key path leads to the object.
//
// Records are immutable once built; the invalidation list of a database context owns them.
class OVInvalidationRecord : public Object {
    OBJECT_CLASS(OVInvalidationRecord)
public:
    // initWithInvalidationProperty: — raises InternalInconsistencyException for a nil row.
    explicit OVInvalidationRecord(Object* derivedProperty);
    OVInvalidationRecord() = default;

    int32_t invalidationPropertyId() const noexcept { return invalidationPropertyId_; }
    Ref<OVObject> invalidationPropertyWithEditingContext(OVEditingContext& context) const;
    // The dependants (OVPropertyID with their objects) of a change of the object; nil for none.
    virtual Ref<Array> dependentPropertyIDsForObject(OVObject& changed) const;
    Ref<String> description() const override;

protected:
    // The derived property row of the id in the object's meta class or its ancestors.
    Object* derivedPropertyInClassOf(OVObject& object) const;

private:
    int32_t invalidationPropertyId_ = 0;
};

// The changed object itself depends.
class OVOwnerInvalidationRecord : public OVInvalidationRecord {
    OBJECT_CLASS(OVOwnerInvalidationRecord)
public:
    using OVInvalidationRecord::OVInvalidationRecord;
    OVOwnerInvalidationRecord() = default;
    Ref<Array> dependentPropertyIDsForObject(OVObject& changed) const override;
};

// The object under a to-one relationship of the changed object (the inverse of a to-many
// relationship of the derived property's class) depends.
class OVOneToManyBackInvalidationRecord : public OVInvalidationRecord {
    OBJECT_CLASS(OVOneToManyBackInvalidationRecord)
public:
    // Raises InternalInconsistencyException for a nil key.
    OVOneToManyBackInvalidationRecord(Object* derivedProperty, const String* key);
    OVOneToManyBackInvalidationRecord() = default;
    const Ref<String>& key() const noexcept { return key_; }
    Ref<Array> dependentPropertyIDsForObject(OVObject& changed) const override;

private:
    Ref<String> key_;
};

// Every object under a to-many relationship of the changed object depends.
class OVManyToManyBackInvalidationRecord : public OVInvalidationRecord {
    OBJECT_CLASS(OVManyToManyBackInvalidationRecord)
public:
    OVManyToManyBackInvalidationRecord(Object* derivedProperty, const String* key);
    OVManyToManyBackInvalidationRecord() = default;
    const Ref<String>& key() const noexcept { return key_; }
    Ref<Array> dependentPropertyIDsForObject(OVObject& changed) const override;

private:
    Ref<String> key_;
};

// The objects of the derived property's entity whose key path (all to-one) leads to the changed
// object depend: found by the foreign key of the path's last step. The store is read only for a
// cached derived property of a saved object; otherwise the objects in memory are searched.
class OVToOneInvalidationRecord : public OVInvalidationRecord {
    OBJECT_CLASS(OVToOneInvalidationRecord)
public:
    OVToOneInvalidationRecord(Object* derivedProperty, OVEntity* fetchEntity, const String& key);
    OVToOneInvalidationRecord() = default;
    ~OVToOneInvalidationRecord() override;
    OVEntity* fetchEntity() const noexcept { return fetchEntity_.get(); }
    const Ref<String>& key() const noexcept { return key_; }
    Ref<Array> dependentPropertyIDsForObject(OVObject& changed) const override;

private:
    Ref<OVEntity> fetchEntity_;
    Ref<String> key_;
};
