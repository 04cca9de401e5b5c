// The statements that bring a FrontBase schema in line with a model, worked out from the server's
// catalogue: tables, columns and their types and NOT NULL checks, views, constraints and indexes.

#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseCatalog.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <set>
#include <string>

namespace {

// Answers null both when the key is missing and when its value is not a text, so callers test the
// result before they use it as a name.
Ref<String> catalogText(const Dictionary& description, const char* key) { return Ref<String>(as<String>(description.objectForKey(key))); }

// The value may arrive as a number or as text, so 20 and "20" both give 20. A missing entry, or
// one of another kind, gives 0.
int catalogInteger(const Dictionary& description, const char* key)
{
    Object* value = description.objectForKey(key);
    if (auto* number = as<Number>(value))
        return number->intValue();
    if (auto* text = as<String>(value))
        return text->intValue();
    return 0;
}

// Keeps the attributes' order, which matters because the key comparisons test the lists for
// equality. Attributes without a column name are left out, so the result can be shorter than the
// input.
Ref<Array> upperCasedColumnsOf(const OVAttributeList& attributes)
{
    auto columns = MutableArray::array();
    for (const auto& attribute : attributes)
        if (attribute && attribute->columnName())
            columns->addObject(attribute->columnName()->uppercaseString().get());
    return columns;
}

// Capitals are needed because the results are looked up with containsObject among names as the
// catalogue spells them.
Ref<Array> upperCasedNames(const Array& texts)
{
    auto upper = MutableArray::array();
    for (const auto& text : texts)
        upper->addObject(descriptionOf(text.get())->uppercaseString().get());
    return upper;
}

// Order plays no part, and an empty list of elements counts as contained. A caller that needs both
// lists to cover the same columns must compare the counts as well.
bool containsAllColumns(const Array& container, const Array& elements)
{
    for (const auto& element : elements)
        if (!container.containsObject(element.get()))
            return false;
    return true;
}

void addCatalogStatement(MutableArray& statements, const Ref<String>& text)
{
    statements.addObject(OVSQLExpression::expressionForString(*text).get());
}

// An entity whose table the synchronisation looks after.
bool ownsFrontBaseTable(const OVEntity& entity)
{
    // The external name is tested here so that callers can dereference it as soon as this answers
    // true. View entities are refused first, whatever other kind they also report.
    return !entity.isViewEntity() && (entity.isMetaEntity() || entity.isTableEntity() || entity.isHelpEntity()) && entity.externalName();
}

// Statements in the order first added, each text once.
class UniqueStatements {
public:
    // Null adds nothing. Two statements are the same when their descriptions are equal, even if
    // they are different objects; the first one keeps its place.
    void add(const Array* statements)
    {
        // The conditional makes a temporary list that the range-for keeps alive until the loop
        // ends, which is why null can be handled inside the loop header.
        for (const auto& statement : statements ? statements->elements() : Array::Elements {})
            if (seen_.insert(descriptionOf(statement.get())->characters()).second)
                statements_.push_back(statement);
    }
    const Array::Elements& elements() const noexcept { return statements_; }

private:
    std::set<std::u16string> seen_;
    Array::Elements statements_;
};

// The catalogue of the channel's current schema: its views, and the description of every table of
// the model's table entities that it holds. Unreadable when the schema cannot be read.
struct FrontBaseTables {
    bool readable = false;
    Ref<String> schema;
    Ref<Array> views;
    Ref<MutableDictionary> tables = MutableDictionary::dictionary();

