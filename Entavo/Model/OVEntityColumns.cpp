// The column lists of an entity: which attributes an INSERT writes, a SELECT reads and a CREATE
// TABLE declares, following the table rules of meta-derived entities.

#include "Entavo/Model/OVEntity.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>

namespace {

template <class List>
void append(List& list, const List& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

// Covers this entity alone, in the order of attributes(). An attribute without its own column is
// dropped silently, except "groupId", which is logged with the flags that help explain why.
OVAttributeList OVEntity::concreteAttributes() const
{
    OVAttributeList concrete;
    for (const auto& attribute : attributes()) {
        if (attribute->hasOwnColumn()) {
            concrete.push_back(attribute);
        } else if (attribute->name()->isEqualToString("groupId"_s.get())) {
            SRLog("attribute %@::%@ not considered concrete %d %d root %@", name_, attribute->name(),
                attribute->isDerived(), attribute->isCached(), attribute->rootAttribute());
        }
    }
    return concrete;
}

OVAttributeList OVEntity::allNonKeyAttributes() const
{
    OVAttributeList nonKey;
    for (const auto& attribute : attributes()) {
        if (!attribute->isPrimaryKey() && !attribute->isForeignKey())
            nonKey.push_back(attribute);
    }
    return nonKey;
}

OVAttributeList OVEntity::allAttributes(bool concrete) const { return allAttributes(concrete, false); }

// Lists the topmost parent first and leaves out each lower entity's own primary key, so the key
// appears once, at the front. A parent with (id, name) and an entity with (id, total) give id,
// name, total.
OVAttributeList OVEntity::allAttributes(bool concrete, bool suppressTXObject) const
{
    OVAttributeList own = concrete ? concreteAttributes() : attributes();
    // With TXObject suppressed, an entity directly below it counts as the top of the chain and so
    // keeps its own primary key.
    if (parentEntity_ && !(suppressTXObject && parentEntity_->isTXObjectEntity())) {
        OVAttributeList result = parentEntity_->allAttributes(concrete, suppressTXObject);
        auto primaryKey = primaryKeyAttribute();
        for (const auto& attribute : own) {
            if (attribute != primaryKey)
                result.push_back(attribute);
        }
        return result;
    }
    if (suppressTXObject && isTXObjectEntity())
        return {};
    // Moves the primary key to the front and keeps the order of the rest: (a, b, key, c) becomes
    // (key, a, b, c). If the key is not in the list, nothing moves.
    auto primaryKey = std::find(own.begin(), own.end(), primaryKeyAttribute_);
    if (primaryKey != own.end())
        std::rotate(own.begin(), primaryKey, primaryKey + 1);
    return own;
}

// Own columns come first, then those of each parent going up, the reverse of allAttributes, and no
// primary key is filtered out. The walk ends at the first ancestor without a class row.
OVAttributeList OVEntity::insertRowAttributes() const
{
    OVAttributeList columns = concreteAttributes();
    for (const OVEntity* ancestor = parentEntity(); ancestor && ancestor->txclass(); ancestor = ancestor->parentEntity())
        append(columns, ancestor->concreteAttributes());
    return columns;
}

OVAttributeList OVEntity::parentAttributes() const
{
    OVAttributeList inherited;
    for (const OVEntity* ancestor = parentEntity(); ancestor && ancestor->txclass(); ancestor = ancestor->parentEntity())
        append(inherited, ancestor->attributes());
    return inherited;
}

// The table of a meta-derived entity also holds the columns of its sub-entities at all depths. An
// entity without a class row declares just its own, which also ends the descent.
OVAttributeList OVEntity::createTableAttributes() const
{
    OVAttributeList columns = concreteAttributes();
    if (!txclass())
        return columns;
    for (const auto& sub : subEntities_)
        append(columns, sub->createTableAttributes());
    return columns;
}

// Follows the same descent as createTableAttributes, so constraints match the entities whose
// columns share the table.
OVRelationshipList OVEntity::createConstraintRelationships() const
{
    OVRelationshipList constrained = relationships();
    if (!txclass())
        return constrained;
    for (const auto& sub : subEntities_)
        append(constrained, sub->createConstraintRelationships());
    return constrained;
}

OVAttributeList OVEntity::selectListAttributesSuppressTXObject(bool suppressTXObject) const
{
    OVAttributeList columns = allAttributes(true, suppressTXObject);
    if (!txclass())
        return columns;
    // Sub-entities contribute through createTableAttributes, which looks downwards only. Asking
    // them for their select lists would repeat the inherited columns once per sub-entity.
    for (const auto& sub : subEntities_)
        append(columns, sub->createTableAttributes());
    return columns;
}

// Computed on the first call and then kept, even when empty. Attributes added later do not appear
// while the kept list is set.
const OVAttributeList& OVEntity::remoteBlobTypeAttributes()
{
    if (!remoteBlobTypeAttributes_) {
        OVAttributeList remote;
        for (const auto& attribute : allAttributes()) {
            if (attribute->isRemoteBlobType())
                remote.push_back(attribute);
        }
        remoteBlobTypeAttributes_ = std::move(remote);
    }
    return *remoteBlobTypeAttributes_;
}

// The result has one column name per key, in the same order, so callers can pair the two by
// position. A key without a column throws rather than being skipped, which would shift the rest.
Ref<Array> OVEntity::columnNamesForKeys(const Array& keys) const
{
    auto columnNames = MutableArray::array();
    for (const auto& key : keys) {
        auto attribute = findAttributeNamed(*descriptionOf(key.get()));
        auto columnName = attribute ? attribute->columnName() : nullptr;
        if (!columnName) {
            auto message = String::format("No columnName for attribute %@ %@ %@ key %@", attribute,
                attribute ? attribute->name() : nullptr, name_, key);
            SRLogString(*message);
            throw InternalInconsistencyException(message);
        }
        columnNames->addObject(columnName.get());
    }
    return columnNames;
}

// An attribute wins over a relationship of the same name. One unknown key fails the whole call.
Ref<Array> OVEntity::propertiesForKeys(const Array& keys) const
{
    auto properties = MutableArray::array();
    for (const auto& key : keys) {
        auto name = descriptionOf(key.get());
        if (auto attribute = findAttributeNamed(*name)) {
            properties->addObject(attribute.get());
        } else if (auto relationship = findRelationshipNamed(*name)) {
            properties->addObject(relationship.get());
        } else {
            throw InternalInconsistencyException(
                String::format("The entity %@ has no property %@", name_, name));
        }
    }
    return properties;
}
