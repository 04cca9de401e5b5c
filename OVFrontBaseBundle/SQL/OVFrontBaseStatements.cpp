// The statements that create and change the tables, views, schemas, constraints and indexes of a
// FrontBase database, and the grants.

#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseCatalog.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cctype>

namespace {

// The text is dereferenced at once and must not be null. The statement carries no entity.
Ref<OVSQLExpression> fbFixedStatement(Ref<String> text) { return OVSQLExpression::expressionForString(*text); }

// The statements keep the order of the texts, on which callers rely when the second one needs the
// first, such as a grant after a change.
Ref<Array> fbStatements(std::initializer_list<Ref<String>> texts)
{
    Array::Elements statements;
    for (const auto& text : texts)
        statements.push_back(fbFixedStatement(text));
    return Array::withElements(std::move(statements));
}

// The column's name, quoted, once checked; the base writes column clauses itself.
Ref<String> checkedColumnOf(const OVAttribute& attribute)
{
    // Raises here, with the attribute's name in the message, so that no statement is written with
    // a gap where the column belongs.
    if (!attribute.columnName())
        throw InternalInconsistencyException("attribute " + descriptionOf(attribute.name().get())->utf8() + " has no column");
    return frontBaseName(*attribute.columnName());
}

// First letter of each word upper case, the rest lower case; "_" and blanks part words.
Ref<String> fbCapitalizedColumn(const String& name)
{
    // Everything is lowered first, so "CUSTOMER_ID" becomes "Customer_Id" and "orderID" becomes
    // "Orderid". The length does not change after that, and separators stay where they are.
    std::u16string characters = name.lowercaseString()->characters();
    bool wordStart = true;
    for (char16_t& character : characters) {
        if (character == u'_' || character == u' ') {
            wordStart = true;
            continue;
        }
        // The limit of 128 keeps std::toupper within the range it is defined for. A word that
        // begins with a letter such as "ä" keeps it in lower case, and the letters after it are
        // not raised instead.
        if (wordStart && character < 128)
            character = static_cast<char16_t>(std::toupper(character));
        wordStart = false;
    }
    return String::withCharacters(std::move(characters));
}

// Each attribute must exist and have a column name, as both are used unchecked. The order is kept,
// which matters for foreign keys: the first source column belongs to the first destination column.
Ref<String> fbJoinedColumns(const OVAttributeList& attributes)
{
    std::u16string columns;
    for (const auto& attribute : attributes) {
        if (!columns.empty())
            columns += u", ";
        columns += frontBaseName(*fbCapitalizedColumn(*attribute->columnName()))->characters();
    }
    return String::withCharacters(std::move(columns));
}

// The upper-cased, quoted columns of the keys' attributes, joined by ","; keys naming no attribute
// are left out.
Ref<String> fbUpperColumnsOfKeys(const Array& keys, const OVEntity& entity)
{
    std::u16string columns;
    for (const auto& key : keys) {
        auto* name = as<String>(key.get());
        // A key that is not a text is treated like one that names no attribute. The comma is
        // written only once a column is certain, so skipped keys leave no stray separators.
        auto attribute = name ? entity.findAttributeNamed(*name) : nullptr;
        if (!attribute || !attribute->columnName())
            continue;
        if (!columns.empty())
            columns += u",";
        columns += frontBaseUpperName(*attribute->columnName())->characters();
    }
    return String::withCharacters(std::move(columns));
}

// One statement per name the schema description lists under the key, the name qualified by the schema.
void fbAddStatementsForListed(Array::Elements& statements, const Dictionary& description, const char* key, const char* format,
    const String& schema)
{
    // The format must hold exactly one "%@", which takes the qualified name.
    for (const auto& name : *catalogList(&description, key))
        statements.push_back(fbFixedStatement(String::format(format, frontBaseTableName(*descriptionOf(name.get()), &schema))));
}

} // namespace

