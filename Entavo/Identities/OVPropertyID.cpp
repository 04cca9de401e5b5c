/*
 * Builds property identities from rows or from plain numbers, and compares, copies and archives
 * them by those numbers. The row-based factories read the ids through key lookup and keep a weak
 * link to the object, which copies and archives drop. Since equality and hash ignore that link,
 * clearing it does not disturb an identity used as a key in a collection.
 */
#include "Entavo/Identities/OVPropertyID.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(OVPropertyID, Object,
    c.archivable();
    c.keyAccessor("objectId", &OVPropertyID::objectId);
    c.keyAccessor("propertyId", &OVPropertyID::propertyId););

namespace {

// The integer value of a row's key; 0 when the row has no number there.
int32_t integerValueForKey(Object& row, const char* key)
{
    auto number = as<Number>(row.valueForKey(*String::withUTF8(key)));
    return number ? number->intValue() : 0;
}

int32_t integerEntry(const Dictionary* dictionary, const char* key)
{
    auto* number = dictionary ? as<Number>(dictionary->objectForKey(key)) : nullptr;
    return number ? number->intValue() : 0;
}

} // namespace

Ref<OVPropertyID> OVPropertyID::propertyIDWithObject(Object* object, int32_t propertyId)
{
    if (!object)
        return nullptr;
    // The id is read once here, so a later change of the object's "txobjectId" does not reach the
    // identity.
    auto propertyID = make<OVPropertyID>(integerValueForKey(*object, "txobjectId"), propertyId);
    // The link is set without telling the entity manager; invalidateObject reaches this identity
    // through the manager only after registerPropertyID.
    propertyID->object_ = object;
    return propertyID;
}

Ref<OVPropertyID> OVPropertyID::propertyIDWithObject(Object* object, Object* property)
{
    // Checked here because the property is read before the other overload runs; that overload
    // handles a null object.
    if (!property)
        return nullptr;
    return propertyIDWithObject(object, integerValueForKey(*property, "txpropertyId"));
}

Ref<OVPropertyID> OVPropertyID::propertyIDWithObjectId(int32_t objectId, int32_t propertyId)
{
    return make<OVPropertyID>(objectId, propertyId);
}

bool OVPropertyID::isEqual(const Object* other) const
{
    auto* propertyID = dynamic_cast<const OVPropertyID*>(other);
    return propertyID && propertyID->objectId_ == objectId_ && propertyID->propertyId_ == propertyId_;
}

size_t OVPropertyID::hash() const
{
    // The 64-bit product cannot overflow. Object 7 with property 42 gives 7042; pairs such as
    // 1/1000 and 2/0 both give 2000, which isEqual tells apart.
    return static_cast<size_t>(static_cast<int64_t>(objectId_) * 1000 + propertyId_);
}

Ref<Object> OVPropertyID::copy() const
{
    return make<OVPropertyID>(objectId_, propertyId_);
}

void OVPropertyID::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeObject(Dictionary::withEntries({
        {"objectId"_s, Number::numberWithInt(objectId_)},
        {"propertyId"_s, Number::numberWithInt(propertyId_)},
    }));
}

void OVPropertyID::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    // A missing dictionary or entry reads as 0, so damaged input yields an identity of zeros
    // instead of an exception here.
    objectId_ = integerEntry(dictionary.get(), "objectId");
    propertyId_ = integerEntry(dictionary.get(), "propertyId");
}
