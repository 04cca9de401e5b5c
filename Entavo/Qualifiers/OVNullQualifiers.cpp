/*
 * Tests whether a key has a value, has none, or is either missing or zero. The first two are
 * opposite readings of the same valueOf lookup. The never-matching qualifier is the null test
 * applied to an entity's primary key, and the null-or-zero one is an or-qualifier filled with two
 * ready members; both inherit their evaluation.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

using namespace qualifier_detail;

DEFINE_CLASS(OVKeyIsNullQualifier, OVSingleKeyQualifier);
DEFINE_CLASS(OVFalseQualifier, OVKeyIsNullQualifier);
DEFINE_CLASS(OVKeyIsNotNullQualifier, OVSingleKeyQualifier);
DEFINE_CLASS(OVKeyIsNullOrZeroQualifier, OVOrQualifier);

OVKeyIsNullQualifier::OVKeyIsNullQualifier(Ref<String> key) : OVSingleKeyQualifier(std::move(key)) {}

Ref<OVKeyIsNullQualifier> OVKeyIsNullQualifier::qualifierWithKey(const String& key)
{
    return make<OVKeyIsNullQualifier>(as<String>(key.copy()));
}

bool OVKeyIsNullQualifier::evaluateWithObject(Object* object) const
{
    return !valueOf(object, *key());
}

Ref<String> OVKeyIsNullQualifier::description() const
{
    return String::format("%@ IS NULL", key());
}

OVFalseQualifier::OVFalseQualifier(Ref<String> key) : OVKeyIsNullQualifier(std::move(key)) {}

Ref<OVFalseQualifier> OVFalseQualifier::qualifierForEntity(const OVEntity& entity)
{
    Ref<String> key = entity.primaryKeyAttributeName();
    // Without a primary key there is no column to test, so callers must be ready for nil.
    if (!key)
        return nullptr;
    return make<OVFalseQualifier>(std::move(key));
}

OVKeyIsNotNullQualifier::OVKeyIsNotNullQualifier(Ref<String> key) : OVSingleKeyQualifier(std::move(key)) {}

Ref<OVKeyIsNotNullQualifier> OVKeyIsNotNullQualifier::qualifierWithKey(const String& key)
{
    return make<OVKeyIsNotNullQualifier>(as<String>(key.copy()));
}

bool OVKeyIsNotNullQualifier::evaluateWithObject(Object* object) const
{
    return static_cast<bool>(valueOf(object, *key()));
}

Ref<String> OVKeyIsNotNullQualifier::description() const
{
    return String::format("%@ IS NOT NULL", key());
}

// Fills the member list directly, as the inherited array factory would return a plain or-qualifier
// instead of this class. A missing value satisfies the first member, 0 the second, and 5 neither.
Ref<OVKeyIsNullOrZeroQualifier> OVKeyIsNullOrZeroQualifier::qualifierWithKey(const String& key)
{
    auto qualifier = make<OVKeyIsNullOrZeroQualifier>();
    qualifier->qualifiers_->addObject(OVKeyIsNullQualifier::qualifierWithKey(key).get());
    qualifier->qualifiers_->addObject(OVKeyValueQualifier::qualifierWithKey(key, isEqualToSelector(), Number::numberWithInt(0)).get());
    return qualifier;
}
