#pragma once

#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>

class Array;
class MutableArray;
class Number;
class OVEntity;
class OVJoin;
class OVRelationship;

using OVRelationshipList = std::vector<Ref<OVRelationship>>;
using OVJoinList = std::vector<Ref<OVJoin>>;

// The link from the objects of one entity to those of another: by joins of source and destination
// attributes, by a flattened path of other relationships (many-to-many through a help entity), or
// derived (neither joins nor path: computed by custom logic).
//
// Ownership: the entity owns its relationships (`entity` is a back reference); the destination
// entity belongs to the model, so `destinationEntity` is a back reference too (owning it would
// make every pair of inverse relationships a reference cycle). The joins and the meta property
// row are owned.
class OVRelationship : public Object {
    OBJECT_CLASS(OVRelationship)
public:
    // joinSemantic values.
    enum : int32_t { InnerJoin = 0, FullOuterJoin = 1, LeftOuterJoin = 2, RightOuterJoin = 3 };
    // deleteRule values.
    enum : int32_t { DeleteRuleNullify = 0, DeleteRuleCascade = 1, DeleteRuleDeny = 2, DeleteRuleNoAction = 3 };

    OVRelationship();
    ~OVRelationship() override;

    // The entry of a model directory: "name", "destination", "toHelpRelationshipName" (each when
    // set), the flags as "Y"/"N", "deleteRule", "joinSemantic", then "joins" when there are joins,
    // else "definition" (the empty text for a derived relationship). Nil only when a subclass
    // gives no entry.
    virtual Ref<Dictionary> propertyList() const;
    Ref<Array> joinsPropertyList() const;

    // The meta property row's "name" when `property` is set, else the stored name.
    virtual Ref<String> name() const;
    void setName(const String* name);
    // The declaring entity, set by the entity when the relationship is added; nil once it is gone.
    OVEntity* entity() const noexcept;
    virtual void setEntity(OVEntity* entity);
    // nil once the destination entity is gone.
    virtual OVEntity* destinationEntity() const;
    // None is accepted with a log warning.
    void setDestinationEntity(OVEntity* entity);
    const Ref<String>& toHelpRelationshipName() const noexcept { return toHelpRelationshipName_; }
    void setToHelpRelationshipName(const String* name);
    // The meta property row the relationship was built from; none for model directories.
    const Ref<Object>& property() const noexcept { return property_; }
    void setProperty(Ref<Object> property) { property_ = std::move(property); }
    bool isRelational() const noexcept { return property_ != nullptr; }

    // Joins.
    const OVJoinList& joins() const noexcept { return joins_; }
    // Appends the join; its destination attribute's entity becomes the destination entity.
    void addJoin(OVJoin* join);
    void removeJoin(const OVJoin* join);
    // The joins' attributes, in join order.
    virtual OVAttributeList sourceAttributes() const;
    OVAttributeList destinationAttributes() const;
    // Those of the first join; nil without joins.
    virtual Ref<OVAttribute> sourceAttribute() const;
    virtual Ref<OVAttribute> destinationAttribute() const;

    // Flattened definition. A text without "." clears the definition; a dotted path names one
    // relationship per step starting at the own entity (raises InternalInconsistencyException
    // without entity), sets the destination to the last step's and makes the relationship
    // to-many when any step is.
    void setDefinition(const String& definition);
    Ref<String> definition() const;
    // The relationship names of a flattened definition, in order from the declaring entity.
    virtual Ref<Array> definitionArray() const;
    virtual bool isFlattened() const { return isFlattened_; }
    // Neither joins nor a flattened definition.
    virtual bool isDerived() const;

    // Flags and rules.
    virtual bool isToMany() const { return isToMany_; }
    void setToMany(bool flag) { isToMany_ = flag; }
    virtual bool isMandatory() const { return isMandatory_; }
    void setIsMandatory(bool flag) { isMandatory_ = flag; }
    bool isProtocolRelationship() const noexcept { return isProtocolRelationship_; }
    virtual void setIsProtocolRelationship(bool flag) { isProtocolRelationship_ = flag; }
    bool ownsDestination() const noexcept { return ownsDestination_; }
    void setOwnsDestination(bool flag) { ownsDestination_ = flag; }
    bool isBackRelationship() const noexcept { return isBackRelationship_; }
    void setIsBackRelationship(bool flag) { isBackRelationship_ = flag; }
    bool isHistoryRelationship() const noexcept { return isHistoryRelationship_; }
    void setIsHistoryRelationship(bool flag) { isHistoryRelationship_ = flag; }
    bool hasOperands() const noexcept { return hasOperands_; }
    void setHasOperands(bool flag) { hasOperands_ = flag; }
    // NO for a to-many relationship whatever the flag says.
    bool validateToManyBackRelationship() const;
    void setValidateToManyBackRelationship(bool flag) { validateToManyBackRelationship_ = flag; }
    int32_t joinSemantic() const noexcept { return joinSemantic_; }
    void setJoinSemantic(int32_t semantic) { joinSemantic_ = semantic; }
    int32_t deleteRule() const noexcept { return deleteRule_; }
    void setDeleteRule(int32_t rule) { deleteRule_ = rule; }
    // How many objects of one fetch get this relationship resolved together; nil: the default.
    const Ref<Number>& numberOfFaultsToFire() const noexcept { return numberOfFaultsToFire_; }
    void setNumberOfFaultsToFire(Ref<Number> number);

    // Inheritance: the same relationship (same source and destination attributes) in the most
    // distant ancestor that has it, else itself; computed once. A flattened one is its own root.
    OVRelationship* rootRelationship();
    // The same relationship in the nearest ancestor entity; nil when flattened or none has it.
    Ref<OVRelationship> parentRelationship() const;

    // Relationships of the destination entity and its ancestors that lead back along this one.
    OVRelationshipList inverseRelationships() const;
    // The only inverse, or among several the one with the most general destination (the last of
    // equal ones); nil without inverse.
    Ref<OVRelationship> inverseRelationship() const;
    // The inverse relationship, else (unless flattened) a new one "backTo_<entity>_<name>" added to
    // the destination entity with the joins reversed.
    Ref<OVRelationship> anyInverseRelationship();

    // "<root description> <entity name>::<name>".
    Ref<String> description() const override;

private:
    Ref<String> name_;
    WeakRef<OVEntity> entity_;
    WeakRef<OVEntity> destination_;
    Ref<MutableArray> definitionArray_;
    bool isFlattened_ = false;
    bool isToMany_ = false;
    OVJoinList joins_;
    int32_t joinSemantic_ = InnerJoin;
    int32_t deleteRule_ = DeleteRuleNullify;
    bool isMandatory_ = false;
    bool isProtocolRelationship_ = false;
    bool ownsDestination_ = false;
    bool isBackRelationship_ = false;
    bool hasOperands_ = false;
    Ref<Number> numberOfFaultsToFire_;
    Ref<Object> property_;
    bool validateToManyBackRelationship_ = false;
    bool isHistoryRelationship_ = false;
    Ref<String> toHelpRelationshipName_;
    WeakRef<OVRelationship> rootRelationship_;
};
