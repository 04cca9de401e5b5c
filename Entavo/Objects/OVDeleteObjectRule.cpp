/*
 * Builds delete rules and words their refusals. The base rule is handed the lists and the flag;
 * refusal then turns the reason of a decision into a numbered message about the object.
 */
#include "Entavo/Objects/OVDeleteObjectRule.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVDeleteObjectRule, OVObjectStateRule);

Ref<OVDeleteObjectRule> OVDeleteObjectRule::ruleWithIsNotSet(const Array* isNotSetProperties,
    const Array* isSetProperties, bool deleteAllowed)
{
    return make<OVDeleteObjectRule>(isNotSetProperties, isSetProperties, deleteAllowed);
}

Ref<String> OVDeleteObjectRule::refusal(const OVRuleDecision& decision, OVObject& object) const
{
    using Reason = OVRuleDecision::Reason;
    // The two list reasons add the joined keys of their own list, while empty lists have no keys
    // to name. None yields nil, so no message.
    switch (decision.reason) {
    case Reason::Unset:
        return ruleMessage(27, {&object, joinedRuleKeys(isNotSetProperties())});
    case Reason::Set:
        return ruleMessage(26, {&object, joinedRuleKeys(isSetProperties())});
    case Reason::EmptyLists:
        return ruleMessage(28, {&object});
    case Reason::None:
        break;
    }
    return nullptr;
}