// The column clauses gather in the expression and are read back through listString, so the
// statement can be set only after the loop. The grant follows because the table has to exist
// before rights on it can be given.
Ref<Array> OVFrontBaseSQLExpression::createTableStatementsForEntity(const OVEntity& entity)
{
    auto table = tableOfEntity(entity);
    if (!table)
        return Array::array();
    auto expression = expressionOfClass(staticClass(), const_cast<OVEntity*>(&entity));
    for (const auto& attribute : entity.createTableAttributes()) {
        // Called only for its check; the name it answers is not used.
        checkedColumnOf(*attribute);
        expression->addCreateClauseForAttribute(*attribute);
    }
    expression->setStatement(String::format("CREATE TABLE %@ (%@)", table, expression->listString()).get());
    return Array::withElements({expression, fbFixedStatement(String::format("GRANT ALL PRIVILEGES ON %@ TO PUBLIC", table))});
}

// An attribute without an entity, or whose entity has no table, gives an empty array. The grant on
// the whole table is repeated once the column is there.
Ref<Array> OVFrontBaseSQLExpression::statementsToInsertColumnForAttribute(const OVAttribute& attribute)
{
    auto table = attribute.entity() ? tableOfEntity(*attribute.entity()) : nullptr;
    if (!table)
        return Array::array();
    checkedColumnOf(attribute);
    return fbStatements({String::format("ALTER TABLE %@ ADD COLUMN %@;", table, createClauseForAttribute(attribute)),
        String::format("GRANT ALL PRIVILEGES ON %@ TO PUBLIC", table)});
}

// FrontBase changes a type with ALTER COLUMN on the qualified column, not with ALTER TABLE. The
// attribute supplies the new type, so the column's present type plays no part.
Ref<Array> OVFrontBaseSQLExpression::statementsToConvertTypeOfAttribute(const OVAttribute& attribute)
{
    OVEntity* entity = attribute.entity();
    if (!entity || !entity->externalName() || !attribute.columnName())
        return Array::array();
    return fbStatements({String::format("ALTER COLUMN %@.%@ TO %@;", frontBaseTableName(*entity->externalName(), nullptr),
        frontBaseName(*attribute.columnName()), columnTypeStringForAttribute(attribute))});
}

// CASCADE also removes what depends on the column, for example a view that selects it. The table
// is passed as a plain name, and no schema is put before it here.
Ref<Array> OVFrontBaseSQLExpression::statementsToDeleteColumnNamed(const String& column, const String& table)
{
    return fbStatements({String::format("ALTER TABLE %@ DROP COLUMN %@ CASCADE", frontBaseName(table), frontBaseName(column))});
}

Ref<Array> OVFrontBaseSQLExpression::statementsToDropConstraint(const String& constraint, const String& table)
{
    return fbStatements({String::format("ALTER TABLE %@ DROP CONSTRAINT %@ CASCADE;", frontBaseName(table), frontBaseName(constraint))});
}

Ref<Array> OVFrontBaseSQLExpression::dropTableStatementsForTableNamed(const String& table)
{
    return fbStatements({String::format("DROP TABLE %@ CASCADE", frontBaseName(table))});
}

Ref<Array> OVFrontBaseSQLExpression::dropViewStatementsForViewNamed(const String& view)
{
    return fbStatements({String::format("DROP VIEW %@ CASCADE", frontBaseName(view))});
}

