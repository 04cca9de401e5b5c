#include "Entavo/Qualifiers/OVIntermediateQualifier.h"

#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

// Keys reach the value dictionary's entries.
Ref<Object> intermediateValueForKey(OVIntermediateQualifier& self, const String& key)
{
    return Ref<Object>(self.valueDic() ? self.valueDic()->objectForKey(key) : nullptr);
}

} // namespace

DEFINE_CLASS(OVIntermediateQualifier, OVQualifier, c.method("valueForKey:", &intermediateValueForKey););

OVIntermediateQualifier::OVIntermediateQualifier(Ref<OVRelationship> relationship, Ref<Dictionary> valueDic, Ref<Object> owner)
    : relationship_(std::move(relationship)), valueDic_(std::move(valueDic)), owner_(std::move(owner))
{
}

Ref<String> OVIntermediateQualifier::description() const
{
    return String::format("%@ of %@", relationship_ ? relationship_->name() : nullptr, valueDic_);
}
