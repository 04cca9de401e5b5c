#include "Entavo/SQL/OVSQLExpression.h"

#include "Baserik/Logging/SRDebugger.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>
#include <optional>

namespace {

[[noreturn]] void invalidPath(const char* format, const String* first, const String* second = nullptr, const String* third = nullptr)
{
    throw InternalInconsistencyException(String::format(format, first, second, third));
}

// The entities between `entity` and `owner` (the entity that declares the next step of a path): a
// sub-entity chain leading down to the owner, or the ancestors up to it. Empty when they are the
// same; nullopt when the owner is neither below nor above.
std::optional<std::vector<OVEntity*>> relatedEntities(OVEntity* entity, const OVEntity* owner)
{
    if (entity == owner)
        return std::vector<OVEntity*>{};
    for (const auto& subEntity : entity->subEntities())
        if (auto found = relatedEntities(subEntity.get(), owner)) {
            found->push_back(subEntity.get());
            return found;
        }
    std::vector<OVEntity*> parents;
    for (OVEntity* parent = entity->parentEntity(); parent; parent = parent->parentEntity()) {
        parents.push_back(parent);
        if (parent == owner)
            return parents;
    }
    return std::nullopt;
}

std::u16string relationshipPathText(const OVRelationshipList& relationships)
{
    std::u16string text;
    for (const auto& relationship : relationships)
        text += (text.empty() ? u"" : u".") + relationship->name()->characters();
    return text;
}

// One step of a path from `owner`; nil when the owner (or the step) is missing. A derived
// relationship has no join to write and raises.
Ref<OVRelationship> relationshipStep(const OVEntity* owner, const String& name, const String& path)
{
    auto relationship = owner ? owner->findRelationshipNamed(name, false, true, nullptr) : nullptr;
    if (relationship && relationship->isDerived())
        invalidPath("Invalid path %@! Relationship %@::%@ is derived", &path, owner->name().get(), &name);
    return relationship;
}

} // namespace

Ref<String> OVSQLExpression::aliasedColumn(const OVEntity& entity, const String& columnName)
{
    auto column = String::withCharacters(quotedSQLName(columnName));
    if (!useAliases())
        return column;
    auto alias = aliasForEntity(entity);
    if (!alias)
        alias = registerEntity(entity);
    return String::format("%@.%@", alias, column);
}

Ref<String> OVSQLExpression::sqlStringForAttribute(const OVAttribute& attribute)
{
    if (!attribute.columnName() || !attribute.entity()) {
        auto message = String::format("Warning: sqlStringForAttribute: %@ (%@) called", &attribute, attribute.name());
        SRDebugger::shared().log(*message);
        throw InternalInconsistencyException(message);
    }
    return aliasedColumn(*attribute.entity(), *attribute.columnName());
}

void OVSQLExpression::addSelectListAttribute(const OVAttribute& attribute)
{
    Ref<String> columnName = attribute.columnName();
    if (!columnName && attribute.entity() && attribute.name())
        if (auto sibling = attribute.entity()->attributeNamed(*attribute.name()))
            columnName = sibling->columnName();
    if (!columnName || !attribute.entity())
        throw InternalInconsistencyException("attribute " + (attribute.name() ? attribute.name()->utf8() : std::string("?")) + " has no column");
    appendItemToListString(*aliasedColumn(*attribute.entity(), *columnName));
}

size_t OVSQLExpression::startIndexForNextAttributes() const
{
    return records_.empty() ? 0 : records_.back().location + records_.back().length;
}

void OVSQLExpression::addSelectListAttributesForEntity(OVEntity& entity, const String* keyPath, int ownerIndex,
    const String* detailKey, bool suppressTXObject)
{
    OVSelectListRecord record;
    const auto& blackList = entity.selectBlackList();
    for (const auto& attribute : entity.selectListAttributesSuppressTXObject(suppressTXObject))
        if (!blackList || !attribute->name() || !blackList->containsObject(attribute->name().get()))
            record.attributes.push_back(attribute);
    record.entity = &entity;
    record.location = startIndexForNextAttributes();
    record.length = record.attributes.size();
    if (ownerIndex >= 0) {
        record.ownerIndex = ownerIndex;
        record.detailKey = detailKey ? String::withCharacters(detailKey->characters()) : nullptr;
    }
    for (const auto& attribute : record.attributes) {
        if (keyPath)
            appendItemToListString(*sqlStringForAttributeNamed(*String::format("%@.%@", keyPath, attribute->name())));
        else
            appendItemToListString(*sqlStringForAttribute(*attribute));
    }
    records_.push_back(std::move(record));
}