    // The answer is borrowed from the dictionary and stays valid only while this structure, or
    // another holder of the dictionary, lives. It is null when the entity has no external name,
    // when no table name follows from it for this schema, or when the table was not read.
    Dictionary* tableOfEntity(const OVEntity& entity) const
    {
        auto name = entity.externalName() ? tableNameForExternalName(*entity.externalName(), schema.get()) : nullptr;
        return name ? as<Dictionary>(tables->objectForKey(*name)) : nullptr;
    }
};

// A schema that cannot be read leaves readable false and the other results unusable. A single
// table that cannot be extracted is only missing from the dictionary, so callers pass over its
// entities and go on with the rest.
FrontBaseTables readFrontBaseTables(const OVModel& model, OVFrontBaseCatalog& catalog, bool logFailures)
{
    FrontBaseTables read;
    read.schema = catalog.currentSchema();
    auto schema = read.schema ? extractSchema(catalog, *read.schema) : nullptr;
    if (!schema)
        return read;
    read.readable = true;
    read.views = catalogList(schema.get(), "VIEWS");
    for (const auto& entity : model.entities()) {
        auto name = ownsFrontBaseTable(*entity) ? tableNameForExternalName(*entity->externalName(), read.schema.get()) : nullptr;
        // Entities that share a table ask the server for it once: the second one finds the name
        // already in the dictionary. Names the schema lists as views are not extracted as tables.
        if (!name || read.views->containsObject(name.get()) || read.tables->objectForKey(*name))
            continue;
        if (auto table = extractTable(catalog, *name))
            read.tables->setObjectForKey(table.get(), *name);
        else if (logFailures)
            SRLog("executeSQL failed");
    }
    return read;
}

} // namespace

// The columns must be the same in number and order. A catalogue list of ID matches a key attribute
// whose column is "id", since the model's side is put in capitals first; a list of A, B does not
// match a key of B, A.
Ref<String> OVFrontBaseSQLExpression::primaryKeyConstraint(const Dictionary* constraint, const OVEntity& entity)
{
    if (!constraint)
        return nullptr;
    return catalogList(constraint, "COLUMNS")->isEqualToArray(*upperCasedColumnsOf(entity.primaryKeyAttributes())) ? catalogText(*constraint, "NAME") : nullptr;
}

// The counterpart of primaryKeyConstraint: it answers the name of a constraint that exists but
// covers other columns. Null means there is nothing to drop, either because there is no constraint
// or because it fits.
Ref<String> OVFrontBaseSQLExpression::invalidPrimaryKeyConstraint(const Dictionary* constraint, const OVEntity& entity)
{
    if (!constraint)
        return nullptr;
    return primaryKeyConstraint(constraint, entity) ? nullptr : catalogText(*constraint, "NAME");
}

// Only the source columns are compared, in order; the table that the constraint refers to is not
// looked at. The first match wins.
Ref<String> OVFrontBaseSQLExpression::foreignKeyConstraint(const Array* constraints, const OVRelationship& relationship)
{
    auto columns = upperCasedColumnsOf(relationship.sourceAttributes());
    for (const auto& element : constraints ? constraints->elements() : Array::Elements {})
        if (auto* constraint = as<Dictionary>(element.get()); constraint && catalogList(constraint, "COLUMNS")->isEqualToArray(*columns))
            return catalogText(*constraint, "NAME");
    return nullptr;
}

namespace {

// Collects the names of the constraints that the entity's own test turns down. The test is passed
// as a member pointer, so foreign keys, unique constraints and indexes share this loop and differ
// only in the question put to the entity.
Ref<Array> constraintsRejectedBy(const Array* constraints, const OVEntity& entity, bool (OVEntity::*shouldHave)(const Array&) const,
    bool log)
{
    auto names = MutableArray::array();
    for (const auto& element : constraints ? constraints->elements() : Array::Elements {}) {
        auto* constraint = as<Dictionary>(element.get());
        auto name = constraint ? catalogText(*constraint, "NAME") : nullptr;
        // Without a name no DROP statement can be written, so such an entry is passed over before
        // the entity is asked.
        if (!name)
            continue;
        auto columns = catalogList(constraint, "COLUMNS");
        if ((entity.*shouldHave)(*columns))
            continue;
        if (log)
            SRLog("%@ should not have %@ %@", entity.name(), name, columns);
        names->addObject(name.get());
    }
    return names;
}

} // namespace

Ref<Array> OVFrontBaseSQLExpression::invalidForeignKeyConstraints(const Array* constraints, const OVEntity& entity)
{
    return constraintsRejectedBy(constraints, entity, &OVEntity::shouldHaveForeignKeyConstraintForColumnNames, true);
}

Ref<Array> OVFrontBaseSQLExpression::invalidUniqueConstraints(const Array* constraints, const OVEntity& entity)
{
    return constraintsRejectedBy(constraints, entity, &OVEntity::shouldHaveUniqueConstraintForColumnNames, false);
}

