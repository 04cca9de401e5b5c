/*
 * Sets up the qualifier for a flattened relationship, gives access by key to the owner's values
 * and describes it as text.
 */
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"

#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVIntermediateQualifier, OVQualifier);

OVIntermediateQualifier::OVIntermediateQualifier(Ref<OVRelationship> relationship, Ref<Dictionary> valueDic, Ref<Object> owner)
    : relationship_(std::move(relationship)), valueDic_(std::move(valueDic)), owner_(std::move(owner))
{
}

// A missing dictionary gives nil for every key, just like an unknown key.
Ref<Object> OVIntermediateQualifier::ownValueForKey(const String& key)
{
    return Ref<Object>(valueDic_ ? valueDic_->objectForKey(key) : nullptr);
}

Ref<String> OVIntermediateQualifier::description() const
{
    return String::format("%@ of %@", relationship_ ? relationship_->name() : nullptr, valueDic_);
}