Ref<String> OVSQLExpression::sqlStringForAttributeNamed(const String& name, Ref<OVAttribute>* attribute)
{
    auto components = name.componentsSeparatedByString(*"."_s);
    if (components->count() == 1) {
        auto found = entity_->findAttributeNamed(name, false, true, nullptr);
        if (!found)
            invalidPath("%@ has no attribute %@", entity_->name().get(), &name);
        if (attribute)
            *attribute = found;
        return sqlStringForAttribute(*found);
    }
    return sqlStringForAttributePath(*entity_, *components, attribute);
}

Ref<String> OVSQLExpression::sqlStringForAttributePath(const OVEntity& root, const Array& components, Ref<OVAttribute>* attribute)
{
    auto path = components.componentsJoinedByString(*"."_s);

    // Resolve the path first: relationships, then the final attribute.
    OVRelationshipList relationships;
    const OVEntity* current = &root;
    for (size_t index = 0; index + 1 < components.count(); ++index) {
        auto relationship = relationshipStep(current, *as<String>(components.objectAtIndex(index)), *path);
        if (!relationship)
            invalidPath("Invalid path (b) (%@) %@!", current ? current->name().get() : nullptr, path.get());
        relationships.push_back(relationship);
        current = relationship->destinationEntity();
    }
    auto* lastName = as<String>(components.lastObject());
    auto final = current ? current->findAttributeNamed(*lastName, false, true, nullptr) : nullptr;
    if (!final)
        invalidPath("Invalid path (c) %@!", path.get());
    if (final->isDerived() && !final->isCached())
        invalidPath("Invalid path %@! Attribute %@::%@ is derived", path.get(), current->name().get(), lastName);

    openBranchIfNeeded(relationships, *path);
    std::u16string finalAlias = registerRelationshipPath(relationships, final.get());
    if (attribute)
        *attribute = final;

    if (!finalAlias.empty())
        return String::format("%@.%@", String::withCharacters(finalAlias), String::withCharacters(quotedSQLName(*final->columnName())));
    // The final column belongs to the alias recorded for the last relationship when the
    // attribute is declared by that destination entity, else to its own entity's table.
    if (final->entity() == relationships.back()->destinationEntity()) {
        auto pathAlias = aliasOfRelationshipPath(relationshipPathText(relationships));
        if (!pathAlias.empty())
            return String::format("%@.%@", String::withCharacters(pathAlias), String::withCharacters(quotedSQLName(*final->columnName())));
    }
    return sqlStringForAttribute(*final);
}

void OVSQLExpression::registerKeyPath(const String& path)
{
    auto components = path.componentsSeparatedByString(*"."_s);
    if (components->count() < 2)
        return;
    OVRelationshipList relationships;
    const OVEntity* current = entity_.get();
    for (const auto& component : *components) {
        auto relationship = relationshipStep(current, *as<String>(component.get()), path);
        if (!relationship)
            invalidPath("Invalid path (a) %@!", &path);
        relationships.push_back(relationship);
        current = relationship->destinationEntity();
    }
    openBranchIfNeeded(relationships, path);
    registerRelationshipPath(relationships, nullptr);
}

// A relationship to its own entity always gets a fresh alias and so never needs a branch. A
// table not met yet cannot clash, but a later step of the path may still reach a table that
// belongs to another path: registering it in this branch would tie both paths to one row.
bool OVSQLExpression::shouldCreateNewBranchForAttributePath(const OVRelationshipList& relationships)
{
    std::u16string pathText;
    for (const auto& relationship : relationships) {
        pathText += (pathText.empty() ? u"" : u".") + relationship->name()->characters();
        OVEntity* destination = relationship->destinationEntity();
        if (destination == relationship->entity())
            continue;
        auto* table = findTable(currentBranch(), tableNameForEntity(*destination)->characters());
        if (!table)
            continue;
        if (aliasOfRelationshipPath(pathText) != table->aliases.back())
            return true;
    }
    return false;
}