Ref<Array> OVFrontBaseSQLExpression::invalidExplicitIndexes(const Array* indexes, const OVEntity& entity)
{
    return constraintsRejectedBy(indexes, entity, &OVEntity::shouldHaveExplicitIndexForColumnNames, false);
}

// The catalogue names columns in capitals, as the constraint statements write them.
Ref<String> OVFrontBaseSQLExpression::uniqueConstraint(const Array* constraints, const Array& keys, const OVEntity& entity)
{
    // Keys are attribute names, so they are turned into column names before they can be compared
    // with the catalogue. A constraint over a part of these columns is enough: if A alone is
    // unique, every pair A, B is unique too.
    auto columns = upperCasedNames(*entity.columnNamesForKeys(keys));
    for (const auto& element : constraints ? constraints->elements() : Array::Elements {})
        if (auto* constraint = as<Dictionary>(element.get()); constraint && containsAllColumns(*columns, *catalogList(constraint, "COLUMNS")))
            return catalogText(*constraint, "NAME");
    return nullptr;
}

// Column order is ignored here: an index over A, B serves the keys B, A. The index's TYPE is not
// tested either, so an index of another type over the same columns also counts as present.
Ref<String> OVFrontBaseSQLExpression::explicitIndex(const Array* indexes, const Array& keys, const OVEntity& entity)
{
    auto columns = upperCasedNames(*entity.columnNamesForKeys(keys));
    for (const auto& element : indexes ? indexes->elements() : Array::Elements {}) {
        auto* index = as<Dictionary>(element.get());
        if (!index)
            continue;
        auto indexColumns = catalogList(index, "COLUMNS");
        // The equal count keeps an index over A alone from standing for the keys A and B, which
        // containsAllColumns by itself would accept.
        if (indexColumns->count() == columns->count() && containsAllColumns(*columns, *indexColumns))
            return catalogText(*index, "NAME");
    }
    return nullptr;
}

// The server's checks carry their condition as text, so the NOT NULL of a column is found by
// searching for that text. It may be surrounded by other characters, and the name answered is that
// of the whole check.
Ref<String> OVFrontBaseSQLExpression::notNullConstraint(const Array* checks, const String& column)
{
    auto condition = String::withCharacters(quotedSQLName(*column.uppercaseString()) + u" IS NOT NULL");
    for (const auto& element : checks ? checks->elements() : Array::Elements {}) {
        auto* check = as<Dictionary>(element.get());
        auto text = check ? catalogText(*check, "COND") : nullptr;
        if (text && text->characters().find(condition->characters()) != std::u16string::npos)
            return catalogText(*check, "NAME");
    }
    return nullptr;
}

namespace {

// The type, width, precision and scale of the column against the attribute's.
bool columnNeedsConversion(const Dictionary& column, const OVAttribute& attribute)
{
    auto dataType = catalogText(column, "DATATYPE");
    const int width = catalogInteger(column, "WIDTH");
    const int scale = catalogInteger(column, "SCALE");
    const int attributeWidth = static_cast<int>(attribute.width());
    const int precision = attribute.precision();
    SRLog("DATATYPE %@ externalType %@", dataType, attribute.externalType());
    SRLog("width %d WIDTH %d", attributeWidth, width);
    SRLog("precision %d WIDTH %d", precision, width);
    SRLog("scale %d SCALE %d", static_cast<int>(attribute.scale()), scale);
    // Type names are compared through the type table's own equality, not as plain text. A missing
    // name on either side counts as a different type and leads to a conversion.
    const bool sameType = dataType && attribute.externalType() && FrontBaseTypes::isTypeEqualToType(*dataType, *attribute.externalType());
    return !sameType || (attributeWidth > 0 && attributeWidth != width) || (precision > 0 && (width != precision || scale != attribute.scale()));
}

// Ignores case, so a model column "Name" finds the catalogue's NAME. The dictionary answered is
// borrowed from the list, and it is certain to have a NAME.
Dictionary* catalogColumnNamed(const Array& columns, const String& name)
{
    for (const auto& element : columns) {
        auto* column = as<Dictionary>(element.get());
        auto columnName = column ? catalogText(*column, "NAME") : nullptr;
        if (columnName && columnName->caseInsensitiveCompare(name) == ComparisonResult::Same)
            return column;
    }
    return nullptr;
}

} // namespace

