/*
 * Decides whether a declarative rule settles the question of changing a property, and words the
 * refusal if it forbids the change. The factories all end in the one constructor and differ only
 * in the name list and the two flags, invert and attributesOnly. leaveForPropertyName first asks
 * appliesToProperty whether the rule speaks about the property, then has the shared rule
 * conditions evaluated on the object, and calls refusal only for a forbidding decision. The rule's
 * fields are not changed along the way, so one rule can serve many objects.
 */
#include "Entavo/Objects/OVChangePropertyRule.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(OVChangePropertyRule, Object);

namespace {

// The copy keeps later changes to the caller's array out of the rule. Nil stays nil, because a
// missing list means something other than an empty one.
Ref<const Array> copiedNames(const Array* names)
{
    return names ? as<Array>(names->copy()) : nullptr;
}

Ref<String> entityAndProperty(const OVObject& object, const String& propertyName)
{
    return String::format("%@::%@", ruleEntityName(object), &propertyName);
}

} // namespace

OVChangePropertyRule::OVChangePropertyRule(const Array* propertyNames, bool invert, bool attributesOnly,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
    : propertyNames_(copiedNames(propertyNames))
    , isNotSetProperties_(isNotSetProperties)
    , isSetProperties_(isSetProperties)
    , changeAllowed_(changeAllowed)
    , invert_(invert)
    , attributesOnly_(attributesOnly)
{
}

Ref<OVChangePropertyRule> OVChangePropertyRule::ruleWithPropertyName(const String* propertyName,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    // A nil name must become a nil list: an empty list would name no property, and the rule would
    // never apply.
    auto names = propertyName ? Array::withObjects({propertyName->copy()}) : nullptr;
    return ruleWithPropertyNames(names.get(), isNotSetProperties, isSetProperties, changeAllowed);
}

Ref<OVChangePropertyRule> OVChangePropertyRule::ruleWithPropertyNames(const Array* propertyNames,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    return initWithPropertyNames(propertyNames, false, isNotSetProperties, isSetProperties, changeAllowed);
}

Ref<OVChangePropertyRule> OVChangePropertyRule::ruleForAllPropertyNamesExcept(const Array* propertyNames,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    // The inverted list holds the exceptions; with nil there are none, and the rule speaks about
    // every property.
    return initWithPropertyNames(propertyNames, true, isNotSetProperties, isSetProperties, changeAllowed);
}

Ref<OVChangePropertyRule> OVChangePropertyRule::ruleForAllAttributeNamesExcept(const Array* attributeNames,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    return initWithAttributeNames(attributeNames, true, isNotSetProperties, isSetProperties, changeAllowed);
}

Ref<OVChangePropertyRule> OVChangePropertyRule::initWithPropertyNames(const Array* propertyNames, bool invert,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    return make<OVChangePropertyRule>(propertyNames, invert, false, isNotSetProperties, isSetProperties, changeAllowed);
}

Ref<OVChangePropertyRule> OVChangePropertyRule::initWithAttributeNames(const Array* attributeNames, bool invert,
    const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed)
{
    return make<OVChangePropertyRule>(attributeNames, invert, true, isNotSetProperties, isSetProperties, changeAllowed);
}

bool OVChangePropertyRule::appliesToProperty(const String& propertyName, const OVObject& object) const
{
    bool named = propertyNames_ && propertyNames_->containsObject(&propertyName);
    // With the names (a, b) a plain rule applies to a and not to c, an inverted one to c and not
    // to a. Without a list both kinds apply to everything; with an empty list the plain rule
    // applies to nothing and the inverted one to everything.
    bool applies = invert_ ? !named : (!propertyNames_ || named);
    if (!applies || !attributesOnly_)
        return applies;
    // Reached only when the names already match. A property that is not found as an attribute is
    // left out, and so is every property of an object without entity.
    return object.entity() && object.entity()->findAttributeNamed(propertyName, true);
}

Ref<String> OVChangePropertyRule::refusal(OVRuleDecision::Reason reason, OVObject& object,
    const String& propertyName) const
{
    using Reason = OVRuleDecision::Reason;
    // The text follows the reason of the decision. For Unset and Set it lists all keys of the list
    // concerned, not just the one that decided.
    switch (reason) {
    case Reason::Unset:
        return ruleMessage(24, {entityAndProperty(object, propertyName), joinedRuleKeys(isNotSetProperties_.get())});
    case Reason::Set:
        // This text also shows the object's own string representation in front of the entity and
        // property.
        return ruleMessage(23, {String::format("(%@) %@::%@", object.valueForKey("stringRepresentation"_key),
                                    ruleEntityName(object), &propertyName),
            joinedRuleKeys(isSetProperties_.get())});
    case Reason::EmptyLists:
        return ruleMessage(25, {entityAndProperty(object, propertyName)});
    case Reason::None:
        break;
    }
    return nullptr;
}

bool OVChangePropertyRule::leaveForPropertyName(const String& propertyName, OVObject& object, Ref<String>* message) const
{
    // Cleared before the first return, so a caller that reuses the variable for several rules does
    // not see the text of an earlier one.
    if (message)
        *message = nullptr;
    // False means that this rule leaves the question open, not that the change is refused.
    if (!appliesToProperty(propertyName, object))
        return false;

    auto decision = evaluateRuleConditions(object, isNotSetProperties_.get(), isSetProperties_.get(),
        OVRuleNumberTest::FloatValue);
    if (!decision.decides())
        return false;

    // The text is built only if the caller wants it. A caller that passes no message has to read
    // changeAllowed() to learn which way the rule decided.
    if (message && !changeAllowed_)
        *message = refusal(decision.reason, object, propertyName);
    // Comes after the refusal so that the log line can include it; the logged text is nil when the
    // change is allowed or no message was asked for.
    if (decision.reason == OVRuleDecision::Reason::Set)
        SRLog("change rule for %@ decided by the set property %@: %@", &propertyName, decision.key,
            message ? message->get() : nullptr);
    // True for allowing and forbidding decisions alike: a rule with changeAllowed set returns true
    // and leaves the message nil.
    return true;
}