// The view's column names and the selected expressions are built as two parallel lists: the name
// at one position labels the expression at the same position. An attribute lacking a column name
// or an "identifier" is left out of both, which keeps them in step.
Ref<Array> OVFrontBaseSQLExpression::createViewStatementsForEntity(const OVEntity& entity, bool setMetaPrivileges)
{
    auto* sourceTable = entity.userInfo() ? as<String>(entity.userInfo()->objectForKey("tableName")) : nullptr;
    if (!entity.externalName() || !sourceTable) {
        SRLog("createViewStatementsForEntity %@: no externalName or tableName", entity.name());
        return Array::array();
    }
    auto view = frontBaseTableName(*entity.externalName(), nullptr);
    std::u16string columns;
    std::u16string selected;
    for (const auto& attribute : entity.attributes()) {
        auto* identifier = attribute->userInfo() ? as<String>(attribute->userInfo()->objectForKey("identifier")) : nullptr;
        if (!attribute->columnName() || !identifier)
            continue;
        // Testing one list is enough, as both are filled together.
        if (!columns.empty()) {
            columns += u",";
            selected += u",";
        }
        columns += frontBaseName(*attribute->columnName())->characters();
        // Any value under "quote" counts, even a false one, because only its presence is tested.
        // With it, an identifier such as sum(amount) goes into the SELECT as an expression;
        // without it, the text is treated as a column name.
        selected += attribute->userInfo()->objectForKey("quote") ? identifier->characters() : frontBaseName(*identifier)->characters();
    }
    auto expression = expressionOfClass(staticClass(), const_cast<OVEntity*>(&entity));
    expression->setStatement(String::format("CREATE VIEW %@ (%@) AS SELECT %@ FROM %@", view, String::withCharacters(std::move(columns)),
        String::withCharacters(std::move(selected)), frontBaseTableName(*sourceTable, nullptr))
                                 .get());
    Array::Elements statements {expression};
    // The grants name the view, so they have to follow its creation.
    if (setMetaPrivileges) {
        statements.push_back(fbFixedStatement(String::format("GRANT SELECT ON %@ TO PUBLIC", view)));
        statements.push_back(fbFixedStatement(String::format("GRANT ALL PRIVILEGES ON %@ TO ROOT", view)));
    } else {
        statements.push_back(fbFixedStatement(String::format("GRANT ALL PRIVILEGES ON %@ TO PUBLIC", view)));
    }
    return Array::withElements(std::move(statements));
}

// The key consists of the one attribute that primaryKeyAttribute answers; an entity without it
// gives an empty array. NOT DEFERRABLE has the server check the key with each statement and not at
// commit.
Ref<Array> OVFrontBaseSQLExpression::primaryKeyConstraintStatementsForEntity(const OVEntity& entity)
{
    auto table = tableOfEntity(entity);
    auto key = entity.primaryKeyAttribute();
    if (!table || !key || !key->columnName())
        return Array::array();
    return fbStatements({String::format("ALTER TABLE %@ ADD PRIMARY KEY (%@) NOT DEFERRABLE INITIALLY IMMEDIATE;", table, frontBaseUpperName(*key->columnName()))});
}

Ref<Array> OVFrontBaseSQLExpression::foreignKeyConstraintStatementsForRelationship(const OVRelationship& relationship)
{
    OVEntity* source = relationship.entity();
    OVEntity* destination = relationship.destinationEntity();
    if (relationship.isToMany() || !source || !destination || destination->isViewEntity())
        return Array::array();
    auto destinationKey = relationship.destinationAttribute();
    // The relationship must end at the very attribute that is the destination's primary key; the
    // attributes are compared as objects, not by name.
    if (!destinationKey || destinationKey != destination->primaryKeyAttribute())
        return Array::array();
    auto sourceTable = tableOfEntity(*source);
    auto destinationTable = tableOfEntity(*destination);
    if (!sourceTable || !destinationTable)
        return Array::array();
    // INITIALLY DEFERRED puts the check off until commit, so within a transaction rows that refer
    // to each other can be inserted in either order.
    return fbStatements({String::format("ALTER TABLE %@ SET INDEX PRESERVE TIME;", sourceTable),
        String::format("ALTER TABLE %@ ADD FOREIGN KEY (%@) REFERENCES %@ (%@) DEFERRABLE INITIALLY DEFERRED;", sourceTable,
            fbJoinedColumns(relationship.sourceAttributes()), destinationTable, fbJoinedColumns(relationship.destinationAttributes()))});
}

// The order of the keys is the order of the columns, so keys for the columns name and city give
// NAME, CITY in the constraint.
Ref<Array> OVFrontBaseSQLExpression::uniqueConstraintStatementsForKeys(const Array& keys, const OVEntity& entity)
{
    auto table = tableOfEntity(entity);
    if (!table || keys.isEmpty())
        return Array::array();
    return fbStatements(
        {String::format("ALTER TABLE %@ ADD UNIQUE (%@) NOT DEFERRABLE INITIALLY IMMEDIATE;", table, fbUpperColumnsOfKeys(keys, entity))});
}

