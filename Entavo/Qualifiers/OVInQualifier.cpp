/*
 * Tests whether a key's value is in a list of values, or is not. Both factories go through
 * normalised, which replaces short lists by simpler qualifiers, so the two classes here are made
 * by it only for two or more values. The negated class reuses the evaluation and text of the plain
 * one and inverts them.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

using namespace qualifier_detail;

DEFINE_CLASS(OVInQualifier, OVSingleKeyQualifier);
DEFINE_CLASS(OVNotInQualifier, OVInQualifier);

OVInQualifier::OVInQualifier(Ref<String> key, Ref<Array> array) : OVSingleKeyQualifier(std::move(key)), array_(std::move(array)) {}

Ref<OVQualifier> OVInQualifier::normalised(const String& key, Ref<Array> array, bool negated)
{
    // A nil array is treated like an empty one.
    size_t count = array ? array->count() : 0;
    if (count == 1) {
        Object* single = array->objectAtIndex(0);
        // Must come before the comparison below, because a null value needs IS NULL rather than an
        // operator.
        if (Null::isNull(single))
            return OVKeyIsNullQualifier::qualifierWithKey(key);
        return OVKeyValueQualifier::qualifierWithKey(
            key, negated ? isNotEqualToSelector() : isEqualToSelector(), Ref<Object>(single));
    }
    // Reached only by the plain form, as the negated factory has already returned nil for an empty
    // list.
    if (count == 0)
        return OVKeyComparisonQualifier::qualifierWithLeftKey(key, isNotEqualToSelector(), key);
    // Exactly 33200 values pass silently; 33201 are reported.
    if (count > maximumValueCount)
        SRErrorManager::inputMessage(*String::format("Tried to create an OVInQualifier with %ld objects!", static_cast<long>(count)));
    // The key is copied, but the array is shared with the caller and should not change afterwards.
    Ref<String> ownKey = as<String>(key.copy());
    if (negated)
        return make<OVNotInQualifier>(std::move(ownKey), std::move(array));
    return make<OVInQualifier>(std::move(ownKey), std::move(array));
}

Ref<OVQualifier> OVInQualifier::qualifierWithKey(const String& key, Ref<Array> array)
{
    return normalised(key, std::move(array), false);
}

// An object without a value for the key is never in the list.
bool OVInQualifier::evaluateWithObject(Object* object) const
{
    Ref<Object> value = valueOf(object, *key());
    return value && array_->containsObject(value.get());
}

Ref<String> OVInQualifier::description() const
{
    Ref<MutableString> values = MutableString::string();
    for (const Ref<Object>& element : *array_) {
        if (values->length() > 0)
            values->appendUTF8(", ");
        values->appendString(*valueText(element.get()));
    }
    return String::format("%@ IN (%@)", key(), values);
}

OVNotInQualifier::OVNotInQualifier(Ref<String> key, Ref<Array> array) : OVInQualifier(std::move(key), std::move(array)) {}

// Excluding no values restricts nothing, hence nil, which filteredArrayUsingQualifier takes as no
// filter.
Ref<OVQualifier> OVNotInQualifier::qualifierWithKey(const String& key, Ref<Array> array)
{
    if (!array || array->count() == 0)
        return nullptr;
    return normalised(key, std::move(array), true);
}

// As a plain negation, this answers YES for an object without a value for the key.
bool OVNotInQualifier::evaluateWithObject(Object* object) const
{
    return !OVInQualifier::evaluateWithObject(object);
}

Ref<String> OVNotInQualifier::description() const
{
    return String::format("NOT (%@)", OVInQualifier::description());
}
