// The write statements of the database editing context: INSERT rows of new objects (and of
// help-entity rows of flattened relationships), UPDATE rows of the recorded keys, the INSERT that
// upgrades an object to a sub-entity. The channel renders the SQL.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace {

Ref<Array> namesOfAttributes(const OVAttributeList& attributes)
{
    auto names = MutableArray::array();
    for (const auto& attribute : attributes)
        names->addObject(attribute->name().get());
    return names;
}

Ref<OVQualifier> columnEquals(const OVAttribute& attribute, Object* value)
{
    return OVKeyValueQualifier::qualifierWithKey(*attribute.name(), qualifier_detail::isEqualToSelector(), value);
}

// The destinations of the "add" or "remove" set of a flattened relationship's modifications.
Ref<Array> modifiedDestinations(const Dictionary& modifications, const char* name)
{
    auto* set = as<Set>(modifications.objectForKey(name));
    return set ? set->allObjects() : Array::array();
}

// The two steps owner → help entity → destination of a flattened relationship; empty for other
// paths, which write nothing.
struct HelpEntityPath {
    Ref<OVRelationship> toHelp;
    Ref<OVRelationship> toDestination;
};

HelpEntityPath helpEntityPath(const OVEntity& entity, const OVRelationship& relationship)
{
    auto names = relationship.definitionArray();
    if (!names || names->count() != 2)
        return {};
    auto toHelp = entity.findRelationshipNamed(*as<String>(names->objectAtIndex(0)));
    OVEntity* help = toHelp ? toHelp->destinationEntity() : nullptr;
    auto toDestination = help ? help->findRelationshipNamed(*as<String>(names->objectAtIndex(1))) : nullptr;
    if (!toDestination || !toHelp->sourceAttribute() || !toHelp->destinationAttribute() || !toDestination->sourceAttribute()
        || !toDestination->destinationAttribute())
        return {};
    return {toHelp, toDestination};
}

// The object's value of a planned attribute: from the row where that is what valueForKey answers.
Ref<Object> plannedValue(OVObject& object, const OVKeyResolution& resolution, const Key& name)
{
    Object* stored = nullptr;
    if (object.readStoredValue(resolution, name, stored))
        return Ref<Object>(stored);
    return object.valueForKey(name);
}

} // namespace

// The columns of the INSERTs into one table of objects of one entity, worked out once per save:
// each name the row may take (once), whether the object's entity has that attribute and the
// table's attribute that writes the value.
struct OVInsertColumnPlans {
    struct Column {
        const Key* name = nullptr;
        bool objectHasAttribute = false;
        // The name's resolution in the object's entity.
        OVKeyResolution resolution;
        Ref<OVAttribute> written;
    };
    using Columns = std::vector<Column>;

    template <class Names>
    const Columns& columns(const OVEntity& objectEntity, const OVEntity& table, Names names)
    {
        auto [found, added] = byEntityAndTable.try_emplace({&objectEntity, &table});
        if (added)
            for (const Ref<Array> list = names(); const auto& element : *list)
                if (auto* name = as<String>(element.get()); name && !hasColumn(found->second, Key::named(*name)))
                    found->second.push_back({&Key::named(*name), objectEntity.findAttributeNamed(*name) != nullptr,
                        objectEntity.resolutionForKey(Key::named(*name)), table.findAttributeNamed(*name)});
        return found->second;
    }

    static bool hasColumn(const Columns& columns, const Key& name)
    {
        return std::any_of(columns.begin(), columns.end(), [&name](const Column& column) { return column.name == &name; });
    }

    std::map<std::pair<const OVEntity*, const OVEntity*>, Columns> byEntityAndTable;
    // The row being written, its room kept from row to row.
    std::vector<Dictionary::Entry> row;
    // The statement held back by the caller (see executeStatementsJoiningRows), which an object's
    // first row joins where it can; none when the statements are not run as they are made.
    Ref<OVSQLExpression>* held = nullptr;
};

