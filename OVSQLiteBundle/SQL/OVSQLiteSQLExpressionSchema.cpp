// Column types and clauses, CREATE TABLE, and the explicit indexes of an SQLite database.

#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "Platform/Core/Runtime/Exception.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

Ref<String> quotedColumnName(const String& name) { return quotedSQLiteName(name, OVSQLiteNameKind::Column); }

// The created indexes of the table: those that a CREATE INDEX made, not SQLite for a constraint.
std::vector<Ref<String>> createdIndexNames(OVSQLiteDatabaseChannel& channel, const String& tableName)
{
    std::vector<Ref<String>> names;
    auto indexes = channel.indexListForTableNamed(tableName);
    for (const auto& element : *indexes) {
        auto* index = as<Dictionary>(element.get());
        auto* name = as<String>(index->objectForKey("indexName"));
        auto* origin = as<String>(index->objectForKey("origin"));
        // SQLite's index list gives the origin "c" for CREATE INDEX and "u" or "pk" for
        // constraints. Those two must stay out of the result: SQLite refuses DROP INDEX on them,
        // and the caller drops what it finds here undeclared.
        if (name && origin && origin->isEqualToASCII("c"))
            names.push_back(name);
    }
    return names;
}

} // namespace

Ref<String> OVSQLiteSQLExpression::columnTypeStringForAttribute(const OVAttribute& attribute)
{
    auto& typed = const_cast<OVAttribute&>(attribute);
    switch (typed.baseType()) {
    // TEXT keeps the decimal digits of money exact, where REAL would round them to a binary
    // double. It also fits the binding of values, which sends a DecimalNumber as its description.
    case TXBaseTypes::MoneyType:
    case TXBaseTypes::StringType:
    case TXBaseTypes::ShortStringType:
    case TXBaseTypes::TextType:
        return "TEXT"_s;
    case TXBaseTypes::DateType:
    case TXBaseTypes::TimeType:
    case TXBaseTypes::DateTimeType:
    case TXBaseTypes::IntegerType:
    case TXBaseTypes::TinyIntegerType:
        return "INTEGER"_s;
    case TXBaseTypes::FloatType:
        return "REAL"_s;
    case TXBaseTypes::DataType:
    case TXBaseTypes::BlobType:
        return "BLOB"_s;
    default:
        break;
    }
    SRLog("columnTypeStringForAttribute %@ externalType %@", attribute.name(), attribute.externalType());
    const Array& names = TXBaseTypes::baseTypeNames();
    int baseType = typed.baseType();
    // A number outside the list of names, such as -1, is logged as "?" instead of being used as an
    // index.
    auto name = baseType >= 0 && static_cast<size_t>(baseType) < names.count() ? descriptionOf(names.objectAtIndex(baseType)) : "?"_s;
    SRLog("Warning: baseType %d not yet supported (%@)!", baseType, name);
    return nullptr;
}

Ref<String> OVSQLiteSQLExpression::allowsNullClauseForConstraint(bool allowsNull) { return allowsNull ? ""_s : "NOT NULL"_s; }

void OVSQLiteSQLExpression::addCreateClauseForAttribute(const OVAttribute& attribute)
{
    // The base clause would quietly drop a double quote from the name.
    if (attribute.columnName())
        checkedSQLiteName(*attribute.columnName(), OVSQLiteNameKind::Column);
    auto clause = createClauseForAttribute(attribute);
    // The suffix stands on the single column, so an entity may have at most one primary key
    // attribute here: SQLite refuses a table with two such columns.
    if (attribute.isPrimaryKey())
        clause = clause->stringByAppendingString(*" PRIMARY KEY"_s);
    appendItemToListString(*clause);
}

// Pass a nil statement when the text is set later, as createTableStatement and
// explicitCreateIndexStatementForKeys do: they need the expression first, to gather items or to
// qualify table names.
Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::expressionWithStatement(OVEntity* entity, const String* statement)
{
    auto expression = as<OVSQLiteSQLExpression>(OVSQLExpression::expressionOfClass(OVSQLiteSQLExpression::staticClass(), entity));
    expression->setStatement(statement);
    return expression;
}

