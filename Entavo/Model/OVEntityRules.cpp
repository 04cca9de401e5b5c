// What an entity tells the object framework and the SQL layer about its keys: which properties
// travel in object exchange, which keys SQL can qualify and sort on, and which constraints and
// indexes its table must have.

#include "Entavo/Model/OVEntity.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Platform/Core/Collections/Array.h"

namespace {

// The names keep the order of the attribute list, and attributes that are null or have no column
// drop out: columns "id", none and "Name" give ["ID", "NAME"]. The callers compare the result with
// isEqualToArray, so the column names they receive must be upper case and in the same order to
// match.
Ref<Array> upperCasedColumnNames(const OVAttributeList& attributes)
{
    auto names = MutableArray::array();
    for (const auto& attribute : attributes) {
        if (attribute && attribute->columnName())
            names->addObject(attribute->columnName()->uppercaseString().get());
    }
    return names;
}

} // namespace

// A relationship takes precedence over an attribute of the same name: the attribute rules are
// reached only when no relationship is found.
bool OVEntity::shouldExportPropertyNamed(const String& name) const
{
    // The class description can veto any property unless exportImportAll is on. A yes from it is
    // not final, as the checks below still apply.
    if (!TXClassDescription::exportImportAll() && !TXClassDescription::shouldExportPropertyNamed(name, name_ ? *name_ : *String::string()))
        return false;
    auto relationship = findRelationshipNamed(name, false);
    if (!relationship) {
        auto attribute = findAttributeNamed(name, true);
        return attribute && !attribute->isPrimaryKey() && !attribute->isForeignKey() && !attribute->isNumberOfAttribute();
    }
    // The destination may be null. The tests that need one are then skipped, so a to-one
    // relationship without a destination is still exported.
    OVEntity* destination = relationship->destinationEntity();
    if (destination && destination->suppressImportExport())
        return false;
    // Derivation is not asked about here: a derived to-one relationship is exported, while to-many
    // ones have to pass the tests below.
    if (!relationship->isToMany())
        return true;
    // A flattened to-many relationship is judged by where its first hop leads. If that is no role
    // entity, or the hop cannot be resolved, being derived or not settles the matter and the help
    // entity test is not reached. With a role entity as first stop it falls through to the general
    // rules.
    if (relationship->isFlattened()) {
        auto definition = relationship->definitionArray();
        auto firstName = definition && definition->count() > 0 ? as<String>(Ref<Object>(definition->objectAtIndex(0))) : nullptr;
        auto firstHop = firstName ? findRelationshipNamed(*firstName) : nullptr;
        OVEntity* firstDestination = firstHop ? firstHop->destinationEntity() : nullptr;
        if (!(firstDestination && firstDestination->isRoleEntity()))
            return !relationship->isDerived();
    }
    if (relationship->isDerived())
        return false;
    // The role test comes before the help test, so an entity that is both is exported.
    if (destination && destination->isRoleEntity())
        return true;
    return !(destination && destination->isHelpEntity());
}

// Walks a dotted key one entity at a time. For "customer.address.city" it follows customer and
// address as relationships, then looks up city as an attribute of the entity it has reached. A
// to-many or derived hop ends the walk with false.
bool OVEntity::isValidKeyForExternalQualification(const String* key) const
{
    if (!key || key->length() == 0)
        return false;
    auto parts = key->componentsSeparatedByString(*"."_s);
    const OVEntity* entity = this;
    // The last part is left to the attribute lookup below. Comparing index + 1 rather than count -
    // 1 avoids unsigned wraparound, and a key without a dot skips the loop.
    for (size_t index = 0; index + 1 < parts->count(); ++index) {
        auto relationship = entity->findRelationshipNamed(*as<String>(parts->objectAtIndex(index)));
        if (!relationship || relationship->isToMany() || relationship->isDerived())
            return false;
        entity = relationship->destinationEntity();
        if (!entity)
            return false;
    }
    auto attribute = entity->findAttributeNamed(*as<String>(parts->lastObject()));
    // A derived attribute qualifies only if it is cached.
    return attribute && (!attribute->isDerived() || attribute->isCached());
}

bool OVEntity::isValidPropertyKey(const String& key) const
{
    return findAttributeNamed(key, true) || findRelationshipNamed(key);
}

// One bad element rejects the whole list, and an empty list passes. Only the entity's attributes
// count here, so dotted keys fail even where isValidKeyForExternalQualification would accept them.
bool OVEntity::checkSortOrderings(const Array& sortOrderings) const
{
    for (const auto& object : sortOrderings) {
        auto ordering = as<SRSortOrdering>(object);
        // An element that is no sort ordering ends up with a null key and fails the test below.
        const auto& key = ordering ? ordering->key() : nullptr;
        if (!key || key->rangeOfString(*"."_s).found() || !findAttributeNamed(*key, true))
            return false;
    }
    return true;
}

bool OVEntity::shouldHaveForeignKeyConstraintForColumnNames(const Array& columnNames) const
{
    for (const auto& relationship : relationships()) {
        if (!relationship->isToMany() && upperCasedColumnNames(relationship->sourceAttributes())->isEqualToArray(columnNames))
            return true;
    }
    // The search goes down the whole subtree, so an entity also answers true for a relationship
    // that only a descendant has.
    for (const auto& sub : subEntities_) {
        if (sub->shouldHaveForeignKeyConstraintForColumnNames(columnNames))
            return true;
    }
    return false;
}

// Shared search for unique constraints and explicit indexes. The member pointer names the public
// method to call on sub entities, so that each of them searches its own groups of the same kind.
// With null groups only the sub entities are asked.
bool OVEntity::shouldHaveConstraintForColumnNames(const Ref<MutableArray>& groups, const Array& columnNames,
    bool (OVEntity::*inSubEntity)(const Array&) const) const
{
    if (groups) {
        for (const auto& group : *groups) {
            auto names = as<Array>(group);
            if (!names)
                continue;
            OVAttributeList attributes;
            for (const auto& name : *names)
                attributes.push_back(attributeNamed(*descriptionOf(name.get())));
            // Equality is for the whole group in order: a group with columns A and B matches
            // neither [A] nor [B, A].
            if (upperCasedColumnNames(attributes)->isEqualToArray(columnNames))
                return true;
        }
    }
    for (const auto& sub : subEntities_) {
        if (((*sub).*inSubEntity)(columnNames))
            return true;
    }
    return false;
}

bool OVEntity::shouldHaveUniqueConstraintForColumnNames(const Array& columnNames) const
{
    return shouldHaveConstraintForColumnNames(
        uniqueConstraints_, columnNames, &OVEntity::shouldHaveUniqueConstraintForColumnNames);
}

bool OVEntity::shouldHaveExplicitIndexForColumnNames(const Array& columnNames) const
{
    return shouldHaveConstraintForColumnNames(
        explicitIndexes_, columnNames, &OVEntity::shouldHaveExplicitIndexForColumnNames);
}

// Marks the relationship when the parent entity already has one over the same pair of attributes.
// The flag is only set here, never cleared, and an entity without a parent leaves the relationship
// as it was.
void OVEntity::validateForeignKeyConstraintCreationForRelationship(OVRelationship& relationship) const
{
    if (relationship.isToMany() || !parentEntity_)
        return;
    auto source = relationship.sourceAttribute();
    auto destination = relationship.destinationAttribute();
    if (parentEntity_->hasRelationshipWithSourceAttribute(source.get(), destination.get()))
        relationship.setIsProtocolRelationship(true);
}