void OVDatabaseEditingContext::writeInsertions(Ref<OVSQLExpression>& held)
{
    OVInsertColumnPlans plans;
    plans.held = &held;
    // The statements run over a copy of the list: writing may record further changes.
    for (const std::vector<Dictionary::Entry> inserted = insertedObjects_->entries(); const auto& [objectID, object] : inserted)
        executeStatementsJoiningRows(*insertStatementsForObject(*static_cast<OVObject*>(object.get()), plans), held);
}

Ref<Array> OVDatabaseEditingContext::insertStatementsForObject(OVObject& object)
{
    OVInsertColumnPlans plans;
    return insertStatementsForObject(object, plans);
}

// The row of each table holds the object's values that are not nil, each in the form the channel
// writes it.
Ref<Array> OVDatabaseEditingContext::insertStatementsForObject(OVObject& object, OVInsertColumnPlans& plans)
{
    setAccessMode(3);
    auto statements = MutableArray::array();
    OVEntity* entity = object.entity();
    OVDatabaseChannel* channel = databaseChannel();
    if (!entity || !channel)
        return statements;
    auto addInsert = [&](OVEntity& target, auto names) {
        std::vector<Dictionary::Entry>& row = plans.row;
        row.clear();
        for (const auto& column : plans.columns(*entity, target, names)) {
            if (!column.objectHasAttribute)
                continue;
            Ref<Object> value = plannedValue(object, column.resolution, *column.name);
            if (!value)
                continue;
            if (column.written && !Null::isNull(value.get()))
                if (Ref<Object> stored = channel->writeValue(value.get(), *column.written); stored && stored != value)
                    value = std::move(stored);
            row.emplace_back(const_cast<Key*>(column.name), std::move(value));
        }
        // Only a first statement joins the held one: the object's own statements run after it.
        if (plans.held && *plans.held && statements->count() == 0 && channel->addInsertRowTo(**plans.held, row, &target))
            return;
        if (auto statement = channel->insertStatementForEntries(row, &target))
            statements->addObject(statement.get());
    };
    if (OVEntity* table = entity->tableEntity()) {
        addInsert(*entity, [entity] { return namesOfAttributes(entity->insertRowAttributes()); });
        if (OVEntity* parent = table->parentEntity())
            addInsert(*parent, [parent] { return parent->attributeNames(); });
        return statements;
    }
    for (OVEntity* level = entity; level; level = level->parentEntity())
        addInsert(*level, [level] { return level->attributeNames(); });
    return statements;
}

// The columns of the UPDATEs of one save, worked out once per entity and key: the attribute that
// writes the key's value (in its own column or its ancestor's) with its interned name, or none
// for a key that names no attribute.
struct OVUpdateColumnPlans {
    struct Column {
        // The key as the change recorded it.
        Ref<String> key;
        const Key* name = nullptr;
        OVKeyResolution resolution;
        // The model's, which outlives the save.
        OVAttribute* written = nullptr;
    };
    struct Entity {
        const Key* primaryKeyName = nullptr;
        OVKeyResolution primaryKey;
        std::vector<Column> columns;
    };

    Entity& ofEntity(OVEntity& entity)
    {
        if (last && lastEntity == &entity)
            return *last;
        auto [found, added] = byEntity.try_emplace(&entity);
        if (added)
            if (const Ref<String> name = entity.primaryKeyAttributeName()) {
                found->second.primaryKeyName = &Key::named(*name);
                found->second.primaryKey = entity.resolutionForKey(*found->second.primaryKeyName);
            }
        lastEntity = &entity;
        last = &found->second;
        return found->second;
    }

    static const Column& column(Entity& plan, const OVEntity& entity, const String& key)
    {
        for (const Column& column : plan.columns)
            if (column.key.get() == &key || column.key->isEqualToString(&key))
                return column;
        Column& column = plan.columns.emplace_back();
        column.key = Ref<String>(const_cast<String*>(&key));
        if (auto found = entity.findAttributeNamed(key)) {
            // A class declaring an attribute of an ancestor again without a column of its own (the
            // privileges of every object) keeps it in the ancestor's column, as the INSERT does.
            column.written = found->hasOwnColumn() ? found.get() : found->rootAttribute();
            column.name = &Key::named(key);
            column.resolution = entity.resolutionForKey(*column.name);
        }
        return column;
    }

