/*
 * Holds a relationship between two entities, which is either a list of joins between attributes or
 * a flattened path through other relationships. The destination entity is never independent of
 * these: adding a join takes it from the join, and setting a definition takes it from the last
 * step of the path. A definition can be set only once the relationship belongs to an entity, and
 * the relationships it passes through must exist by then.
 */
#include "Entavo/Model/OVRelationship.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

DEFINE_CLASS(OVRelationship, Object,
    c.keyAccessor("name", &OVRelationship::name);
    c.keyAccessor("definition", &OVRelationship::definition);
    c.keyAccessor("definitionArray", &OVRelationship::definitionArray);
    c.keyAccessor("toHelpRelationshipName", &OVRelationship::toHelpRelationshipName);
    c.keyAccessor("isToMany", &OVRelationship::isToMany);
    c.keyAccessor("isMandatory", &OVRelationship::isMandatory);
    c.keyAccessor("isFlattened", &OVRelationship::isFlattened);
    c.keyAccessor("isDerived", &OVRelationship::isDerived);
    c.keyAccessor("joinSemantic", &OVRelationship::joinSemantic);
    c.keyAccessor("deleteRule", &OVRelationship::deleteRule););

OVRelationship::OVRelationship()
    : definitionArray_(MutableArray::array())
{
}

OVRelationship::~OVRelationship() = default;

Ref<String> OVRelationship::name() const
{
    // While a meta property is attached, its name counts and the one given to setName is not seen.
    if (!property_)
        return name_;
    return as<String>(const_cast<Object&>(*property_).valueForKey("name"_key));
}

void OVRelationship::setName(const String* name) { name_ = copiedString(name); }

OVEntity* OVRelationship::entity() const noexcept { return entity_.get(); }

void OVRelationship::setEntity(OVEntity* entity) { entity_ = entity; }

OVEntity* OVRelationship::destinationEntity() const { return destination_.get(); }

void OVRelationship::setDestinationEntity(OVEntity* entity)
{
    if (!entity)
        SRLog("Warning: relationship %@ of entity %@ gets no destination entity", name(),
            entity_ ? entity_->name() : nullptr);
    destination_ = entity;
}

void OVRelationship::setToHelpRelationshipName(const String* name) { toHelpRelationshipName_ = copiedString(name); }

void OVRelationship::addJoin(OVJoin* join)
{
    if (!join)
        throw InvalidArgumentException("OVRelationship addJoin: a join is required");
    joins_.emplace_back(join);
    // With several joins, the one added last decides the destination. Removing a join does not
    // change it.
    setDestinationEntity(join->destinationAttribute()->entity());
}

void OVRelationship::removeJoin(const OVJoin* join)
{
    // Compares by identity, so an equal but separate join stays in the list.
    std::erase_if(joins_, [join](const Ref<OVJoin>& candidate) { return candidate.get() == join; });
}

OVAttributeList OVRelationship::sourceAttributes() const
{
    OVAttributeList sources;
    for (const auto& join : joins_)
        sources.push_back(join->sourceAttribute());
    return sources;
}

OVAttributeList OVRelationship::destinationAttributes() const
{
    OVAttributeList destinations;
    for (const auto& join : joins_)
        destinations.push_back(join->destinationAttribute());
    return destinations;
}

Ref<OVAttribute> OVRelationship::sourceAttribute() const
{
    return joins_.empty() ? nullptr : joins_.front()->sourceAttribute();
}

Ref<OVAttribute> OVRelationship::destinationAttribute() const
{
    return joins_.empty() ? nullptr : joins_.front()->destinationAttribute();
}

void OVRelationship::setDefinition(const String& definition)
{
    auto parts = definition.componentsSeparatedByString(*"."_s);
    // A flattened path needs at least two steps. A text without a dot, such as "address", clears
    // an earlier definition and leaves joins and destination as they are.
    if (parts->count() < 2) {
        definitionArray_->removeAllObjects();
        isFlattened_ = false;
        return;
    }
    if (!entity_)
        throw InternalInconsistencyException(
            "relationship must have been added to an entity before setDefinition: can be called");
    OVEntity* current = entity_.get();
    bool toMany = false;
    // Follows the path from the owning entity, each step starting at the destination of the one
    // before. For "employer.address" the result is the destination of "address" as found on the
    // destination of "employer". A step that is not found makes the destination nil, with a
    // warning, yet the definition is kept.
    for (const auto& part : *parts) {
        // Inherited relationships count too: a step may go through one the parent declares.
        auto step = current ? current->findRelationshipNamed(*as<String>(part)) : nullptr;
        current = step ? step->destinationEntity() : nullptr;
        toMany = toMany || (step && step->isToMany());
    }
    setDestinationEntity(current);
    // One to-many step makes the whole path to-many. The flag is only switched on, so a path of
    // to-one steps leaves a value set earlier.
    if (toMany)
        isToMany_ = true;
    definitionArray_ = MutableArray::withArray(*parts);
    isFlattened_ = true;
}

Ref<String> OVRelationship::definition() const { return definitionArray_->componentsJoinedByString(*"."_s); }

Ref<Array> OVRelationship::definitionArray() const { return definitionArray_; }

// True for a relationship with neither joins nor a definition, such as one just created.
bool OVRelationship::isDerived() const { return !isFlattened() && joins_.empty(); }

void OVRelationship::setNumberOfFaultsToFire(Ref<Number> number) { numberOfFaultsToFire_ = std::move(number); }

bool OVRelationship::validateToManyBackRelationship() const
{
    // A to-many relationship answers false whatever the flag says.
    return !isToMany() && validateToManyBackRelationship_;
}

OVRelationship* OVRelationship::rootRelationship()
{
    // Worked out at the first call and kept from then on. Without an entity the relationship is
    // its own root.
    if (!rootRelationship_)
        rootRelationship_ = entity_ ? entity_->rootRelationshipForRelationship(*this).get() : this;
    return rootRelationship_.get();
}

Ref<OVRelationship> OVRelationship::parentRelationship() const
{
    if (!entity_)
        return nullptr;
    // Only the first of the relevant relationships is taken; nil when there are none.
    auto relevant = entity_->relevantRelationshipsForRelationship(*this, true);
    return relevant.empty() ? nullptr : relevant.front();
}

Ref<String> OVRelationship::description() const
{
    return String::format("%@ %@::%@", Object::description(), entity_ ? entity_->name() : nullptr, name());
}