// Works in a fixed order: drop the views if destruction is allowed, create or adjust the tables,
// create the views, then drop the tables nobody claimed. Nothing is executed against the schema
// here except catalogue queries; the caller gets the statements and must run them in this order.
Ref<Array> OVFrontBaseSQLExpression::statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
    bool allowDestruction, bool setMetaPrivileges)
{
    auto& catalog = frontBaseCatalogOfChannel(channel);
    Ref<String> schemaName;
    // A schema given by name must first be found in the information schema, where it is looked up
    // in capitals. Without a row the answer is null, not an empty array, so that "unknown schema"
    // differs from "nothing to do".
    if (schema) {
        auto query = String::format("SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" WHERE \"SCHEMA_NAME\" = %@;",
            sqlLiteralForString(*schema->uppercaseString()));
        if (!catalog.queryAnswersRows(*query))
            return nullptr;
        // The reference shares the caller's string; the cast only serves the reference type, and
        // the string is not changed.
        schemaName = Ref<String>(const_cast<String*>(schema));
    } else if (!(schemaName = catalog.currentSchema())) {
        return nullptr;
    }
    auto description = extractSchema(catalog, *schemaName);
    if (!description)
        return nullptr;
    auto existingTables = catalogList(description.get(), "TABLES");
    // A copy, because names are removed from it as entities claim their tables while
    // existingTables must stay complete for the lookups below.
    auto tablesToDrop = MutableArray::withArray(*existingTables);
    auto viewsToDrop = MutableArray::withArray(*catalogList(description.get(), "VIEWS"));
    auto statements = MutableArray::array();
    Ref<Array> existingViews = catalogList(description.get(), "VIEWS");
    if (allowDestruction) {
        // Every view of the model is made again below.
        for (const auto& view : *existingViews)
            statements->addObjectsFromArray(*dropViewStatementsForViewNamed(*descriptionOf(view.get())));
        // Emptying the list makes both loops below treat the views as gone: a name that was a view
        // can become a table, and each view entity gets its CREATE VIEW.
        existingViews = Array::array();
    }

    for (const auto& entity : model.entities()) {
        auto tableName = ownsFrontBaseTable(*entity) ? tableNameForExternalName(*entity->externalName(), schemaName.get()) : nullptr;
        // Without destruction a view of this name is still in place, so no table can be created
        // under it and the entity is left alone.
        if (!tableName || existingViews->containsObject(tableName.get()))
            continue;
        auto table = existingTables->containsObject(tableName.get()) ? extractTable(catalog, *tableName) : nullptr;
        if (!table) {
            statements->addObjectsFromArray(*createTableStatementsForEntity(*entity));
        } else {
            // Another working copy: columns that an attribute matches are taken out, and what
            // remains belongs to no attribute of the entity.
            auto columns = MutableArray::withArray(*catalogList(table.get(), "COLUMNS"));
            auto checks = catalogList(table.get(), "CHECK");
            for (const auto& attribute : entity->createTableAttributes()) {
                Dictionary* column = attribute->columnName() ? catalogColumnNamed(*columns, *attribute->columnName()) : nullptr;
                if (!column) {
                    statements->addObjectsFromArray(*statementsToInsertColumnForAttribute(*attribute));
                    // A column that is about to be added has no catalogue description yet, so
                    // there is neither a type nor a check to compare.
                    continue;
                }
                if (columnNeedsConversion(*column, *attribute))
                    statements->addObjectsFromArray(*statementsToConvertTypeOfAttribute(*attribute));
                // The catalogue's spelling is used from here on, since the checks and statements
                // refer to the column as the server knows it. It cannot be null: the column was
                // found by its NAME.
                auto columnName = catalogText(*column, "NAME");
                auto check = notNullConstraint(checks.get(), *columnName);
                // Only a disagreement yields a statement. Null allowed with a check drops the
                // check; null forbidden without a check adds one; in the two other cases the
                // column is already as the model wants it.
                if (attribute->allowsNull() && check) {
                    SRLog(" drop superfluous NOT NULL constraint %@ on column %@", check, columnName);
                    statements->addObjectsFromArray(*statementsToDropConstraint(*check, *tableName));
                } else if (!attribute->allowsNull() && !check) {
                    addCatalogStatement(*statements, String::format("ALTER TABLE %@ ADD CHECK(%@ IS NOT NULL);",
                        frontBaseName(*tableName), frontBaseName(*columnName)));
                }
                columns->removeObject(column);
            }
            // Dropping a column loses its data, so leftover columns stay unless destruction is
            // allowed.
            if (allowDestruction)
                for (const auto& column : *columns)
                    if (auto* left = as<Dictionary>(column.get()); left && catalogText(*left, "NAME"))
                        statements->addObjectsFromArray(*statementsToDeleteColumnNamed(*catalogText(*left, "NAME"), *tableName));
        }
        // Done for new tables as well as existing ones; a name that is not in the list changes
        // nothing.
        tablesToDrop->removeObject(tableName.get());
    }

    // Views come after all the tables because a view can only be created over a table that exists.
    // The user info's "kind" decides here. Without destruction an existing view is kept as it is,
    // even if the model now defines it differently.
    for (const auto& entity : model.entities()) {
        auto* kind = entity->userInfo() ? as<String>(entity->userInfo()->objectForKey("kind")) : nullptr;
        if (!kind || !kind->isEqualToASCII("view") || !entity->externalName())
            continue;
        auto viewName = viewNameForExternalName(*entity->externalName(), schemaName.get());
        if (!viewName)
            continue;
        if (!existingViews->containsObject(viewName.get()))
            statements->addObjectsFromArray(*createViewStatementsForEntity(*entity, setMetaPrivileges));
        viewsToDrop->removeObject(viewName.get());
    }

    // What is left are tables of the schema that no entity of this model claims. Tables that
    // belong to another model in the same schema are among them.
    if (allowDestruction)
        for (const auto& table : *tablesToDrop)
            statements->addObjectsFromArray(*dropTableStatementsForTableNamed(*descriptionOf(table.get())));
    return statements;
}

