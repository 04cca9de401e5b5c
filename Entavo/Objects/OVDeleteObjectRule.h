#pragma once

#include "Entavo/Objects/OVRuleConditions.h"

// A declarative answer to "may this object be deleted?": decides when one of the not-set keys is
// unset, one of the set keys is set, or unconditionally when both lists are empty. Immutable
// after construction and shared by every object of the entity.
class OVDeleteObjectRule : public OVObjectStateRule {
    OBJECT_CLASS(OVDeleteObjectRule)
public:
    // The init form; the lists may be nil.
    OVDeleteObjectRule(const Array* isNotSetProperties, const Array* isSetProperties, bool deleteAllowed)
        : OVObjectStateRule(isNotSetProperties, isSetProperties, deleteAllowed)
    {
    }

    static Ref<OVDeleteObjectRule> ruleWithIsNotSet(const Array* isNotSetProperties,
        const Array* isSetProperties, bool deleteAllowed);

    bool deleteAllowed() const noexcept { return allowed(); }

protected:
    Ref<String> refusal(const OVRuleDecision& decision, OVObject& object) const override;
};
