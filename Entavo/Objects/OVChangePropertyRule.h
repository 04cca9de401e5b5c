#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Platform/Core/Runtime/Class.h"

class OVObject;

// A declarative answer to "may this property change?": the rule speaks about some properties
// (or every property except some, or only attributes) and decides when one of its not-set keys
// is unset, one of its set keys is set, or unconditionally when both lists are empty. Immutable
// after construction and shared by every object of the entity.
class OVChangePropertyRule : public Object {
    OBJECT_CLASS(OVChangePropertyRule)
public:
    // propertyNames nil means every property; the lists may be nil.
    OVChangePropertyRule(const Array* propertyNames, bool invert, bool attributesOnly,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);

    // A nil name speaks about every property.
    static Ref<OVChangePropertyRule> ruleWithPropertyName(const String* propertyName,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);
    static Ref<OVChangePropertyRule> ruleWithPropertyNames(const Array* propertyNames,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);
    static Ref<OVChangePropertyRule> ruleForAllPropertyNamesExcept(const Array* propertyNames,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);
    static Ref<OVChangePropertyRule> ruleForAllAttributeNamesExcept(const Array* attributeNames,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);
    static Ref<OVChangePropertyRule> initWithPropertyNames(const Array* propertyNames, bool invert,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);
    static Ref<OVChangePropertyRule> initWithAttributeNames(const Array* attributeNames, bool invert,
        const Array* isNotSetProperties, const Array* isSetProperties, bool changeAllowed);

    // YES when the rule decides about changing the property of the object. The message, when
    // given, is set to nil first and receives the refusal text only when the rule decides and
    // forbids; nil therefore means allowed.
    bool leaveForPropertyName(const String& propertyName, OVObject& object, Ref<String>* message) const;

    const Array* propertyNames() const noexcept { return propertyNames_.get(); }
    const Array* isNotSetProperties() const noexcept { return isNotSetProperties_.get(); }
    const Array* isSetProperties() const noexcept { return isSetProperties_.get(); }
    bool changeAllowed() const noexcept { return changeAllowed_; }
    bool invert() const noexcept { return invert_; }
    bool attributesOnly() const noexcept { return attributesOnly_; }

private:
    bool appliesToProperty(const String& propertyName, const OVObject& object) const;
    // The text of a forbidding decision.
    Ref<String> refusal(OVRuleDecision::Reason reason, OVObject& object, const String& propertyName) const;

    Ref<const Array> propertyNames_;
    Ref<const Array> isNotSetProperties_;
    Ref<const Array> isSetProperties_;
    bool changeAllowed_;
    bool invert_;
    bool attributesOnly_;
};
