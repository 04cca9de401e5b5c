#pragma once

#include "Entavo/Model/OVAttribute.h"

class Array;
class OVEntity;

// The link from the objects of one entity to those of another, by joins of source and destination
// attributes, by a flattened path of other relationships, or derived (neither). This is what
// entities ask of their relationships; the relationship class implements it.
class OVRelationship : public Object {
    OBJECT_CLASS(OVRelationship)
public:
    virtual Ref<String> name() const = 0;
    // The declaring entity; set by the entity when the relationship is added.
    virtual void setEntity(OVEntity* entity) = 0;
    virtual OVEntity* destinationEntity() const = 0;

    virtual bool isToMany() const = 0;
    virtual bool isMandatory() const = 0;
    // Neither joins nor a flattened definition.
    virtual bool isDerived() const = 0;
    virtual bool isFlattened() const = 0;
    virtual void setIsProtocolRelationship(bool isProtocolRelationship) = 0;

    // Those of the first join; nil without joins.
    virtual Ref<OVAttribute> sourceAttribute() const = 0;
    virtual Ref<OVAttribute> destinationAttribute() const = 0;
    // The joins' source attributes in join order.
    virtual OVAttributeList sourceAttributes() const = 0;
    // The relationship names of a flattened definition, in order from the declaring entity.
    virtual Ref<Array> definitionArray() const = 0;

    // The entry of an entity property list; nil when the relationship gives none.
    virtual Ref<Dictionary> propertyList() const = 0;
};

using OVRelationshipList = std::vector<Ref<OVRelationship>>;
