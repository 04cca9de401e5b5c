// Finding attributes and relationships of an entity: own, inherited, in sub-entities and along
// dotted key paths through relationships.

#include "Entavo/Model/OVEntity.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"

#include <algorithm>

namespace {

// The text before the first "." and the text after it; nullopt without ".".
struct PathSplit {
    Ref<String> head;
    Ref<String> rest;
};

// "customer.address.city" gives "customer" and "address.city"; the point itself is in neither
// part.
std::optional<PathSplit> splitAtFirstPoint(const String& path)
{
    Range point = path.rangeOfString(*"."_s);
    if (!point.found())
        return std::nullopt;
    return PathSplit {path.substringToIndex(point.location), path.substringFromIndex(point.end())};
}

// Compares attributes by identity, so an equal but separate attribute object does not match.
bool joinsSameAttributes(const OVRelationship& relationship, const OVAttribute* source, const OVAttribute* destination)
{
    return relationship.sourceAttribute().get() == source && relationship.destinationAttribute().get() == destination;
}

bool listContains(const OVRelationshipList& list, const OVRelationship* relationship)
{
    return std::find(list.begin(), list.end(), relationship) != list.end();
}

} // namespace

// Looks here, then in the parents, then, if asked, in the sub-entities. An own stored attribute
// ends the search at once, while an own derived one is kept as a candidate. If "total" is derived
// here and stored in a sub-entity, searchInSubEntities decides which of the two is returned.
Ref<OVAttribute> OVEntity::findAttributeNamed(
    const String& name, bool allowPaths, bool searchInSubEntities, const OVEntity** entity) const
{
    // attributeForDefinition calls back into this method with default arguments. The default of
    // allowPaths must therefore stay false, or the two would call each other without end.
    Ref<OVAttribute> own = allowPaths ? attributeForDefinition(name) : attributeNamed(name);
    if (own && entity)
        *entity = this;
    if (own && !own->isDerived())
        return own;
    Ref<OVAttribute> candidate = own;
    if (parentEntity_) {
        // The parent must not search its sub-entities: it would come back down into this entity,
        // which would ask the parent again. Its result counts only if nothing was found here, so
        // an own derived attribute hides an inherited stored one.
        auto inherited = parentEntity_->findAttributeNamed(name, allowPaths, false, entity);
        if (!candidate)
            candidate = inherited;
    }
    // Without the sub-entity search any candidate will do; with it, only a stored one ends the
    // search here.
    if (candidate && (!searchInSubEntities || !candidate->isDerived()))
        return candidate;
    if (!candidate && !searchInSubEntities)
        return nullptr;
    // A stored attribute of a sub-entity wins over a derived one found so far.
    for (const auto& sub : subEntities_) {
        auto found = sub->findAttributeNamed(name, allowPaths, true, entity);
        if (found && !found->isDerived())
            return found;
        // Among derived attributes, the one found last replaces the earlier ones.
        if (found)
            candidate = found;
    }
    return candidate;
}

// Tries the whole text as a name first, so an attribute with a point in its name wins over a path.
// Otherwise it follows one relationship and hands the remainder to the destination:
// "customer.address.city" is resolved as "address.city" there, then as "city". An unknown step or
// a missing destination gives null.
Ref<OVAttribute> OVEntity::attributeForDefinition(const String& path, bool* containsInMemoryPart) const
{
    if (auto attribute = findAttributeNamed(path)) {
        // The flag only goes from false to true, so the caller must initialise it. A derived
        // relationship early in the path keeps it set even if the final attribute is stored. A
        // derived attribute that is cached does not set it.
        if (containsInMemoryPart && !*containsInMemoryPart)
            *containsInMemoryPart = attribute->isDerived() && !attribute->isCached();
        return attribute;
    }
    auto split = splitAtFirstPoint(path);
    if (!split)
        return nullptr;
    auto relationship = findRelationshipNamed(*split->head);
    if (!relationship)
        return nullptr;
    if (containsInMemoryPart && !*containsInMemoryPart)
        *containsInMemoryPart = relationship->isDerived();
    OVEntity* destination = relationship->destinationEntity();
    return destination ? destination->attributeForDefinition(*split->rest, containsInMemoryPart) : nullptr;
}

