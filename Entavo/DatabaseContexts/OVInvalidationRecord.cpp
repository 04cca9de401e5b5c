/*
 * Finds the objects whose derived property becomes stale when another object changes. A record
 * keeps the derived property's id, and its kind decides how dependentPropertyIDsForObject gets
 * from the changed object to the dependants: by itself, through a relationship key, or by a fetch
 * on a foreign key. The results pair that id with the objects found. Callers must accept both null
 * and an empty array as "no dependants", since the fetching kind can answer the latter.
 */
#include "Entavo/DatabaseContexts/OVInvalidationRecord.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(OVInvalidationRecord, Object);
DEFINE_CLASS(OVOwnerInvalidationRecord, OVInvalidationRecord);
DEFINE_CLASS(OVOneToManyBackInvalidationRecord, OVInvalidationRecord);
DEFINE_CLASS(OVManyToManyBackInvalidationRecord, OVInvalidationRecord);
DEFINE_CLASS(OVToOneInvalidationRecord, OVInvalidationRecord);

namespace {

// Checks the key while the member is being initialized, so a record with a null key is never
// completed. The const_cast is there because Ref takes a non-const pointer; the string itself is
// not altered here.
Ref<String> requiredKey(const String* key)
{
    if (!key)
        throw InternalInconsistencyException("key != nil");
    return Ref<String>(const_cast<String*>(key));
}

Ref<Array> onePropertyID(Object* object, int32_t propertyId)
{
    return Array::withObjects({OVPropertyID::propertyIDWithObject(object, propertyId)});
}

} // namespace

OVInvalidationRecord::OVInvalidationRecord(Object* derivedProperty)
{
    if (!derivedProperty)
        throw InternalInconsistencyException("initWithInvalidationProperty: (null)");
    // A row whose txpropertyId is missing or not a Number leaves the id at 0, the same value a
    // default-built record has.
    auto id = as<Number>(derivedProperty->valueForKey("txpropertyId"_key).get());
    invalidationPropertyId_ = id ? id->intValue() : 0;
}

Ref<OVObject> OVInvalidationRecord::invalidationPropertyWithEditingContext(OVEditingContext& context) const
{
    return context.objectWithPrimaryKey(Number::numberWithInt(invalidationPropertyId_).get(), *"TXProperty"_s);
}

Ref<Array> OVInvalidationRecord::dependentPropertyIDsForObject(OVObject&) const { return nullptr; }

Ref<String> OVInvalidationRecord::description() const
{
    return String::format("<%@ %d>", String::withUTF8(className()).get(), static_cast<int>(invalidationPropertyId_));
}

Object* OVInvalidationRecord::derivedPropertyInClassOf(OVObject& object) const
{
    // An object whose class is not a TXClass gives null here, which the owner record turns into
    // "no dependants".
    auto* metaClass = dynamic_cast<TXClass*>(object.txclass());
    return metaClass ? metaClass->propertyWithPropertyId(Number::numberWithInt(invalidationPropertyId_).get()) : nullptr;
}

Ref<Array> OVOwnerInvalidationRecord::dependentPropertyIDsForObject(OVObject& changed) const
{
    auto* property = static_cast<TXProperty*>(derivedPropertyInClassOf(changed));
    auto name = property ? property->name() : nullptr;
    auto* entity = changed.entity();
    // Having the property in the meta class is not enough: the entity must also know its name, as
    // an attribute or as a relationship, before the object counts as its own dependant.
    if (!name || !entity || (!entity->findAttributeNamed(*name) && !entity->findRelationshipNamed(*name)))
        return nullptr;
    return onePropertyID(&changed, invalidationPropertyId());
}

OVOneToManyBackInvalidationRecord::OVOneToManyBackInvalidationRecord(Object* derivedProperty, const String* key)
    : OVInvalidationRecord(derivedProperty)
    , key_(requiredKey(key))
{
}

