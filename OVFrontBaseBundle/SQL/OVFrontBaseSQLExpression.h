#pragma once

#include "Entavo/SQL/OVSQLExpression.h"

#include <cstdint>

class Data;
class OVFrontBaseCatalog;
class OVRelationship;

// The SQL dialect of the FrontBase adaptor. Values are written as literals into the statement
// text (no parameters are bound): texts with "'", the double quote and "ß" replaced by "#39;",
// "#34;" and "#DF;" and cut to the column's width, numbers, dates, times, timestamps, intervals and
// bit strings in FrontBase's forms, large objects as their handles (OVFrontBaseLiterals.cpp).
//
// The class-level operations (schema, constraint, privilege and key-counter statements) are
// members called on an instance, like the base's hooks; they are registered by their selectors
// too. Statements made from fixed texts are plain expressions without entity; those that need the
// entity are expressions of this class.
class OVFrontBaseSQLExpression : public OVSQLExpression {
    OBJECT_CLASS(OVFrontBaseSQLExpression)
public:
    OVFrontBaseSQLExpression() = default;

    // Literals (OVFrontBaseLiterals.cpp). Raises InternalInconsistencyException without an
    // attribute, for an external type outside the type table and for a TIMESTAMP (DATE, TIME)
    // value that is no date; InvalidArgumentException for a value of a number or interval type
    // that is neither a number nor a text of one, and for a large-object value that is neither a
    // text nor a stored object's handle. No text reaches the statement unquoted. nil and the null
    // value are left to the base (NULL).
    Ref<String> formatValue(Object* value, OVAttribute* attribute) override;
    // The quoted text literal: cut to the attribute's width in UTF-8 bytes, then escaped (not for
    // CLOB and BLOB attributes, whose "'" are doubled instead).
    static Ref<String> formatStringValue(Object* value, const OVAttribute& attribute);
    // The stored form of a text: "'", the double quote and "ß" as "#39;", "#34;" and "#DF;".
    static Ref<String> escapedStoredText(const String& text);
    // "X'0AFF'": each byte as two upper-case hexadecimal digits.
    static Ref<String> formatBit(const Data& data);

