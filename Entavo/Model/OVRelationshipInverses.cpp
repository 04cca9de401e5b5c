// Finding the relationships that lead back along a relationship, and creating one when none does.

#include "Entavo/Model/OVRelationship.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"

namespace {

// Nil when the entity or the name is missing, or when the entity has no relationship of that name,
// so the callers below can compare two destinations without checking each step.
OVEntity* destinationOfRelationshipNamed(const OVEntity* entity, const String* name)
{
    if (!entity || !name)
        return nullptr;
    auto relationship = entity->findRelationshipNamed(*name);
    return relationship ? relationship->destinationEntity() : nullptr;
}

} // namespace

OVRelationshipList OVRelationship::inverseRelationships() const
{
    OVRelationshipList inverses;
    OVEntity* destination = destinationEntity();
    if (!destination)
        return inverses;
    // Only the first join's attributes are compared; further joins of either relationship have no
    // say in what counts as an inverse.
    auto source = sourceAttribute();
    auto target = destinationAttribute();
    OVEntity* help = destinationOfRelationshipNamed(entity(), toHelpRelationshipName_.get());
    // A derived relationship has no joins to reverse; without this every derived relationship of
    // the destination would count as its inverse.
    if (isFlattened() ? !help : !target)
        return inverses;

    // Without a flattened path an inverse has the same attributes swapped: for Order.customerId to
    // Customer.id it runs from Customer.id to Order.customerId.
    auto isInverse = [&](const OVRelationship& candidate) {
        if (!isFlattened())
            return candidate.sourceAttribute() == target && candidate.destinationAttribute() == source;
        // A flattened candidate must lead to the own entity or a descendant and go through the
        // same help entity. `help` is set here, since the check above returned without it;
        // otherwise a candidate without a help name would match nil with nil.
        OVEntity* candidateDestination = candidate.destinationEntity();
        return candidateDestination && candidateDestination->isKindOfEntity(entity())
            && destinationOfRelationshipNamed(destination, candidate.toHelpRelationshipName().get()) == help;
    };
    for (const OVEntity* level = destination; level; level = level->parentEntity()) {
        for (const auto& candidate : level->relationships()) {
            // A relationship whose first join has the same attribute at both ends would match
            // itself, hence the test against `this`.
            if (candidate.get() != this && isInverse(*candidate))
                inverses.push_back(candidate);
        }
    }
    return inverses;
}

Ref<OVRelationship> OVRelationship::inverseRelationship() const
{
    auto inverses = inverseRelationships();
    if (inverses.empty())
        return nullptr;
    Ref<OVRelationship> choice = inverses.front();
    for (size_t index = 1; index < inverses.size(); ++index) {
        OVEntity* chosenDestination = choice->destinationEntity();
        OVEntity* candidateDestination = inverses[index]->destinationEntity();
        // With Manager below Person, inverses leading to Manager, Person, Person end with the
        // second Person: each step moves to an equal or more general destination. An inverse
        // without a destination never replaces the choice.
        if (chosenDestination && candidateDestination && chosenDestination->isKindOfEntity(candidateDestination))
            choice = inverses[index];
    }
    return choice;
}

Ref<OVRelationship> OVRelationship::anyInverseRelationship()
{
    if (auto inverse = inverseRelationship())
        return inverse;
    OVEntity* destination = destinationEntity();
    // A flattened relationship has no joins to reverse, and the new name needs the own entity.
    if (isFlattened() || !destination || !entity_)
        return nullptr;
    auto back = make<OVRelationship>();
    back->setName(String::format("backTo_%@_%@", entity_->name(), name()).get());
    back->setDeleteRule(DeleteRuleNullify);
    back->setJoinSemantic(joinSemantic_);
    back->setToMany(!isToMany());
    // addJoin also sets the destination of `back`, here to the entity of the own source attribute,
    // so no separate call does it. The swapped pairs are what inverseRelationships looks for.
    for (const auto& join : joins_)
        back->addJoin(OVJoin::joinWithSourceAttribute(join->destinationAttribute().get(), join->sourceAttribute().get()).get());
    // This changes the model: the destination entity owns the new relationship from here on.
    destination->addRelationship(back.get());
    return back;
}
