// An intermediate qualifier evaluated in memory, on the objects themselves: from a fetched inverse
// list, else from the help rows.

#include "Entavo/Qualifiers/OVIntermediateQualifier.h"

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"

using qualifier_detail::valueOf;

// Once the inverse list is fetched its answer is final: if the owner is not in it the result is
// false, and the help rows are not tried as a second opinion.
bool OVIntermediateQualifier::evaluateWithObject(Object* object) const
{
    if (!object || !relationship_)
        return false;
    // A fetched inverse list answers without reading the help rows.
    auto inverse = relationship_->inverseRelationship();
    auto* destination = as<OVObject>(object);
    if (inverse && destination && destination->isRelationshipFired(*inverse->name())) {
        auto owners = as<Array>(destination->valueForKey(*inverse->name()));
        return owners && owners->containsObject(owner_.get());
    }
    return isLinkedThroughHelpRows(*object);
}

// Follows the model from the owner's entity over the help relationship to the help entity, then
// over that entity's care relationship, whose inverse names the rows to read from the object.
bool OVIntermediateQualifier::isLinkedThroughHelpRows(Object& object) const
{
    const OVEntity* source = relationship_->entity();
    const auto& helpName = relationship_->toHelpRelationshipName();
    auto help = source && helpName ? source->findRelationshipNamed(*helpName) : nullptr;
    const OVEntity* helpEntity = help ? help->destinationEntity() : nullptr;
    const auto& careName = helpEntity ? helpEntity->careRelationshipName() : nullptr;
    auto care = careName ? helpEntity->findRelationshipNamed(*careName) : nullptr;
    auto rowsRelationship = care ? care->inverseRelationship() : nullptr;
    // A set rowsRelationship implies that help, helpEntity and care are set too, so they are used
    // below without further tests.
    if (!rowsRelationship || !help->sourceAttribute() || !care->sourceAttribute() || !valueDic_)
        return false;
    // Like the SQL condition, an owner without key has no destinations.
    Ref<Object> ownerKey(valueDic_->objectForKey(*help->sourceAttribute()->name()));
    Ref<Object> ownKey = valueOf(&object, *care->destinationAttribute()->name());
    if (!ownerKey || !ownKey)
        return false;
    auto rows = as<Array>(valueOf(&object, *rowsRelationship->name()));
    if (!rows)
        return false;
    // One row must match on both sides. For owner key 7 and object key 3, the rows (7, 4) and (8,
    // 3) do not add up to a link; a row (7, 3) does.
    for (const Ref<Object>& row : *rows) {
        if (::isEqual(valueOf(row.get(), *help->destinationAttribute()->name()), ownerKey)
            && ::isEqual(valueOf(row.get(), *care->sourceAttribute()->name()), ownKey))
            return true;
    }
    return false;
}
