/*
 * Builds qualifiers from model data instead of from text: conditions that select given objects by
 * primary key, and conditions that the destinations of a relationship satisfy. The primary-key
 * functions first ask the entity for its key attribute, answer nil without one, and then compare
 * that attribute with keys read from the objects. The relationship function reads the owner's
 * source values through the joins and, for a flattened relationship, hands them to an intermediate
 * qualifier. Prefixing differs from the rest, as it changes existing qualifiers.
 */
#include "Entavo/Qualifiers/OVQualifierGeneration.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

using namespace qualifier_detail;

namespace {

// A null object counts as no key, so callers need one nil test for a missing object, a missing
// value and a stored null.
Ref<Object> primaryKeyOf(Object* object, const String& primaryKeyName)
{
    return object ? nilForNull(object->valueForKey(primaryKeyName)) : nullptr;
}

} // namespace

Ref<OVQualifier> qualifierForObject(const OVEntity& self, Object* object)
{
    Ref<String> primaryKeyName = self.primaryKeyAttributeName();
    if (!primaryKeyName)
        return nullptr;
    if (Ref<Object> key = primaryKeyOf(object, *primaryKeyName))
        return OVKeyValueQualifier::qualifierWithKey(*primaryKeyName, isEqualToSelector(), key);
    // The false qualifier keeps "matches nothing" apart from nil, which here means that the entity
    // has no primary-key attribute.
    return OVFalseQualifier::qualifierForEntity(self);
}

Ref<OVQualifier> qualifierForObjects(const OVEntity& self, const Array& objects)
{
    if (objects.count() == 1)
        return qualifierForObject(self, objects.objectAtIndex(0));
    Ref<String> primaryKeyName = self.primaryKeyAttributeName();
    if (!primaryKeyName)
        return nullptr;
    Array::Elements keys;
    // Objects without a key are skipped, so the list can be shorter than the objects, or empty;
    // the IN comparison is built all the same.
    for (const Ref<Object>& object : objects)
        if (Ref<Object> key = primaryKeyOf(object.get(), *primaryKeyName))
            keys.push_back(key);
    return OVInQualifier::qualifierWithKey(*primaryKeyName, Array::withElements(std::move(keys)));
}

Ref<OVQualifier> qualifierForObjectID(const OVEntity& self, const OVObjectID* objectID)
{
    Ref<String> primaryKeyName = self.primaryKeyAttributeName();
    if (!objectID || !primaryKeyName)
        return nullptr;
    auto key = Number::numberWithInt(static_cast<int32_t>(objectID->primaryKey()));
    return OVKeyValueQualifier::qualifierWithKey(*primaryKeyName, isEqualToSelector(), key);
}

namespace {

// Changes the key only when the qualifier is a Keyed and answers whether it was, so that a chain
// of calls can stop at the first class that fits. With prefix "customer" the key "name" becomes
// "customer.name".
template <class Keyed>
bool prefixKey(Object& qualifier, const String& prefix)
{
    auto* keyed = as<Keyed>(&qualifier);
    if (!keyed)
        return false;
    keyed->setKey(String::format("%@.%@", &prefix, keyed->key()));
    return true;
}

} // namespace

const Array& qualifiersPrefixedWithKey(const Array& self, const String& prefix)
{
    for (const Ref<Object>& qualifier : self) {
        // The short-circuit gives each qualifier the prefix at most once per call; one that fits
        // none of these classes keeps its keys. A second call on the same list prefixes again.
        prefixKey<OVKeyValueQualifier>(*qualifier, prefix) || prefixKey<OVKeyArrayQualifier>(*qualifier, prefix)
            || prefixKey<OVInQualifier>(*qualifier, prefix) || prefixKey<OVKeyIsNullQualifier>(*qualifier, prefix)
            || prefixKey<OVKeyIsNotNullQualifier>(*qualifier, prefix);
    }
    return self;
}

namespace {

Ref<OVQualifier> intermediateQualifierFor(const OVRelationship& flattened, Object* owner)
{
    Ref<Array> definition = flattened.definitionArray();
    // A definition that is missing, empty or does not begin with a text leaves no first
    // relationship; the intermediate qualifier then gets an empty dictionary.
    auto* firstName = definition && definition->count() > 0 ? as<String>(definition->objectAtIndex(0)) : nullptr;
    Ref<OVRelationship> first = firstName && flattened.entity() ? flattened.entity()->relationshipNamed(*firstName) : nullptr;
    auto values = MutableDictionary::dictionary();
    if (first && owner) {
        for (const auto& join : first->joins()) {
            const Ref<String>& name = join->sourceAttribute()->name();
            if (Ref<Object> value = owner->valueForKey(*name))
                values->setObjectForKey(value.get(), *name);
        }
    }
    return make<OVIntermediateQualifier>(Ref<OVRelationship>(const_cast<OVRelationship*>(&flattened)), values, Ref<Object>(owner));
}

} // namespace

Ref<OVQualifier> destinationQualifierForObject(const OVRelationship& self, Object* owner)
{
    if (self.isFlattened())
        return intermediateQualifierFor(self, owner);
    if (!owner)
        return nullptr;
    Array::Elements conditions;
    for (const auto& join : self.joins()) {
        Ref<Object> value = owner->valueForKey(*join->sourceAttribute()->name());
        // One missing source value drops the whole condition, including the comparisons gathered
        // so far: in SQL an equality with NULL holds for no row.
        if (!value || Null::isNull(value.get()))
            return nullptr;
        conditions.push_back(OVKeyValueQualifier::qualifierWithKey(*join->destinationAttribute()->name(), isEqualToSelector(), value));
    }
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(conditions)));
}