    // Column definitions (OVFrontBaseSQLExpression.cpp): the external type with precision and
    // scale, or with a width, as the type table declares it.
    Ref<String> columnTypeStringForAttribute(const OVAttribute& attribute) override;
    static Ref<String> columnTypeStringForDataType(const String& type, const Object* width, const Object* scale);
    Ref<String> allowsNullClauseForConstraint(bool allowsNull) override;
    // Every table the dialect names (frontBaseTableName): checked, quoted, qualified.
    Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema) override;

    // Key counters: "SELECT UNIQUE FROM <root table>;" and "SET UNIQUE FOR <root table> (<key>);".
    Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity) override;
    Ref<OVSQLExpression> fixStatementForPrimaryKeyCounter(const OVEntity& entity) override;

    // Tables, columns, views and schemas (OVFrontBaseStatements.cpp). Each answers an array of
    // expressions; empty where the statement cannot be made (no external name).
    Ref<Array> createTableStatementsForEntity(const OVEntity& entity);
    Ref<Array> statementsToInsertColumnForAttribute(const OVAttribute& attribute);
    Ref<Array> statementsToConvertTypeOfAttribute(const OVAttribute& attribute);
    Ref<Array> statementsToDeleteColumnNamed(const String& column, const String& table);
    Ref<Array> statementsToDropConstraint(const String& constraint, const String& table);
    Ref<Array> dropTableStatementsForTableNamed(const String& table);
    Ref<Array> dropViewStatementsForViewNamed(const String& view);
    // The view over the table of the user info's "tableName", each attribute selecting the column
    // of its user info's "identifier" (taken as written when the user info has "quote"), and its
    // grants: SELECT to PUBLIC and everything to ROOT with meta privileges, else everything to PUBLIC.
    Ref<Array> createViewStatementsForEntity(const OVEntity& entity, bool setMetaPrivileges);
    Ref<Array> createViewStatementsForEntity(const OVEntity& entity) override { return createViewStatementsForEntity(entity, false); }
    Ref<Array> primaryKeyConstraintStatementsForEntity(const OVEntity& entity);
    // Only for a to-one relationship to the primary key of a table entity: the source table keeps
    // its index times, then the deferred FOREIGN KEY over the capitalized column names.
    Ref<Array> foreignKeyConstraintStatementsForRelationship(const OVRelationship& relationship);
    Ref<Array> uniqueConstraintStatementsForKeys(const Array& keys, const OVEntity& entity);
    // Keys naming no attribute are left out (logged with the statement).
    Ref<Array> explicitCreateIndexStatementsForKeys(const Array& keys, const OVEntity& entity);
    // Without a user (nil or empty) the schema is created without AUTHORIZATION.
    Ref<Array> createSchemaStatementsForSchema(const String& schema, const String* user);
    Ref<Array> dropSchemaStatementsForSchema(const String& schema);
    // None for a view or meta entity.
    Ref<Array> grantAllPrivilegesStatementsForEntity(const OVEntity& entity, const String* schema);
    Ref<Array> grantAllPrivilegesStatementsForModel(const OVModel& model, const String* schema);
    Ref<Array> setUniqueStatementsForModel(const OVModel& model, const String* schema);
    // DROP VIEW and DROP TABLE (DELETE FROM) for everything the schema holds, as the channel's
    // catalogue extracts it; nil when it cannot be read.
    Ref<Array> statementsToDropAllTablesFromSchema(const String& schema, OVDatabaseChannel* channel);
    Ref<Array> statementsToRemoveDataFromSchema(const String& schema, OVDatabaseChannel* channel);

    // Row privileges (OVFrontBasePrivileges.cpp). The mask's bits 2 and 4 add UPDATE and DELETE to
    // the owner's SELECT, 8, 16, 32 give the group and 64, 128, 256 everybody SELECT, UPDATE and
    // DELETE. Raise InvalidArgumentException without qualifier (but for the owner) or entity.
    Ref<OVSQLExpression> privilegesStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, int32_t mask);
    // Without a qualifier every row of the table gets the owner.
    Ref<OVSQLExpression> setOwnerStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, const String& owner);
    Ref<OVSQLExpression> setGroupStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity, const String& group);
    void preparePrivilegesExpressionForQualifier(OVQualifier& qualifier, int32_t mask);
    void prepareSetOwnerExpressionForQualifier(OVQualifier* qualifier, const String& owner);
    void prepareSetGroupExpressionForQualifier(OVQualifier& qualifier, const String& group);

    // Schema synchronisation (OVFrontBaseSchemaSynchronization.cpp). The channel must offer the
    // server's catalogue (OVFrontBaseCatalog); the schema is the channel's current one when none is
    // given. nil when the schema cannot be read.
    Ref<Array> statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
        bool allowDestruction, bool setMetaPrivileges) override;
    // The constraints the model no longer has, each statement once, in no defined order.
    Ref<Array> statementsToDestroyConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel) override;
    // Missing primary keys first, then missing foreign keys and explicit indexes.
    Ref<Array> statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel) override;
    // Every explicit index, unique and foreign key, then every primary key.
    Ref<Array> statementsToRemoveAllIndexesForModel(const OVModel& model, OVDatabaseChannel* channel);

    // Matching catalogue descriptions (dictionaries as "EXTRACT TABLE" answers them) with the model.
    static Ref<String> primaryKeyConstraint(const Dictionary* constraint, const OVEntity& entity);
    static Ref<String> invalidPrimaryKeyConstraint(const Dictionary* constraint, const OVEntity& entity);
    static Ref<String> foreignKeyConstraint(const Array* constraints, const OVRelationship& relationship);
    static Ref<Array> invalidForeignKeyConstraints(const Array* constraints, const OVEntity& entity);
    static Ref<Array> invalidUniqueConstraints(const Array* constraints, const OVEntity& entity);
    static Ref<Array> invalidExplicitIndexes(const Array* indexes, const OVEntity& entity);
    static Ref<String> uniqueConstraint(const Array* constraints, const Array& keys, const OVEntity& entity);
    static Ref<String> explicitIndex(const Array* indexes, const Array& keys, const OVEntity& entity);
    static Ref<String> notNullConstraint(const Array* checks, const String& column);

private:
    // The entity's table as statements name it; nil without external name.
    Ref<String> tableOfEntity(const OVEntity& entity, const String* schema = nullptr);
};
