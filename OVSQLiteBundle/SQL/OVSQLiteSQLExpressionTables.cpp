// The statements that bring the tables of an SQLite database in line with a model: new tables,
// added columns, tables rebuilt by copy where SQLite cannot alter a column, and (only when
// destruction is allowed) dropped tables and views.

#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "Platform/Core/Runtime/Exception.h"

#include <set>
#include <string>

namespace {

// One table of the model with the columns of every entity stored in it, each column once, in
// the order the entities name them.
struct ModelTable {
    // Schema name from tableNameForExternalName, the key for merging entities here and for finding
    // the table in the database's own listing.
    Ref<String> name;
    // The first entity met on this table. Later entities on the same table add columns but do not
    // replace it.
    Ref<OVEntity> entity;
    // Holds only attributes with a column name, so the code below dereferences columnName()
    // without a check.
    OVAttributeList attributes;
};

// An entity of a fitting kind still fails here when it has no external name, which is why
// tablesOfModel may dereference externalName() right after this test.
bool ownsSchemaTable(const OVEntity& entity)
{
    return (entity.isMetaEntity() || entity.isTableEntity() || entity.isHelpEntity()) && entity.externalName();
}

// Merges entities that share a table, keeping the order of first appearance. Two entities on one
// table with the columns ID, NAME and ID, CODE give a single entry with ID, NAME, CODE.
std::vector<ModelTable> tablesOfModel(const OVModel& model)
{
    std::vector<ModelTable> tables;
    // Runs parallel to tables: the set at an index holds the column names already taken by the
    // table at that index.
    std::vector<std::set<std::u16string>> columnsOfTables;
    for (const auto& entity : model.entities()) {
        if (!ownsSchemaTable(*entity))
            continue;
        auto name = OVSQLiteSQLExpression::tableNameForExternalName(*entity->externalName(), nullptr);
        size_t index = 0;
        while (index < tables.size() && !tables[index].name->isEqual(name.get()))
            ++index;
        // The search ended without a match. Both vectors grow together, so index is valid for
        // either of them afterwards.
        if (index == tables.size()) {
            tables.push_back({name, entity, {}});
            columnsOfTables.emplace_back();
        }
        for (const auto& attribute : entity->createTableAttributes())
            if (attribute->columnName() && columnsOfTables[index].insert(attribute->columnName()->characters()).second)
                tables[index].attributes.push_back(attribute);
    }
    return tables;
}

String* columnField(const Object* column, const char* key)
{
    return as<String>(as<Dictionary>(const_cast<Object*>(column))->objectForKey(key));
}

// Presence of the key alone sets the flag; its text is not looked at.
bool columnFlag(const Object* column, const char* key) { return columnField(column, key) != nullptr; }

// The existing column of that name (same case), nil when there is none.
Object* existingColumnNamed(const Array& columns, const String& name)
{
    for (const auto& column : columns) {
        auto* columnName = columnField(column.get(), "NAME");
        if (columnName && columnName->isEqual(&name))
            return column.get();
    }
    return nullptr;
}

// Whether the column is declared as the model would create it for the attribute.
bool columnMatchesAttribute(OVSQLiteSQLExpression& prototype, const Object* column, const OVAttribute& attribute)
{
    auto wanted = prototype.columnTypeStringForAttribute(attribute);
    auto* declared = columnField(column, "DATATYPE");
    // Type texts are compared without regard to case, so "integer" matches "INTEGER". A type
    // missing on both sides counts as equal, one missing on a single side as different.
    bool sameType = wanted && declared ? wanted->caseInsensitiveCompare(*declared) == ComparisonResult::Same : !wanted && !declared;
    // The default value is not compared, so a column that differs from the model only in its
    // default does not cause a rebuild.
    return sameType && columnFlag(column, "NOTNULL") == !attribute.allowsNull() && columnFlag(column, "PRIMARYKEY") == attribute.isPrimaryKey();
}

// A column the model does not know, declared again as it stands except as primary key (the
// model names the key).
Ref<String> keptColumnClause(const Object* column)
{
    // The column must have a NAME, since it is dereferenced here; appendRebuildStatements skips
    // columns without one. A column REMARK of type TEXT with NOTNULL and the default 'x' becomes
    // the quoted name followed by TEXT NOT NULL DEFAULT 'x'.
    std::u16string clause = quotedSQLiteName(*columnField(column, "NAME"), OVSQLiteNameKind::Column)->characters();
    if (auto* type = columnField(column, "DATATYPE"))
        clause += u" " + type->characters();
    if (columnFlag(column, "NOTNULL"))
        clause += u" NOT NULL";
    if (auto* defaultValue = columnField(column, "DEFAULT"))
        clause += u" DEFAULT " + defaultValue->characters();
    return String::withCharacters(std::move(clause));
}

// A name for the rebuilt table that the database does not use yet.
Ref<String> unusedTableName(const String& tableName, const Dictionary& existingTables)
{
    // For ORDERS the candidates are ORDERS_SYNC, ORDERS_SYNC2, ORDERS_SYNC3 and so on. The
    // dictionary lists views too, which matters because SQLite keeps tables and views in one
    // namespace.
    for (int number = 1;; ++number) {
        auto name = number == 1 ? String::format("%@_SYNC", &tableName) : String::format("%@_SYNC%d", &tableName, number);
        if (!existingTables.objectForKey(*name))
            return name;
    }
}

// Tables and views that even a destructive synchronisation keeps: the meta tables, and SQLite's
// own tables (which it lists with the others).
bool survivesDestruction(const String& name)
{
    // The META_ prefix must match in case, while the sqlite_ prefix is found in any case.
    return name.hasPrefix(*"META_"_s) || name.lowercaseString()->hasPrefix(*"sqlite_"_s);
}

} // namespace

