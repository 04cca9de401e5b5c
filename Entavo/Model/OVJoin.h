#pragma once

#include "Entavo/Model/OVAttribute.h"

// A pair of a source attribute (of a relationship's entity) and a destination attribute (of the
// entity the relationship leads to). Relationships are built from joins.
class OVJoin : public Object {
    OBJECT_CLASS(OVJoin)
public:
    // initWithSourceAttribute:destinationAttribute: — nil unless both attributes are given.
    static Ref<OVJoin> joinWithSourceAttribute(OVAttribute* sourceAttribute, OVAttribute* destinationAttribute);

    const Ref<OVAttribute>& sourceAttribute() const noexcept { return sourceAttribute_; }
    const Ref<OVAttribute>& destinationAttribute() const noexcept { return destinationAttribute_; }

    // "sourceAttribute" and "destinationAttribute": the attributes' names, each left out when the
    // attribute has none.
    Ref<Dictionary> propertyList() const;

private:
    OVJoin(Ref<OVAttribute> sourceAttribute, Ref<OVAttribute> destinationAttribute);

    Ref<OVAttribute> sourceAttribute_;
    Ref<OVAttribute> destinationAttribute_;
};