// Collects matches from here downwards, each entity before its sub-entities. Parents are not
// searched, and derived attributes count like stored ones.
OVAttributeList OVEntity::findAttributesNamed(const String& name) const
{
    OVAttributeList found;
    if (auto own = attributeNamed(name))
        found.push_back(own);
    for (const auto& sub : subEntities_) {
        auto below = sub->findAttributesNamed(name);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The first match wins in the order own, parents, sub-entities; unlike findAttributeNamed, derived
// ones are not ranked lower. If nothing is found, the entity argument is left as it was.
Ref<OVRelationship> OVEntity::findRelationshipNamed(
    const String& name, bool allowPaths, bool searchInSubEntities, const OVEntity** entity) const
{
    Ref<OVRelationship> own = allowPaths ? relationshipForDefinition(name) : relationshipNamed(name);
    if (own) {
        if (entity)
            *entity = this;
        return own;
    }
    if (parentEntity_) {
        // Passes false for the sub-entities for the same reason as in findAttributeNamed: parent
        // and child would otherwise ask each other endlessly.
        if (auto inherited = parentEntity_->findRelationshipNamed(name, allowPaths, false, entity))
            return inherited;
    }
    if (!searchInSubEntities)
        return nullptr;
    for (const auto& sub : subEntities_) {
        if (auto found = sub->findRelationshipNamed(name, allowPaths, true, entity))
            return found;
    }
    return nullptr;
}

// Resolves paths as attributeForDefinition does, but the last component must be a relationship
// too.
Ref<OVRelationship> OVEntity::relationshipForDefinition(const String& path) const
{
    if (auto relationship = findRelationshipNamed(path))
        return relationship;
    auto split = splitAtFirstPoint(path);
    if (!split)
        return nullptr;
    auto first = findRelationshipNamed(*split->head);
    OVEntity* destination = first ? first->destinationEntity() : nullptr;
    return destination ? destination->relationshipForDefinition(*split->rest) : nullptr;
}

// For "customer" this finds a flattened relationship defined as "customer.address". Own matches
// precede inherited ones.
OVRelationshipList OVEntity::findRelationshipsWithFirstDefinitionComponent(const String& name) const
{
    OVRelationshipList found;
    for (const auto& relationship : relationships()) {
        if (!relationship->isFlattened())
            continue;
        auto definition = relationship->definitionArray();
        if (definition && definition->count() > 0 && definition->objectAtIndex(0)->isEqual(&name))
            found.push_back(relationship);
    }
    if (parentEntity_) {
        auto inherited = parentEntity_->findRelationshipsWithFirstDefinitionComponent(name);
        found.insert(found.end(), inherited.begin(), inherited.end());
    }
    return found;
}

// Recognises the target by its primary key attribute, not by the destination entity. Several
// matches are logged and the last is returned; the parent is asked only if there is none here.
Ref<OVRelationship> OVEntity::findRelationshipToEntity(const OVEntity& entity) const
{
    auto primaryKey = entity.primaryKeyAttribute();
    OVRelationshipList found;
    for (const auto& relationship : relationships()) {
        if (relationship->destinationAttribute() == primaryKey)
            found.push_back(relationship);
    }
    if (found.size() > 1) {
        auto names = MutableArray::array();
        for (const auto& relationship : found)
            names->addObject(relationship.get());
        SRLog("ATTENTION: Multiple relationships found: %@", names);
    }
    if (!found.empty())
        return found.back();
    return parentEntity_ ? parentEntity_->findRelationshipToEntity(entity) : nullptr;
}

OVRelationshipList OVEntity::relationshipsWithDestinationEntity(const OVEntity& entity) const
{
    OVRelationshipList found;
    for (const auto& relationship : allRelationships()) {
        SRLog("relationshipsWithDestinationEntity %@ examines %@", entity.name_, relationship->name());
        // The given entity is tested against the destination, not the other way round, so a
        // relationship to one of its parents counts as well.
        if (!relationship->isDerived() && entity.isKindOfEntity(relationship->destinationEntity()))
            found.push_back(relationship);
    }
    return found;
}

// The first relationship that starts at this attribute wins, with own ones before inherited ones.
Ref<OVRelationship> OVEntity::relationshipForForeignKeyAttribute(const OVAttribute* attribute) const
{
    for (const auto& relationship : relationships()) {
        if (relationship->sourceAttribute().get() == attribute)
            return relationship;
    }
    return parentEntity_ ? parentEntity_->relationshipForForeignKeyAttribute(attribute) : nullptr;
}

bool OVEntity::hasRelationshipWithSourceAttribute(const OVAttribute* source, const OVAttribute* destination) const
{
    for (const auto& relationship : relationships()) {
        if (joinsSameAttributes(*relationship, source, destination))
            return true;
    }
    return parentEntity_ && parentEntity_->hasRelationshipWithSourceAttribute(source, destination);
}

// Differs from hasRelationshipWithSourceAttribute in three ways: attributes are compared with
// isEqual, parents are not asked, and the last match is returned.
Ref<OVRelationship> OVEntity::relationshipWithSourceAttribute(
    const OVAttribute* source, const OVAttribute* destination) const
{
    Ref<OVRelationship> last;
    for (const auto& relationship : relationships()) {
        if (::isEqual(relationship->sourceAttribute().get(), source)
            && ::isEqual(relationship->destinationAttribute().get(), destination))
            last = relationship;
    }
    return last;
}

// Finds the relationships along the parent chain that join the same two attributes. With
// parentOnly the walk starts one level up, so this entity's own relationships are left out. A
// flattened relationship gives an empty list.
OVRelationshipList OVEntity::relevantRelationshipsForRelationship(const OVRelationship& relationship, bool parentOnly) const
{
    OVRelationshipList relevant;
    if (relationship.isFlattened())
        return relevant;
    auto source = relationship.sourceAttribute();
    auto destination = relationship.destinationAttribute();
    for (const OVEntity* entity = parentOnly ? parentEntity() : this; entity; entity = entity->parentEntity()) {
        for (const auto& candidate : entity->relationships()) {
            if (joinsSameAttributes(*candidate, source.get(), destination.get()) && !listContains(relevant, candidate.get()))
                relevant.push_back(candidate);
        }
    }
    return relevant;
}

// The walk does not stop at a match, so the one highest in the parent chain remains. If an entity
// and its grandparent both join the same attributes, the grandparent's relationship is returned;
// without a match, the given one is.
Ref<OVRelationship> OVEntity::rootRelationshipForRelationship(OVRelationship& relationship) const
{
    Ref<OVRelationship> root(&relationship);
    if (relationship.isFlattened())
        return root;
    auto source = relationship.sourceAttribute();
    auto destination = relationship.destinationAttribute();
    for (const OVEntity* entity = this; entity; entity = entity->parentEntity()) {
        for (const auto& candidate : entity->relationships()) {
            if (joinsSameAttributes(*candidate, source.get(), destination.get()))
                root = candidate;
        }
    }
    return root;
}

OVRelationshipList OVEntity::toOneRelationships() const
{
    OVRelationshipList toOne;
    for (const auto& relationship : allRelationships()) {
        if (!relationship->isToMany())
            toOne.push_back(relationship);
    }
    return toOne;
}

OVRelationshipList OVEntity::toManyRelationships() const
{
    OVRelationshipList toMany;
    for (const auto& relationship : allRelationships()) {
        if (relationship->isToMany())
            toMany.push_back(relationship);
    }
    return toMany;
}

// A destination with sub-entities excludes the relationship, and so does a missing destination.
OVRelationshipList OVEntity::allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities() const
{
    OVRelationshipList mandatory;
    for (const auto& relationship : allRelationships()) {
        OVEntity* destination = relationship->destinationEntity();
        if (!relationship->isToMany() && relationship->isMandatory() && destination && destination->subEntities_.empty())
            mandatory.push_back(relationship);
    }
    return mandatory;
}

// Goes down through all levels of sub-entities and leaves out what is inherited from parents.
OVRelationshipList OVEntity::relationshipsVisitChildren() const
{
    OVRelationshipList visited = relationships();
    for (const auto& sub : subEntities_) {
        auto below = sub->relationshipsVisitChildren();
        visited.insert(visited.end(), below.begin(), below.end());
    }
    return visited;
}

OVRelationshipList OVEntity::allRelationshipsVisitChildren() const
{
    OVRelationshipList all = allRelationships();
    for (const auto& relationship : relationshipsVisitChildren()) {
        // The second list begins with this entity's own relationships, so without this check those
        // already in the first would appear twice.
        if (!listContains(all, relationship.get()))
            all.push_back(relationship);
    }
    return all;
}
