#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>

// Names one property of one stored object by the object's key ("txobjectId") and the meta
// property's key ("txpropertyId"). It may also point at the object itself, weakly: the entity
// manager clears it (invalidateObject) when the object lets go of its editing context, and it is
// nil once the object is gone; then only the two numbers are meaningful.
class OVPropertyID : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(OVPropertyID)
public:
    OVPropertyID() = default;
    OVPropertyID(int32_t objectId, int32_t propertyId) : objectId_(objectId), propertyId_(propertyId) {}
    // nil without an object; the object id is the object's "txobjectId" value.
    static Ref<OVPropertyID> propertyIDWithObject(Object* object, int32_t propertyId);
    // nil without a property; the property id is the meta property row's "txpropertyId" value.
    static Ref<OVPropertyID> propertyIDWithObject(Object* object, Object* property);
    static Ref<OVPropertyID> propertyIDWithObjectId(int32_t objectId, int32_t propertyId);

    Object* object() const noexcept { return object_.get(); }
    int32_t objectId() const noexcept { return objectId_; }
    int32_t propertyId() const noexcept { return propertyId_; }
    void invalidateObject() noexcept { object_ = nullptr; }

    // Equal when object id and property id are; the object plays no part.
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // A copy carries the two numbers only, never the object.
    Ref<Object> copy() const override;

    // One dictionary with the number entries "objectId" and "propertyId".
    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    WeakRef<Object> object_;
    int32_t objectId_ = 0;
    int32_t propertyId_ = 0;
};