// For each table, foreign keys come first, then unique constraints, then the primary key. Only
// constraints are examined; explicit indexes are not touched. An empty array means that the server
// and the model agree, null that the schema could not be read.
Ref<Array> OVFrontBaseSQLExpression::statementsToDestroyConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel)
{
    auto read = readFrontBaseTables(model, frontBaseCatalogOfChannel(channel), true);
    if (!read.readable)
        return nullptr;
    UniqueStatements statements;
    for (const auto& entity : model.entities()) {
        Dictionary* table = entity->isResponsibleForSchemaModifications() ? read.tableOfEntity(*entity) : nullptr;
        if (!table)
            continue;
        // This cannot be null, as tableOfEntity found the table under the same name just before.
        auto tableName = tableNameForExternalName(*entity->externalName(), read.schema.get());
        auto dropAll = [&](const Array& names) {
            for (const auto& name : names)
                statements.add(statementsToDropConstraint(*descriptionOf(name.get()), *tableName).get());
        };
        dropAll(*invalidForeignKeyConstraints(catalogList(table, "FOREIGN KEY").get(), *entity));
        dropAll(*invalidUniqueConstraints(catalogList(table, "UNIQUE").get(), *entity));
        if (auto primaryKey = invalidPrimaryKeyConstraint(as<Dictionary>(table->objectForKey("PRIMARY KEY")), *entity))
            statements.add(statementsToDropConstraint(*primaryKey, *tableName).get());
    }
    return Array::withElements(statements.elements());
}