Ref<Array> OVOneToManyBackInvalidationRecord::dependentPropertyIDsForObject(OVObject& changed) const
{
    // While direct updates are suppressed, the key is read just for objects that already hold a
    // valid carrier for it. In the other cases the change reports no dependant.
    if (OVEditingContext::suppressDirectUpdateActivity()) {
        auto* carrier = changed.relationCarrierForKey(*key_, false);
        if (!carrier || !carrier->isValid())
            return nullptr;
    }
    auto* dependant = as<OVObject>(changed.valueForKey(*key_).get());
    return dependant ? onePropertyID(dependant, invalidationPropertyId()) : nullptr;
}

OVManyToManyBackInvalidationRecord::OVManyToManyBackInvalidationRecord(Object* derivedProperty, const String* key)
    : OVInvalidationRecord(derivedProperty)
    , key_(requiredKey(key))
{
}

Ref<Array> OVManyToManyBackInvalidationRecord::dependentPropertyIDsForObject(OVObject& changed) const
{
    auto members = as<Array>(changed.valueForKey(*key_).get());
    if (!members || members->count() == 0)
        return nullptr;
    auto dependants = MutableArray::array();
    // Members that are no OVObject are skipped, and repeated members are not merged, so an object
    // listed twice yields two ids. If nothing remains, the answer is null, not an empty array.
    for (const auto& member : *members)
        if (auto* object = as<OVObject>(member.get()))
            dependants->addObject(OVPropertyID::propertyIDWithObject(object, invalidationPropertyId()).get());
    return dependants->count() ? Ref<Array>(dependants) : nullptr;
}

OVToOneInvalidationRecord::OVToOneInvalidationRecord(Object* derivedProperty, OVEntity* fetchEntity, const String& key)
    : OVInvalidationRecord(derivedProperty)
    , fetchEntity_(fetchEntity)
    , key_(String::withCharacters(key.characters()))
{
}

OVToOneInvalidationRecord::~OVToOneInvalidationRecord() = default;

Ref<Array> OVToOneInvalidationRecord::dependentPropertyIDsForObject(OVObject& changed) const
{
    auto* context = changed.editingContext();
    if (!fetchEntity_ || !key_ || !context)
        return nullptr;
    // The last step of the key path is cut off and the relationship before it supplies the foreign
    // key. For "a.b.c" the last dot is at index 3, so "a.b" is looked up and the source attribute
    // of its last join is used. A key without a dot finds no foreign key, and the record then
    // reports no dependants.
    const Range lastDot = key_->rangeOfString(*"."_s, BackwardsSearch);
    Ref<OVAttribute> foreignKey;
    if (lastDot.length) {
        if (auto relationship = fetchEntity_->findRelationshipNamed(*key_->substringToIndex(lastDot.location), true))
            if (!relationship->joins().empty())
                foreignKey = relationship->joins().back()->sourceAttribute();
    }
    if (!foreignKey || !fetchEntity_->isValidKeyForExternalQualification(foreignKey->name().get()))
        return nullptr;
    // Dependants are the rows of the fetch entity whose foreign key equals the changed object's
    // primary key.
    auto qualifier = OVKeyValueQualifier::qualifierWithKey(*foreignKey->name(), qualifier_detail::isEqualToSelector(), changed.primaryKey());
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(fetchEntity_->name().get(), qualifier, nullptr);
    // The derived property's own row decides: its class is another than the changed object's.
    auto derived = invalidationPropertyWithEditingContext(*context);
    auto* description = propertyDescriptionOf(derived.get());
    // Suppressed direct updates keep the search in memory too, even for a cached property of a
    // saved object.
    const bool readStore = description && description->isCached() && !changed.isInsertedObject()
        && !OVEditingContext::suppressDirectUpdateActivity();
    auto found = context->objectsWithFetchSpecification(*specification, true, readStore ? 1 : 0);
    auto dependants = MutableArray::array();
    for (const auto& element : found ? found->elements() : Array::Elements {})
        dependants->addObject(OVPropertyID::propertyIDWithObject(element.get(), invalidationPropertyId()).get());
    return dependants;
}