// An index over no column is no statement: keys that all name no attribute give nothing.
Ref<Array> OVFrontBaseSQLExpression::explicitCreateIndexStatementsForKeys(const Array& keys, const OVEntity& entity)
{
    auto table = tableOfEntity(entity);
    if (!table || keys.isEmpty())
        return Array::array();
    auto columns = fbUpperColumnsOfKeys(keys, entity);
    if (!columns->length()) {
        SRLog("explicitCreateIndexStatementsForKeys: no attribute of %@ for %@", entity.name(), &keys);
        return Array::array();
    }
    auto statement = String::format("CREATE INDEX ON %@ (%@);", table, columns);
    SRLog("statement %@", statement);
    return fbStatements({statement});
}

Ref<Array> OVFrontBaseSQLExpression::createSchemaStatementsForSchema(const String& schema, const String* user)
{
    // The schema's name is written in capitals, which is also how statementsToUpdateSchema looks
    // it up.
    if (!user || !user->length())
        return fbStatements({String::format("CREATE SCHEMA %@", frontBaseUpperName(schema))});
    return fbStatements({String::format("CREATE SCHEMA %@ AUTHORIZATION %@", frontBaseUpperName(schema), frontBaseUpperName(*user))});
}

Ref<Array> OVFrontBaseSQLExpression::dropSchemaStatementsForSchema(const String& schema)
{
    return fbStatements({String::format("DROP SCHEMA %@ CASCADE", frontBaseUpperName(schema))});
}

Ref<Array> OVFrontBaseSQLExpression::grantAllPrivilegesStatementsForEntity(const OVEntity& entity, const String* schema)
{
    auto table = tableOfEntity(entity, schema);
    // Views and meta entities are left out because createViewStatementsForEntity makes grants of
    // its own, and this one would open everything to PUBLIC.
    if (entity.isViewEntity() || entity.isMetaEntity() || !table)
        return Array::array();
    return fbStatements({String::format("GRANT ALL PRIVILEGES ON %@ TO PUBLIC;", table)});
}

Ref<Array> OVFrontBaseSQLExpression::grantAllPrivilegesStatementsForModel(const OVModel& model, const String* schema)
{
    auto statements = MutableArray::array();
    for (const auto& entity : model.entities())
        if (!entity->isViewEntity())
            statements->addObjectsFromArray(*grantAllPrivilegesStatementsForEntity(*entity, schema));
    return statements;
}

// One statement for each entity with a table and a key column, in the model's order. Entities that
// share a table repeat its statement, as nothing is filtered here.
Ref<Array> OVFrontBaseSQLExpression::setUniqueStatementsForModel(const OVModel& model, const String* schema)
{
    Array::Elements statements;
    for (const auto& entity : model.entities()) {
        auto table = tableOfEntity(*entity, schema);
        auto key = entity->primaryKeyAttribute();
        if (entity->isViewEntity() || entity->isMetaEntity() || !table || !key || !key->columnName())
            continue;
        statements.push_back(fbFixedStatement(String::format("SET UNIQUE FOR %@ (%@);", table, frontBaseName(*key->columnName()))));
    }
    return Array::withElements(std::move(statements));
}

Ref<Array> OVFrontBaseSQLExpression::statementsToDropAllTablesFromSchema(const String& schema, OVDatabaseChannel* channel)
{
    auto description = extractSchema(frontBaseCatalogOfChannel(channel), schema);
    if (!description)
        return nullptr;
    Array::Elements statements;
    // Views go first: DROP TABLE with CASCADE also removes the views over the table, and a later
    // DROP VIEW would then name a view that is gone.
    fbAddStatementsForListed(statements, *description, "VIEWS", "DROP VIEW %@ CASCADE;", schema);
    fbAddStatementsForListed(statements, *description, "TABLES", "DROP TABLE %@ CASCADE;", schema);
    return Array::withElements(std::move(statements));
}

Ref<Array> OVFrontBaseSQLExpression::statementsToRemoveDataFromSchema(const String& schema, OVDatabaseChannel* channel)
{
    auto description = extractSchema(frontBaseCatalogOfChannel(channel), schema);
    if (!description)
        return nullptr;
    Array::Elements statements;
    // Only tables are emptied, since views hold no rows of their own. The tables come in the
    // catalogue's order, not by dependency; foreign keys made by
    // foreignKeyConstraintStatementsForRelationship allow this when all statements run in one
    // transaction, because they are checked at commit.
    fbAddStatementsForListed(statements, *description, "TABLES", "DELETE FROM %@;", schema);
    return Array::withElements(std::move(statements));
}