Ref<Array> OVFrontBaseSQLExpression::statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel)
{
    auto read = readFrontBaseTables(model, frontBaseCatalogOfChannel(channel), true);
    if (!read.readable)
        return nullptr;
    // Two lists are needed because a foreign key refers to the destination's primary key, and the
    // destination may come later in the model than the source. Joining the lists at the end puts
    // every primary key ahead of the first foreign key.
    UniqueStatements primaryKeys;
    UniqueStatements others;
    for (const auto& entity : model.entities()) {
        Dictionary* table = read.tableOfEntity(*entity);
        if (!table)
            continue;
        // Only the responsible entity supplies the primary key, whereas foreign keys and explicit
        // indexes below are worked out for each entity with a table, responsible or not.
        if (entity->isResponsibleForSchemaModifications()
            && !primaryKeyConstraint(as<Dictionary>(table->objectForKey("PRIMARY KEY")), *entity))
            primaryKeys.add(primaryKeyConstraintStatementsForEntity(*entity).get());
        auto foreignKeys = catalogList(table, "FOREIGN KEY");
        for (const auto& relationship : entity->relationships()) {
            OVEntity* destination = relationship->destinationEntity();
            if (relationship->isToMany() || !destination || destination->isViewEntity() || relationship->isProtocolRelationship()
                || foreignKeyConstraint(foreignKeys.get(), *relationship))
                continue;
            // Each missing foreign key brings its own SET INDEX statement for the source table. As
            // equal texts are kept once, two missing keys of one table give three statements: the
            // setting, then the two constraints.
            others.add(foreignKeyConstraintStatementsForRelationship(*relationship).get());
        }
        auto indexes = catalogList(table, "INDEXES");
        for (const auto& keys : entity->explicitIndexes() ? entity->explicitIndexes()->elements() : Array::Elements {})
            if (auto* keyList = as<Array>(keys.get()); keyList && !explicitIndex(indexes.get(), *keyList, *entity))
                others.add(explicitCreateIndexStatementsForKeys(*keyList, *entity).get());
    }
    Array::Elements statements = primaryKeys.elements();
    statements.insert(statements.end(), others.elements().begin(), others.elements().end());
    return Array::withElements(std::move(statements));
}

// Drops regardless of whether the model still wants the constraint. Tables that could not be
// extracted are passed over without a log entry.
Ref<Array> OVFrontBaseSQLExpression::statementsToRemoveAllIndexesForModel(const OVModel& model, OVDatabaseChannel* channel)
{
    auto read = readFrontBaseTables(model, frontBaseCatalogOfChannel(channel), false);
    if (!read.readable)
        return nullptr;
    auto schema = frontBaseUpperName(*read.schema);
    auto statements = MutableArray::array();
    auto dropConstraint = [&](const String& tableName, const Dictionary* constraint) {
        // Entries that are no dictionary arrive here as null, and a table without a primary key
        // does too; neither adds a statement.
        if (auto name = constraint ? catalogText(*constraint, "NAME") : nullptr)
            addCatalogStatement(*statements, String::format("ALTER TABLE %@.%@ DROP CONSTRAINT %@.%@ CASCADE;", schema,
                frontBaseName(tableName), schema, frontBaseName(*name)));
    };
    // Gathered first because the tables are walked twice. The dictionaries are borrowed from the
    // catalogue read above, which outlives this list.
    std::vector<std::pair<Ref<String>, Dictionary*>> responsible;
    for (const auto& entity : model.entities())
        if (Dictionary* table = entity->isResponsibleForSchemaModifications() ? read.tableOfEntity(*entity) : nullptr)
            responsible.emplace_back(tableNameForExternalName(*entity->externalName(), read.schema.get()), table);
    for (const auto& [tableName, table] : responsible) {
        for (const auto& element : *catalogList(table, "INDEXES")) {
            auto* index = as<Dictionary>(element.get());
            auto type = index ? catalogText(*index, "TYPE") : nullptr;
            // Indexes of another type are left in place.
            if (type && type->isEqualToASCII("EXPLICIT") && catalogText(*index, "NAME"))
                addCatalogStatement(*statements,
                    String::format("DROP INDEX %@.%@;", schema, frontBaseName(*catalogText(*index, "NAME"))));
        }
        for (const char* kind : {"UNIQUE", "FOREIGN KEY"})
            for (const auto& constraint : *catalogList(table, kind))
                dropConstraint(*tableName, as<Dictionary>(constraint.get()));
    }
    // Primary keys wait until the foreign keys of all tables are gone. Dropping one with CASCADE
    // earlier would also remove the foreign keys that refer to it, and their own DROP statements
    // would then name constraints that no longer exist.
    for (const auto& [tableName, table] : responsible)
        dropConstraint(*tableName, as<Dictionary>(table->objectForKey("PRIMARY KEY")));
    return statements;
}