OVSQLiteDatabaseChannel& OVSQLiteSQLExpression::sqliteChannelOf(OVDatabaseChannel* channel)
{
    // The cast gives nullptr for a nil channel too, which therefore raises the same exception as
    // another adaptor's channel.
    auto* sqlite = dynamic_cast<OVSQLiteDatabaseChannel*>(channel);
    if (!sqlite)
        throw InvalidArgumentException("the SQLite schema is read through an SQLite channel");
    return *sqlite;
}

// The entity must have an external name. "SALES.ORDERS" is cut at the dot and the table is created
// as "SALES_ORDERS".
Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::createTableStatementForEntity(OVEntity& entity)
{
    return createTableStatement(entity, entity.createTableAttributes(), *tableNameForExternalName(*entity.externalName(), nullptr), {});
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::createTableStatement(OVEntity& entity, const OVAttributeList& attributes,
    const String& tableName, const std::vector<Ref<String>>& extraItems)
{
    auto expression = expressionWithStatement(&entity, nullptr);
    // Columns, extra items and foreign keys collect in the expression's list string in this order.
    // SQLite wants the column definitions ahead of the table constraints, so the foreign keys must
    // not move up.
    for (const auto& attribute : attributes)
        expression->addCreateClauseForAttribute(*attribute);
    for (const auto& item : extraItems)
        expression->appendItemToListString(*item);
    for (const auto& relationship : entity.relationships()) {
        OVEntity* destination = relationship->destinationEntity();
        // A foreign key needs a to-one relationship that is stored and leads to a real table:
        // SQLite accepts no view as parent, and a destination without an external name has no
        // table to refer to.
        if (relationship->isDerived() || relationship->isToMany() || !destination || destination->isViewEntity()
            || relationship->isProtocolRelationship() || !destination->externalName())
            continue;
        auto source = relationship->sourceAttribute();
        auto target = relationship->destinationAttribute();
        if (!source || !source->columnName() || !target || !target->columnName()) {
            SRLog("Warning: %@::%@ shoould have sourceColumnName and destColumnName!", entity.name(), relationship->name());
            continue;
        }
        // The parent's name goes through the same joining of schema and table as in
        // createTableStatementForEntity, so it matches the table made there. That table need not
        // exist yet: SQLite does not look for the parent when it runs CREATE TABLE.
        expression->appendItemToListString(*String::format("FOREIGN KEY (%@) REFERENCES %@ (%@)", quotedColumnName(*source->columnName()),
            expression->fullyQualifiedNameForTable(*destination->externalName(), nullptr), quotedColumnName(*target->columnName())));
    }
    expression->setStatement(String::format("CREATE TABLE %@ (%@)", quotedSQLiteName(tableName, OVSQLiteNameKind::Table),
        expression->listString()).get());
    return expression;
}

Ref<String> OVSQLiteSQLExpression::indexNameForEntity(const OVEntity& entity, const Array& keys)
{
    if (!entity.externalName() || keys.isEmpty()) {
        SRLog("Cannot create indexName for %@::(%@)", entity.name(), keys.componentsJoinedByString(*", "_s));
        return nullptr;
    }
    // Uses the keys, not their columns, and the external name as the model writes it: "PERSON"
    // with the keys name and city gives "PERSON_name_city". statementsToUpdateConstraintsForModel
    // recognises existing indexes by this text, so another format would make it drop and recreate
    // indexes already in place.
    return String::format("%@_%@", entity.externalName(), keys.componentsJoinedByString(*"_"_s));
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::explicitCreateIndexStatementForKeys(const Array& keys, OVEntity& entity, bool unique)
{
    auto indexName = indexNameForEntity(entity, keys);
    if (!indexName)
        return nullptr;
    auto expression = expressionWithStatement(&entity, nullptr);
    std::u16string columns;
    auto columnNames = entity.columnNamesForKeys(keys);
    for (const auto& column : *columnNames) {
        if (!columns.empty())
            columns += u",";
        // SQLite ignores ASCII case in column names, so the upper-case form still finds the
        // column. The columns name and city become "NAME","CITY".
        columns += quotedColumnName(*descriptionOf(column.get())->uppercaseString())->characters();
    }
    expression->setStatement(String::format("CREATE %@INDEX %@ ON %@ (%@);", unique ? "UNIQUE "_s : ""_s,
        quotedSQLiteName(*indexName, OVSQLiteNameKind::Index), expression->fullyQualifiedNameForTable(*entity.externalName(), nullptr),
        String::withCharacters(std::move(columns))).get());
    return expression;
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::explicitDropIndexStatementForIndexName(const String& indexName)
{
    // No entity is needed: an index name is unique within an SQLite database, and DROP INDEX takes
    // no table.
    return expressionWithStatement(nullptr, String::format("DROP INDEX %@;", quotedSQLiteName(indexName, OVSQLiteNameKind::Index)).get());
}

// Works in two passes: it gathers the declared indexes of each table, then compares them by name
// with those the database has. The channel serves to read the existing indexes; the statements are
// returned, not run.
Ref<Array> OVSQLiteSQLExpression::statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel)
{
    auto& sqlite = sqliteChannelOf(channel);
    // The indexes each table should have, from every entity stored in it.
    struct DeclaredIndex {
        Ref<OVEntity> entity;
        Ref<Array> keys;
        Ref<String> name;
        bool unique;
    };
    // Grouped by table rather than by entity: entities can share a table, and comparing each one
    // alone would drop the indexes that another declares.
    std::vector<std::pair<Ref<String>, std::vector<DeclaredIndex>>> tables;
    for (const auto& entity : model.entities()) {
        // An entity that declares neither kind adds no table, so the indexes of a table known only
        // through such entities are left alone.
        if ((!entity->hasExplicitIndexes() && !entity->hasUniqueConstraints()) || !entity->externalName())
            continue;
        auto tableName = tableNameForExternalName(*entity->externalName(), nullptr);
        auto table = std::find_if(tables.begin(), tables.end(), [&tableName](const auto& known) { return known.first->isEqual(tableName.get()); });
        if (table == tables.end())
            table = tables.insert(tables.end(), {tableName, {}});
        // Unique constraints are unique indexes here: SQLite adds no constraint to an existing table.
        for (bool unique : {true, false}) {
            const auto& groups = unique ? entity->uniqueConstraints() : entity->explicitIndexes();
            for (const auto& keys : groups ? groups->elements() : Array::Elements {}) {
                auto* keyList = as<Array>(keys.get());
                // An entry that is no array, or an empty key list, yields no index name and is
                // passed over.
                if (auto name = keyList ? indexNameForEntity(*entity, *keyList) : nullptr)
                    table->second.push_back({entity, keyList, name, unique});
            }
        }
    }
    // Equal statements (entities sharing a table) are made once.
    std::set<std::u16string> seen;
    Array::Elements drops;
    Array::Elements creates;
    auto addOnce = [&seen](Array::Elements& statements, Ref<OVSQLiteSQLExpression> statement) {
        // The insertion reports true only for a text not seen before, which is what lets the
        // statement in.
        if (statement && seen.insert(statement->statement()->characters()).second)
            statements.push_back(std::move(statement));
    };
    for (const auto& [tableName, declared] : tables) {
        auto existing = createdIndexNames(sqlite, *tableName);
        auto isDeclared = [&declared](const Ref<String>& name) {
            return std::any_of(declared.begin(), declared.end(), [&name](const DeclaredIndex& index) { return index.name->isEqual(name.get()); });
        };
        for (const auto& name : existing) {
            if (isDeclared(name))
                continue;
            SRLog("We still have existingIndexNames %@ for entity %@", name, declared.front().entity->name());
            addOnce(drops, explicitDropIndexStatementForIndexName(*name));
        }
        for (const auto& index : declared) {
            bool exists = std::any_of(existing.begin(), existing.end(), [&index](const Ref<String>& name) { return name->isEqual(index.name.get()); });
            if (!exists)
                addOnce(creates, explicitCreateIndexStatementForKeys(*index.keys, *index.entity, index.unique));
        }
    }
    // Drops come first: SQLite ignores ASCII case in index names, so an old "PERSON_Name" must be
    // gone before "PERSON_name" can be created.
    drops.insert(drops.end(), std::make_move_iterator(creates.begin()), std::make_move_iterator(creates.end()));
    return Array::withElements(std::move(drops));
}
