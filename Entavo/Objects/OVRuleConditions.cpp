/*
 * Decides whether a declarative rule applies to an object by reading the listed keys through
 * valueForKey and testing each value. The free functions yield a decision with its reason, key and
 * value, and the state rule turns that into a yes or no, with a refusal text from its subclass
 * where needed. The walk stops at the first hit, so the order of keys settles which one is
 * reported and later keys are not read.
 */
#include "Entavo/Objects/OVRuleConditions.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

bool isToManyKey(const OVObject& object, const String& key)
{
    const OVEntity* entity = object.entity();
    if (!entity)
        return false;
    auto relationship = entity->findRelationshipNamed(key, true);
    return relationship && relationship->isToMany();
}

// The null value stands for a missing value, so it counts as nil.
Ref<Object> ruleValue(OVObject& object, const String& key)
{
    return nilForNull(object.valueForKey(key));
}

bool isUnset(const OVObject& object, const String& key, const Object* value)
{
    if (!value)
        return true;
    // An empty array is unset just for a to-many key. Under another key, or on an object without
    // entity, it is not unset, and isSet returns true for it.
    auto* members = as<const Array>(value);
    return members && members->isEmpty() && isToManyKey(object, key);
}

bool isSet(const OVObject& object, const String& key, const Object* value, OVRuleNumberTest numberTest)
{
    if (!value)
        return false;
    if (auto* members = as<const Array>(value); members && isToManyKey(object, key))
        return !members->isEmpty();
    // With a value of 0.5, FloatValue answers true while IntegerValue truncates to 0 and answers
    // false. A value of -3 fails both, and as isUnset rejects it too, the walk moves on.
    if (auto* number = as<const Number>(value))
        return numberTest == OVRuleNumberTest::FloatValue ? number->floatValue() > 0.0f : number->intValue() > 0;
    return true;
}

} // namespace

OVRuleDecision evaluateRuleConditions(OVObject& object, const Array* isNotSetProperties,
    const Array* isSetProperties, OVRuleNumberTest numberTest)
{
    using Reason = OVRuleDecision::Reason;
    if (isNotSetProperties) {
        for (const auto& entry : *isNotSetProperties) {
            auto key = as<String>(entry);
            if (!key)
                continue;
            auto value = ruleValue(object, *key);
            if (isUnset(object, *key, value.get()))
                return {Reason::Unset, key, value};
        }
    }
    if (isSetProperties) {
        for (const auto& entry : *isSetProperties) {
            auto key = as<String>(entry);
            if (!key)
                continue;
            auto value = ruleValue(object, *key);
            if (isSet(object, *key, value.get(), numberTest))
                return {Reason::Set, key, value};
        }
    }
    // Emptiness is judged by the lists, not by the keys tested: a list holding just non-string
    // entries ends in None, not in an unconditional decision.
    bool bothEmpty = (!isNotSetProperties || isNotSetProperties->isEmpty())
        && (!isSetProperties || isSetProperties->isEmpty());
    return {bothEmpty ? Reason::EmptyLists : Reason::None, nullptr, nullptr};
}

Ref<String> ruleMessage(int code, std::initializer_list<FormatArgument> arguments)
{
    entavoResourcesBundle();
    // The text found is itself a format, so callers must pass arguments in the order and number
    // its placeholders expect.
    auto format = SRErrorManager::messageForErrorCode(code, entavoProjectKey());
    return String::withFormat(format->utf8(), arguments);
}

Ref<String> joinedRuleKeys(const Array* keys)
{
    return keys ? keys->componentsJoinedByString(*String::withUTF8(", ")) : String::string();
}

const String* ruleEntityName(const OVObject& object)
{
    return object.entity() ? object.entity()->name().get() : nullptr;
}

DEFINE_CLASS(OVObjectStateRule, Object);

OVObjectStateRule::OVObjectStateRule(const Array* isNotSetProperties, const Array* isSetProperties, bool allowed)
    : isNotSetProperties_(isNotSetProperties)
    , isSetProperties_(isSetProperties)
    , allowed_(allowed)
{
}

bool OVObjectStateRule::leaveWithObject(OVObject& object, Ref<String>* message) const
{
    if (message)
        *message = nullptr;
    auto decision = evaluateRuleConditions(object, isNotSetProperties_.get(), isSetProperties_.get(),
        OVRuleNumberTest::IntegerValue);
    // This runs for a None decision as well, so overrides must check the reason before they use
    // the key or value.
    noteDecision(decision, object);
    if (!decision.decides())
        return false;
    if (message && !allowed_)
        *message = refusal(decision, object);
    // True means the rule decided, whether it allows or forbids. A caller that passes no message
    // cannot tell the two apart from the result.
    return true;
}
