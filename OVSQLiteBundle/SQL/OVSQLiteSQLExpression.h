#pragma once

#include "Entavo/SQL/OVSQLExpression.h"

#include <utility>
#include <vector>

struct sqlite3_stmt;

// The SQL dialect of the SQLite adaptor. Every value the framework puts into a statement becomes
// a named parameter "@p0", "@p1", ... bound when the channel prepares the statement, never a
// literal; nil and the null value are written NULL and take no parameter.
//
// Table names: SQLite has no schemas, so "SCHEMA.TABLE" becomes the table "SCHEMA_TABLE"; names
// keep their case and are quoted in statements.
class OVSQLiteSQLExpression : public OVSQLExpression {
    OBJECT_CLASS(OVSQLiteSQLExpression)
public:
    OVSQLiteSQLExpression() = default;

    // The parameter values in the order they were added.
    Ref<Array> params() const;
    bool hasParameters() const noexcept { return !parameters_.empty(); }
    static Ref<String> paramNameAtIndex(size_t index);
    Ref<String> sqlStringForValue(Object* value, OVAttribute* attribute) override;
    // Binds each parameter in its stored form (OVSQLiteDatabaseChannel::storedValue): texts as
    // UTF-8 text, integers as 64-bit integers, other numbers as doubles, data as blobs, anything
    // else as its description. NO with the reason when a value cannot be bound.
    bool bindParametersOnStatement(sqlite3_stmt* prepared, Ref<String>* errorMessage) const;

    // "SELECT max(ROWID)+1 FROM <root table>;"
    Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity) override;
    Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema) override;
    // The table name as the database lists it: schema and table joined by "_", quotes removed.
    static Ref<String> tableNameForExternalName(const String& name, const String* schema);

    // Schema (OVSQLiteSQLExpressionSchema.cpp). The statements create the tables and explicit
    // indexes of the model that the database lacks; existing tables and indexes stay as they are.
    Ref<String> columnTypeStringForAttribute(const OVAttribute& attribute) override;
    Ref<String> allowsNullClauseForConstraint(bool allowsNull) override;
    // The column clause, then " PRIMARY KEY" for the primary key (an INTEGER key is the row id).
    void addCreateClauseForAttribute(const OVAttribute& attribute) override;
    // `channel` must be an SQLite channel: the existing tables are read through it. The schema
    // text and the privileges flag are not used; nothing is dropped.
    Ref<Array> statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
        bool allowDestruction, bool setMetaPrivileges) override;
    Ref<Array> statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel) override;
    // CREATE TABLE with the entity's columns and a FOREIGN KEY item per stored to-one relationship.
    static Ref<OVSQLiteSQLExpression> createTableStatementForEntity(OVEntity& entity);
    // "<external name>_<keys joined by _>"; nil (logged) without external name or keys.
    static Ref<String> indexNameForEntity(const OVEntity& entity, const Array& keys);
    // CREATE INDEX (CREATE UNIQUE INDEX) over the upper-cased columns of the keys; nil when no
    // index name can be made.
    static Ref<OVSQLiteSQLExpression> explicitCreateIndexStatementForKeys(const Array& keys, OVEntity& entity, bool unique = false);

private:
    std::vector<std::pair<Ref<Object>, Ref<OVAttribute>>> parameters_;
};