// The column clause gathers in the expression's list string and is then wrapped into ALTER TABLE
// ... ADD COLUMN, with a REFERENCES part when the attribute is the source of a suitable
// relationship. The statement goes to the table of the attribute's own entity.
Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::statementToInsertColumnForAttribute(OVAttribute& attribute)
{
    OVEntity* entity = attribute.entity();
    if (!entity || !entity->externalName())
        throw InvalidArgumentException("a column is added to the table of an entity");
    auto expression = expressionWithStatement(entity, nullptr);
    expression->addCreateClauseForAttribute(attribute);
    Ref<String> suffix = ""_s;
    for (const auto& relationship : entity->relationships()) {
        OVEntity* destination = relationship->destinationEntity();
        auto source = relationship->sourceAttribute();
        auto target = relationship->destinationAttribute();
        // Only a to-one relationship that starts at this attribute and leads to a real table with
        // a named key column gives a foreign key. The null tests on destination and target stand
        // before their use, so their order matters. The first match wins.
        if (source.get() != &attribute || relationship->isToMany() || !destination || destination->isViewEntity()
            || relationship->isProtocolRelationship() || !destination->externalName() || !target || !target->columnName())
            continue;
        suffix = String::format(" REFERENCES %@ (%@)", expression->fullyQualifiedNameForTable(*destination->externalName(), nullptr),
            quotedSQLiteName(*target->columnName(), OVSQLiteNameKind::Column));
        break;
    }
    expression->setStatement(String::format("ALTER TABLE %@ ADD COLUMN %@%@;",
        expression->fullyQualifiedNameForTable(*entity->externalName(), nullptr), expression->listString(), suffix).get());
    return expression;
}

// There is no IF EXISTS, so the statement fails on an unknown table; the callers here pass names
// taken from the database's listing.
Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::dropTableStatementForTableNamed(const String& tableName)
{
    return expressionWithStatement(nullptr, String::format("DROP TABLE %@", quotedSQLiteName(tableName, OVSQLiteNameKind::Table)).get());
}

Ref<OVSQLiteSQLExpression> OVSQLiteSQLExpression::dropViewStatementForViewNamed(const String& viewName)
{
    return expressionWithStatement(nullptr, String::format("DROP VIEW %@", quotedSQLiteName(viewName, OVSQLiteNameKind::View)).get());
}

// Only appends statements; the channel is merely asked for definitions. For ORDERS the sequence
// is: create ORDERS_SYNC, copy the rows, drop ORDERS, rename ORDERS_SYNC to ORDERS, make indexes
// and triggers again. The old table must stay until the copy is done and be gone before the
// rename, which needs its name free.
void OVSQLiteSQLExpression::appendRebuildStatements(Array::Elements& statements, OVEntity& entity, const OVAttributeList& attributes,
    const String& tableName, const Array& existingColumns, const Dictionary& existingTables, OVSQLiteDatabaseChannel& channel)
{
    std::vector<Ref<String>> keptColumns;
    std::u16string copiedColumns;
    for (const auto& column : existingColumns) {
        auto* name = columnField(column.get(), "NAME");
        if (!name)
            continue;
        // Names are compared in the same case, as in existingColumnNamed. A column unknown to the
        // model is carried over with its data, even when destruction is allowed.
        bool inModel = false;
        for (const auto& attribute : attributes)
            inModel = inModel || attribute->columnName()->isEqual(name);
        if (!inModel)
            keptColumns.push_back(keptColumnClause(column.get()));
        if (!copiedColumns.empty())
            copiedColumns += u", ";
        // Takes in model columns and kept columns alike. Model columns that the old table lacks do
        // not appear in this list.
        copiedColumns += quotedSQLiteName(*name, OVSQLiteNameKind::Column)->characters();
    }
    auto newName = unusedTableName(tableName, existingTables);
    auto quotedNew = quotedSQLiteName(*newName, OVSQLiteNameKind::Table);
    auto quotedOld = quotedSQLiteName(tableName, OVSQLiteNameKind::Table);
    auto columns = String::withCharacters(std::move(copiedColumns));
    statements.push_back(createTableStatement(entity, attributes, *newName, keptColumns));
    // The same list stands on both sides of the copy, so values are paired by column name and the
    // new table may order its columns differently.
    if (columns->length())
        statements.push_back(expressionWithStatement(&entity,
            String::format("INSERT INTO %@ (%@) SELECT %@ FROM %@", quotedNew, columns, columns, quotedOld).get()));
    // The table's indexes and triggers go with it; their own texts make them again.
    auto indexes = channel.definitionsInSchema(*"index"_s, &tableName);
    auto triggers = channel.definitionsInSchema(*"trigger"_s, &tableName);
    // The index and trigger texts were read above, while the old table still existed.
    statements.push_back(dropTableStatementForTableNamed(tableName));
    statements.push_back(expressionWithStatement(&entity, String::format("ALTER TABLE %@ RENAME TO %@", quotedNew, quotedOld).get()));
    // Element 1 of a definition is its SQL text. These run after the rename because the texts
    // refer to the table by its original name.
    for (const auto* definitions : {indexes.get(), triggers.get()})
        for (const auto& definition : *definitions)
            statements.push_back(expressionWithStatement(&entity, as<String>(as<Array>(definition.get())->objectAtIndex(1))));
}