void OVSQLExpression::openBranchIfNeeded(const OVRelationshipList& relationships, const String& path)
{
    if (!shouldCreateNewBranchForAttributePath(relationships))
        return;
    SRDebugger::shared().log(*String::format("creating new branch for %@", &path));
    newBranch();
}

std::u16string OVSQLExpression::aliasOfRelationshipPath(const std::u16string& path)
{
    for (const auto& [recordedPath, alias] : currentBranch().aliasesByRelationshipPath)
        if (recordedPath == path)
            return alias;
    return {};
}

// Records an alias for each prefix of the path that has none yet, and registers the entities
// between one step's destination and the entity declaring the next step (the final attribute's
// entity after the last step, when there is a final attribute). Answers the alias of the
// ancestor table holding an inherited final attribute, else nothing.
std::u16string OVSQLExpression::registerRelationshipPath(const OVRelationshipList& relationships, const OVAttribute* final)
{
    std::u16string pathText;
    for (size_t index = 0; index < relationships.size(); ++index) {
        const auto& relationship = relationships[index];
        OVEntity* destination = relationship->destinationEntity();
        pathText += (pathText.empty() ? u"" : u".") + relationship->name()->characters();
        if (aliasOfRelationshipPath(pathText).empty()) {
            auto alias = registerEntity(*destination, destination == relationship->entity());
            currentBranch().aliasesByRelationshipPath.emplace_back(pathText, alias->characters());
        }

        bool lastRelationship = index + 1 == relationships.size();
        if (lastRelationship && !final)
            break;
        const OVEntity* nextOwner = lastRelationship ? final->entity() : relationships[index + 1]->entity();
        if (lastRelationship && final->entity() != destination && destination->isKindOfEntity(final->entity()))
            return inheritedTableAlias(pathText, *destination, *final->entity());
        // Entities between are joined to their parents by primary key, so that the columns of
        // an inherited or sub-entity table belong to the same row.
        if (auto between = relatedEntities(destination, nextOwner); between && !between->empty()) {
            if (between->front() == destination->parentEntity())
                addToInheritanceSet(destination);
            for (OVEntity* entity : *between) {
                registerEntity(*entity);
                addToInheritanceSet(entity);
            }
        }
    }
    return {};
}

// The alias of an ancestor's table for the row reached along a path. The ancestor tables get
// aliases of their own (the root entity's ancestors may use the same tables) and are joined to
// the path's row by primary key.
std::u16string OVSQLExpression::inheritedTableAlias(const std::u16string& path, OVEntity& destination, const OVEntity& owner)
{
    std::u16string childAlias;
    for (const auto& [recordedPath, alias] : currentBranch().aliasesByRelationshipPath)
        if (recordedPath == path)
            childAlias = alias;
    OVEntity* child = &destination;
    for (OVEntity* ancestor = destination.parentEntity(); ancestor; ancestor = ancestor->parentEntity()) {
        std::u16string key = path + u"@" + ancestor->name()->characters();
        auto& recorded = currentBranch().ancestorAliasesByPath;
        auto found = std::find_if(recorded.begin(), recorded.end(), [&](const auto& entry) { return entry.first == key; });
        std::u16string ancestorAlias;
        if (found != recorded.end()) {
            ancestorAlias = found->second;
        } else {
            ancestorAlias = registerEntity(*ancestor, true)->characters();
            currentBranch().ancestorAliasesByPath.emplace_back(key, ancestorAlias);
            addJoinClause(*String::format("%@.%@", String::withCharacters(childAlias), child->primaryKeyAttribute()->columnName()),
                *String::format("%@.%@", String::withCharacters(ancestorAlias), ancestor->primaryKeyAttribute()->columnName()), 0);
        }
        if (ancestor == &owner)
            return ancestorAlias;
        child = ancestor;
        childAlias = ancestorAlias;
    }
    return childAlias;
}
