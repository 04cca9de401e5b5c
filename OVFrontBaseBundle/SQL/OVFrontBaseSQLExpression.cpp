/*
 * Makes the dialect's methods callable by selector and builds the pieces other statements are put
 * together from: qualified table names, column types, the null clause and the statements for a
 * table's unique counter. Table names go through frontBaseTableName, so they are checked and
 * quoted before they reach a statement. FrontBaseTypes decides which arguments a column type
 * carries. Both counter statements address the table of the root entity, so entities below one
 * root draw on the same counter.
 */
#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Model/OVRelationship.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseNames.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"

// The selector strings are what callers by name depend on, so they must keep matching the methods
// and their argument order. The methods wrapped in lambdas are static: the lambda takes the
// receiver a call by name brings and drops it. The cast at createViewStatementsForEntity picks one
// of its overloads.
DEFINE_CLASS(OVFrontBaseSQLExpression, OVSQLExpression,
    using E = OVFrontBaseSQLExpression;
    c.method("formatStringValue:attribute:", +[](E&, Object* value, const OVAttribute& attribute) { return E::formatStringValue(value, attribute); });
    c.method("formatBit:", +[](E&, const Data& data) { return E::formatBit(data); });
    c.method("columnTypeStringForDataType:width:scale:",
        +[](E&, const String& type, Object* width, Object* scale) { return E::columnTypeStringForDataType(type, width, scale); });
    c.method("createTableStatementsForEntity:", &E::createTableStatementsForEntity);
    c.method("statementsToInsertColumnForAttribute:", &E::statementsToInsertColumnForAttribute);
    c.method("statementsToConvertTypeOfAttribute:", &E::statementsToConvertTypeOfAttribute);
    c.method("statementsToDeleteColumnNamed:inTableNamed:", &E::statementsToDeleteColumnNamed);
    c.method("statementsToDropConstraint:fromTable:", &E::statementsToDropConstraint);
    c.method("dropTableStatementsForTableNamed:", &E::dropTableStatementsForTableNamed);
    c.method("dropViewStatementsForViewNamed:", &E::dropViewStatementsForViewNamed);
    c.method("createViewStatementsForEntity:setMetaPrivileges:",
        static_cast<Ref<Array> (E::*)(const OVEntity&, bool)>(&E::createViewStatementsForEntity));
    c.method("primaryKeyConstraintStatementsForEntity:", &E::primaryKeyConstraintStatementsForEntity);
    c.method("foreignKeyConstraintStatementsForRelationship:", &E::foreignKeyConstraintStatementsForRelationship);
    c.method("uniqueConstraintStatementsForKeys:entity:", &E::uniqueConstraintStatementsForKeys);
    c.method("explicitCreateIndexStatementsForKeys:entity:", &E::explicitCreateIndexStatementsForKeys);
    c.method("createSchemaStatementsForSchema:authorization:", &E::createSchemaStatementsForSchema);
    c.method("dropSchemaStatementsForSchema:", &E::dropSchemaStatementsForSchema);
    c.method("grantAllPrivilegesStatementsForEntity:schema:", &E::grantAllPrivilegesStatementsForEntity);
    c.method("grantAllPrivilegesStatementsForModel:schema:", &E::grantAllPrivilegesStatementsForModel);
    c.method("setUniqueStatementsForModel:schema:", &E::setUniqueStatementsForModel);
    c.method("statementsToDropAllTablesFromSchema:databaseChannel:", &E::statementsToDropAllTablesFromSchema);
    c.method("statementsToRemoveDataFromSchema:databaseChannel:", &E::statementsToRemoveDataFromSchema);
    c.method("privilegesStatementWithQualifier:entity:mask:", &E::privilegesStatementWithQualifier);
    c.method("setOwnerStatementWithQualifier:entity:owner:", &E::setOwnerStatementWithQualifier);
    c.method("setGroupStatementWithQualifier:entity:group:", &E::setGroupStatementWithQualifier);
    c.method("statementsToRemoveAllIndexesForModel:databaseChannel:", &E::statementsToRemoveAllIndexesForModel););

Ref<String> OVFrontBaseSQLExpression::fullyQualifiedNameForTable(const String& name, const String* schema)
{
    return frontBaseTableName(name, schema);
}

// nil for an entity without an external name, as it has no table to name. The schema only counts
// when the external name brings none of its own.
Ref<String> OVFrontBaseSQLExpression::tableOfEntity(const OVEntity& entity, const String* schema)
{
    return entity.externalName() ? fullyQualifiedNameForTable(*entity.externalName(), schema) : nullptr;
}

// Precision and scale are asked first, and only a type that has both gets the pair: precision 10
// and scale 2 add "(10,2)". Otherwise a type with a width gets that alone, 40 adding "(40)", and
// the rest stay bare. Without an external type the answer is nil.
Ref<String> OVFrontBaseSQLExpression::columnTypeStringForAttribute(const OVAttribute& attribute)
{
    const Ref<String>& type = attribute.externalType();
    if (!type) {
        SRLog("columnTypeStringForAttribute %@: no externalType", attribute.name());
        return nullptr;
    }
    if (FrontBaseTypes::hasPrecision(*type) && FrontBaseTypes::hasScale(*type))
        return String::format("%@(%d,%d)", type, static_cast<int>(attribute.precision()), static_cast<int>(attribute.scale()));
    if (FrontBaseTypes::hasWidth(*type))
        return String::format("%@(%d)", type, static_cast<int>(attribute.width()));
    return type;
}

// Makes the same choice from loose values instead of an attribute. There is no argument for the
// precision, so the width takes its place: width 10 and scale 2 add "(10,2)". A bare type is
// answered as the same object, not a copy.
Ref<String> OVFrontBaseSQLExpression::columnTypeStringForDataType(const String& type, const Object* width, const Object* scale)
{
    if (FrontBaseTypes::hasPrecision(type) && FrontBaseTypes::hasScale(type))
        return String::format("%@(%@,%@)", &type, width, scale);
    if (FrontBaseTypes::hasWidth(type))
        return String::format("%@(%@)", &type, width);
    return Ref<String>(const_cast<String*>(&type));
}

// Never nil: a column that allows null gets an empty text, which can be put into a statement as it
// is.
Ref<String> OVFrontBaseSQLExpression::allowsNullClauseForConstraint(bool allowsNull) { return allowsNull ? ""_s : "NOT NULL"_s; }

Ref<OVSQLExpression> OVFrontBaseSQLExpression::selectStatementForPrimaryKey(const OVEntity& entity)
{
    // Asks the root entity's table even for a sub-entity, so keys stay unique across the whole
    // inheritance tree.
    return expressionForString(*String::format("SELECT UNIQUE FROM %@;", tableOfEntity(*entity.rootEntity())));
}

Ref<OVSQLExpression> OVFrontBaseSQLExpression::fixStatementForPrimaryKeyCounter(const OVEntity& entity)
{
    // Checked before the name is used, since an entity may have no single key attribute or one
    // without a column. The column comes from the entity itself, the table from its root, the same
    // table selectStatementForPrimaryKey asks.
    auto key = entity.primaryKeyAttribute();
    if (!key || !key->columnName())
        throw InvalidArgumentException("SET UNIQUE needs the key column of " + descriptionOf(entity.name().get())->utf8());
    return expressionForString(*String::format("SET UNIQUE FOR %@ (%@);", tableOfEntity(*entity.rootEntity()), frontBaseName(*key->columnName())));
}