// Works out the table statements first, because only then is it known whether a rebuild forces the
// views aside, and then puts the list together: view drops, table changes, views restored, table
// drops. The statements must run in that order. The result is null when the existing tables cannot
// be listed and an empty array when nothing has to change. The schema name is only logged.
Ref<Array> OVSQLiteSQLExpression::statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
    bool allowDestruction, bool)
{
    SRLog("statementsToUpdateSchema %@", schema);
    auto* sqlite = &sqliteChannelOf(channel);
    auto existing = sqlite->existingTablesAndViews();
    if (!existing)
        return nullptr;
    // Belongs to no entity and serves only to render column types for the comparison.
    auto prototype = expressionWithStatement(nullptr, nullptr);
    std::set<std::u16string> mappedTables;
    Array::Elements tableStatements;
    bool rebuilt = false;
    for (auto& table : tablesOfModel(model)) {
        auto* type = as<String>(existing->objectForKey(*table.name));
        // A view already holds the name, so no table is created or altered for it. The view itself
        // is dealt with in the view loop below.
        if (type && type->isEqualToASCII("view"))
            continue;
        // Recorded for new and existing tables alike; the destructive pass at the end spares these
        // names.
        mappedTables.insert(table.name->characters());
        if (!type) {
            tableStatements.push_back(createTableStatement(*table.entity, table.attributes, *table.name, {}));
            continue;
        }
        auto propertyList = sqlite->propertyListForTableNamed(*table.name);
        auto* columns = as<Array>(propertyList->objectForKey("COLUMNS"));
        OVAttributeList added;
        bool rebuild = false;
        for (const auto& attribute : table.attributes) {
            Object* column = existingColumnNamed(*columns, *attribute->columnName());
            if (column)
                rebuild = rebuild || !columnMatchesAttribute(*prototype, column, *attribute);
            else if (attribute->allowsNull() && !attribute->isPrimaryKey())
                added.push_back(attribute);
            else
                // SQLite adds no NOT NULL column without default and no key column to a table.
                rebuild = true;
        }
        // A rebuild creates the table with the complete attribute list, so the columns collected
        // in added need no statement of their own.
        if (rebuild) {
            appendRebuildStatements(tableStatements, *table.entity, table.attributes, *table.name, *columns, *existing, *sqlite);
            rebuilt = true;
        } else {
            // One statement per column, as SQLite's ALTER TABLE adds a single column at a time.
            for (const auto& attribute : added)
                tableStatements.push_back(statementToInsertColumnForAttribute(*attribute));
        }
    }

    Array::Elements statements;
    // Renaming a rebuilt table checks every view, and a view on the dropped table fails that check:
    // the views step aside while tables are rebuilt and come back with their own texts.
    auto views = rebuilt || allowDestruction ? sqlite->definitionsInSchema(*"view"_s, nullptr) : Array::array();
    std::vector<Ref<String>> viewsBack;
    for (const auto& element : *views) {
        auto* view = as<Array>(element.get());
        auto* name = as<String>(view->objectAtIndex(0));
        // With destruction allowed and no rebuild, a view V_SALES is dropped for good and META_X
        // is left alone. With a rebuild as well, both are dropped, but only META_X comes back.
        bool destroyed = allowDestruction && !survivesDestruction(*name);
        if (rebuilt || destroyed)
            statements.push_back(dropViewStatementForViewNamed(*name));
        if (rebuilt && !destroyed)
            viewsBack.push_back(as<String>(view->objectAtIndex(1)));
    }
    statements.insert(statements.end(), tableStatements.begin(), tableStatements.end());
    for (const auto& definition : viewsBack)
        statements.push_back(expressionWithStatement(nullptr, definition.get()));
    if (allowDestruction) {
        // Walks the listing taken at the start, so new tables and the temporary names of rebuilt
        // ones are not in it. With ORDERS in the model, a database holding ORDERS, OLD_LOG, META_X
        // and sqlite_sequence loses only OLD_LOG.
        for (const auto& [name, type] : *existing) {
            auto* tableName = as<String>(name.get());
            if (as<String>(type.get())->isEqualToASCII("table") && !mappedTables.count(tableName->characters())
                && !survivesDestruction(*tableName))
                statements.push_back(dropTableStatementForTableNamed(*tableName));
        }
    }
    return Array::withElements(std::move(statements));
}