    std::map<const OVEntity*, Entity> byEntity;
    const OVEntity* lastEntity = nullptr;
    Entity* last = nullptr;
    // The rows being written, one per table, their room kept from object to object.
    std::vector<std::pair<OVEntity*, std::vector<Dictionary::Entry>>> rows;
};

void OVDatabaseEditingContext::writeUpdates(Ref<OVSQLExpression>& held)
{
    OVUpdateColumnPlans plans;
    // The statements run over copies of the lists: writing may record further changes. The copy of
    // an object's keys and its list of statements keep their room from object to object.
    std::vector<Ref<Object>> written;
    const Ref<MutableArray> statements = MutableArray::array();
    for (const std::vector<Dictionary::Entry> updated = updatedObjects_->entries(); const auto& [key, keys] : updated) {
        auto* objectID = static_cast<OVObjectID*>(key.get());
        OVObject* object = registeredObject(*objectID);
        if (!object)
            object = insertedObject(*objectID);
        const auto& changedKeys = static_cast<Set*>(keys.get())->elements();
        if (!object || isDeletedObject(*object) || changedKeys.empty())
            continue;
        written.assign(changedKeys.begin(), changedKeys.end());
        statements->removeAllObjects();
        addUpdateStatementsForChanges(written, *object, plans, *statements, &held);
        executeStatementsJoiningRows(*statements, held);
    }
}

Ref<Array> OVDatabaseEditingContext::updateStatementsForChanges(std::span<const Ref<Object>> keys, OVObject& object)
{
    OVUpdateColumnPlans plans;
    auto statements = MutableArray::array();
    addUpdateStatementsForChanges(keys, object, plans, *statements, nullptr);
    return statements;
}

void OVDatabaseEditingContext::addUpdateStatementsForChanges(std::span<const Ref<Object>> keys, OVObject& object, OVUpdateColumnPlans& plans,
    MutableArray& statements, Ref<OVSQLExpression>* held)
{
    setAccessMode(3);
    OVEntity* entity = object.entity();
    OVDatabaseChannel* channel = databaseChannel();
    if (!entity || !channel)
        return;
    OVUpdateColumnPlans::Entity& plan = plans.ofEntity(*entity);
    const size_t firstStatement = statements.count();
    // One row per table, in the order the keys first touch them, each value in the form the
    // channel writes it.
    auto& rows = plans.rows;
    size_t rowCount = 0;
    auto rowOf = [&rows, &rowCount](OVEntity* declaring) -> std::vector<Dictionary::Entry>& {
        for (size_t index = 0; index < rowCount; ++index)
            if (rows[index].first == declaring)
                return rows[index].second;
        if (rowCount == rows.size())
            rows.emplace_back();
        auto& [rowEntity, row] = rows[rowCount++];
        rowEntity = declaring;
        row.clear();
        return row;
    };
    for (const Ref<Object>& element : keys) {
        auto* key = as<String>(element.get());
        if (!key)
            continue;
        const OVUpdateColumnPlans::Column& column = OVUpdateColumnPlans::column(plan, *entity, *key);
        if (OVAttribute* attribute = column.written) {
            const Ref<Object> value = plannedValue(object, column.resolution, *column.name);
            Ref<Object> written = channel->writeValue(value ? value.get() : Null::null(), *attribute);
            if (!written) {
                SRLog("key %@ --> writeValue %@ value %@", key, written.get(), value.get());
                written = Null::null();
            }
            rowOf(attribute->entity() ? attribute->entity() : entity).emplace_back(const_cast<Key*>(column.name), std::move(written));
            continue;
        }
        auto relationship = entity->findRelationshipNamed(*key);
        if (!relationship || !relationship->isFlattened() || !relationship->isToMany())
            continue;
        SRLog("relationship %@ isFlattened", key);
        auto path = helpEntityPath(*entity, *relationship);
        auto* byKey = flattenedModifications_ && object.objectID() ? as<Dictionary>(flattenedModifications_->objectForKey(*object.objectID())) : nullptr;
        auto* modifications = byKey ? as<Dictionary>(byKey->objectForKey(*key)) : nullptr;
        if (!path.toHelp || !modifications)
            continue;
        OVEntity* help = path.toHelp->destinationEntity();
        Ref<Object> ownerValue = object.valueForKey(*path.toHelp->sourceAttribute()->name());
        for (const Ref<Array> added = modifiedDestinations(*modifications, "add"); const auto& member : *added) {
            auto* destination = as<OVObject>(member.get());
            auto helpObject = createObjectForEntity(help);
            if (!destination || !helpObject || !generatePrimaryKeyForObject(*helpObject))
                continue;
            helpObject->setValid();
            helpObject->setEditingContext(this);
            helpObject->takeStoredValueForKey(ownerValue.get(), *path.toHelp->destinationAttribute()->name());
            helpObject->takeStoredValueForKey(destination->valueForKey(*path.toDestination->destinationAttribute()->name()).get(),
                *path.toDestination->sourceAttribute()->name());
            statements.addObjectsFromArray(*insertStatementsForObject(*helpObject));
        }
        for (const Ref<Array> removed = modifiedDestinations(*modifications, "remove"); const auto& member : *removed) {
            auto* destination = as<OVObject>(member.get());
            if (!destination)
                continue;
            auto members = MutableArray::array();
            members->addObject(columnEquals(*path.toHelp->destinationAttribute(), ownerValue.get()).get());
            members->addObject(
                columnEquals(*path.toDestination->sourceAttribute(), destination->valueForKey(*path.toDestination->destinationAttribute()->name()).get()).get());
            if (auto statement = channel->deleteStatementWithQualifier(OVAndQualifier::qualifierWithQualifierArray(*members).get(), help))
                statements.addObject(statement.get());
        }
    }
    Ref<OVQualifier> rowQualifier;
    for (size_t index = 0; index < rowCount; ++index) {
        auto& [rowEntity, row] = rows[index];
        // Only a first statement joins the held one, its row keyed by the object's primary key as
        // the row qualifier keys it: the object's own statements run after it.
        if (held && *held && index == 0 && statements.count() == firstStatement && plan.primaryKeyName
            && channel->addUpdateRowTo(**held, row, *plan.primaryKeyName, plannedValue(object, plan.primaryKey, *plan.primaryKeyName).get(), rowEntity))
            continue;
        if (!rowQualifier)
            rowQualifier = qualifierForObject(*entity, &object);
        if (auto statement = channel->updateStatementForRow(Dictionary::withEntries(row).get(), rowQualifier.get(), rowEntity))
            statements.addObject(statement.get());
    }
}

