#pragma once

#include "Entavo/Objects/OVRuleConditions.h"

// A declarative answer to "may this object be saved?": decides when one of the not-set keys is
// unset, one of the set keys is set, or unconditionally when both lists are empty. Immutable
// after construction and shared by every object of the entity.
class OVSaveObjectRule : public OVObjectStateRule {
    OBJECT_CLASS(OVSaveObjectRule)
public:
    // The init form; the lists may be nil.
    OVSaveObjectRule(const Array* isNotSetProperties, const Array* isSetProperties, bool saveAllowed)
        : OVObjectStateRule(isNotSetProperties, isSetProperties, saveAllowed)
    {
    }

    static Ref<OVSaveObjectRule> ruleWithIsNotSet(const Array* isNotSetProperties,
        const Array* isSetProperties, bool saveAllowed);

    bool saveAllowed() const noexcept { return allowed(); }

protected:
    Ref<String> refusal(const OVRuleDecision& decision, OVObject& object) const override;
    // Logs the key and value of a decision by an unset property.
    void noteDecision(const OVRuleDecision& decision, OVObject& object) const override;
};
