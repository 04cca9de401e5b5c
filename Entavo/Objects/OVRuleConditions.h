#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Class.h"

#include <initializer_list>

class OVObject;

// The set/unset test shared by the change, save and delete rules. A property is unset when its
// value is nil or it is a to-many relationship without members; it is set when it is a to-many
// relationship with members, a number greater than 0 or any other non-nil value. A number 0 or
// below is neither. Keys may be key paths.
enum class OVRuleNumberTest {
    FloatValue,   // change rules: 0.5 is set
    IntegerValue, // save and delete rules: the signed 32-bit value, so 0.5 is not set
};

struct OVRuleDecision {
    enum class Reason { None, Unset, Set, EmptyLists };
    Reason reason = Reason::None;
    // The deciding key and its value, for Unset and Set.
    Ref<String> key;
    Ref<Object> value;

    bool decides() const noexcept { return reason != Reason::None; }
};

// Walks the not-set list, then the set list; the first hit decides. With both lists empty the
// rule decides unconditionally.
OVRuleDecision evaluateRuleConditions(OVObject& object, const Array* isNotSetProperties,
    const Array* isSetProperties, OVRuleNumberTest numberTest);

// The text of the framework's message of the code, used as a format with the arguments.
Ref<String> ruleMessage(int code, std::initializer_list<FormatArgument> arguments);

// The name of the object's entity; nil without entity.
const String* ruleEntityName(const OVObject& object);

// The list entries joined by ", ".
Ref<String> joinedRuleKeys(const Array* keys);

// What save and delete rules share: the two lists, the answer, and the evaluation with the
// integer number test. Subclasses give the refusal texts.
class OVObjectStateRule : public Object {
    OBJECT_CLASS(OVObjectStateRule)
public:
    // YES when the rule decides about the object. The message, when given, is set to nil first and
    // receives the refusal text only when the rule decides and forbids; nil means allowed.
    bool leaveWithObject(OVObject& object, Ref<String>* message) const;

    const Array* isNotSetProperties() const noexcept { return isNotSetProperties_.get(); }
    const Array* isSetProperties() const noexcept { return isSetProperties_.get(); }

protected:
    // The lists may be nil.
    OVObjectStateRule(const Array* isNotSetProperties, const Array* isSetProperties, bool allowed);

    // The text of a forbidding decision.
    virtual Ref<String> refusal(const OVRuleDecision& decision, OVObject& object) const = 0;
    // Told of every decision before the answer is given.
    virtual void noteDecision(const OVRuleDecision&, OVObject&) const {}

    bool allowed() const noexcept { return allowed_; }

private:
    Ref<const Array> isNotSetProperties_;
    Ref<const Array> isSetProperties_;
    bool allowed_;
};
