/*
 * Supplies the save rule's refusal texts and its logging, while the inherited evaluation picks the
 * deciding reason. Each deciding reason has its own message code and argument list, which must
 * stay in step with each other.
 */
#include "Entavo/Objects/OVSaveObjectRule.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(OVSaveObjectRule, OVObjectStateRule);

Ref<OVSaveObjectRule> OVSaveObjectRule::ruleWithIsNotSet(const Array* isNotSetProperties,
    const Array* isSetProperties, bool saveAllowed)
{
    return make<OVSaveObjectRule>(isNotSetProperties, isSetProperties, saveAllowed);
}

Ref<String> OVSaveObjectRule::refusal(const OVRuleDecision& decision, OVObject& object) const
{
    using Reason = OVRuleDecision::Reason;
    switch (decision.reason) {
    case Reason::Unset: {
        // The nested format makes one argument of two values, so message 30 receives three
        // arguments. The last is the whole not-set list, not just the key that decided.
        auto objectText = String::format("%@ (%@)", object.valueForKey("stringRepresentation"_key),
            object.valueForKey("txobjectId"_key));
        return ruleMessage(30, {objectText, ruleEntityName(object), joinedRuleKeys(isNotSetProperties())});
    }
    case Reason::Set:
        return ruleMessage(29, {&object, joinedRuleKeys(isSetProperties())});
    case Reason::EmptyLists:
        return ruleMessage(31, {&object});
    // leaveWithObject returns before asking for a text when nothing decided, so this case just
    // completes the switch.
    case Reason::None:
        break;
    }
    return nullptr;
}

void OVSaveObjectRule::noteDecision(const OVRuleDecision& decision, OVObject& object) const
{
    if (decision.reason == OVRuleDecision::Reason::Unset)
        SRLog("object %@ name %@ value %@", &object, decision.key, decision.value);
}