Ref<Array> OVDatabaseEditingContext::upgradeStatementsForObject(OVObject& object, OVEntity& destEntity)
{
    setAccessMode(3);
    auto statements = MutableArray::array();
    OVEntity* entity = object.entity();
    OVDatabaseChannel* channel = databaseChannel();
    if (!entity || !channel || entity == &destEntity || !destEntity.tableEntity() || !::isEqual(entity->externalName().get(), destEntity.externalName().get()))
        return statements;
    // An unsaved object's INSERT at the save writes the sub-entity's row; a saved one's row is
    // replaced, since both rows would have the same key in the same table.
    if (isInsertedObject(object))
        return statements;
    if (auto statement = channel->deleteStatementWithQualifier(qualifierForObject(*entity, &object).get(), entity))
        statements->addObject(statement.get());
    auto row = channel->convertRowToExternal(*object.keyValueDicForKeys(*namesOfAttributes(destEntity.insertRowAttributes())), destEntity, &object);
    if (auto statement = channel->insertStatementForRow(row.get(), &destEntity))
        statements->addObject(statement.get());
    return statements;
}

void OVDatabaseEditingContext::executeStatements(const Array& statements)
{
    for (const auto& element : statements)
        if (auto* statement = as<OVSQLExpression>(element.get()))
            executeDirectSQLExpression(*statement);
}

void OVDatabaseEditingContext::executeStatementsJoiningRows(const Array& statements, Ref<OVSQLExpression>& held)
{
    for (const auto& element : statements) {
        auto* statement = as<OVSQLExpression>(element.get());
        if (!statement || (held && held->addBoundRowOf(*statement)))
            continue;
        if (held)
            executeDirectSQLExpression(*std::exchange(held, nullptr));
        held = statement;
    }
}
