#pragma once

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Collections/Array.h"

#include <cstdint>
#include <utility>
#include <vector>

class OVSQLiteDatabaseChannel;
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
    void addBoundValue(Object* value, OVAttribute* attribute) override;
    size_t boundValueCount() const override { return parameters_.size(); }
    std::pair<const Object*, const OVAttribute*> boundValue(size_t index) const override;
    bool replaceBoundValue(size_t index, Object* value) override;
    // Binds each parameter in its stored form (OVSQLiteDatabaseChannel::storedValue): texts as
    // UTF-8 text, integers as 64-bit integers, other numbers as doubles, data as blobs, anything
    // else as its description. NO with the reason when a value cannot be bound.
    // `positions` holds the statement's position of each parameter by its number (see
    // parameterPositions).
    // `row` picks the row's values among those of the rows startBoundRow started.
    // `runNow` (nil for a statement run later): the caller steps the statement to its end while
    // this expression and the buffers live, and clears the bindings before the statement runs
    // again, so data and texts are bound without SQLite's copy. The buffers take the UTF-8 of the
    // texts, one per parameter, and are used again row after row.
    using TextBuffers = std::vector<std::vector<uint8_t>>;
    bool bindParametersOnStatement(sqlite3_stmt* prepared, const std::vector<int>& positions, size_t row, TextBuffers* runNow,
        Ref<String>* errorMessage) const;
    // At most 64 rows.
    bool startBoundRow(size_t valueCount) override;
    size_t boundRowCount() const noexcept { return rowCount_; }
    // The position in the prepared statement of each parameter "@p<n>" by n, 0 for numbers below
    // the highest that the statement leaves out. SQLite finds a name's position by searching all
    // names, so a statement run again keeps this list.
    static std::vector<int> parameterPositions(sqlite3_stmt* prepared);

    // "likely(<condition>)": without statistics SQLite takes an index of the class id for as
    // selective as any other, and would read all rows of a class to find one person by name.
    Ref<String> sqlStringForClassIdCondition(Ref<String> condition) override;

    // "SELECT max(ROWID)+1 FROM <root table>;"
    Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity) override;
    Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema) override;
    // The table name as the database lists it: schema and table joined by "_", quotes removed.
    static Ref<String> tableNameForExternalName(const String& name, const String* schema);

    // Schema (OVSQLiteSQLExpressionSchema.cpp, OVSQLiteSQLExpressionTables.cpp). Every name
    // reaching these statements is checked and quoted (OVSQLiteNames.h).
    Ref<String> columnTypeStringForAttribute(const OVAttribute& attribute) override;
    Ref<String> allowsNullClauseForConstraint(bool allowsNull) override;
    // The column clause, then " PRIMARY KEY" for the primary key (an INTEGER key is the row id).
    void addCreateClauseForAttribute(const OVAttribute& attribute) override;
    // Brings the tables of the model's meta, table and help entities in line with the model;
    // `channel` must be an SQLite channel, through which the database is read. A missing table is
    // created; a missing column that may be NULL is added; a table whose columns differ from the
    // model otherwise (type, NOT NULL, primary key, a missing mandatory column) is rebuilt: a new
    // table, the rows copied, the old one dropped and the new one renamed, with the table's
    // indexes and triggers and the database's views made again. Columns the model lacks stay and
    // keep their values. Only with `allowDestruction`: views and the tables no entity maps to are
    // dropped, except those named "META_..." and SQLite's own. The schema text and the privileges
    // flag are not used.
    Ref<Array> statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
        bool allowDestruction, bool setMetaPrivileges) override;
    // For each entity with explicit indexes or unique constraints: DROP INDEX for the indexes of
    // its table that no key list names (only indexes made by CREATE INDEX), then CREATE INDEX for
    // the key lists whose index is missing.
    Ref<Array> statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel) override;
    // CREATE TABLE with the entity's columns and a FOREIGN KEY item per stored to-one relationship.
    static Ref<OVSQLiteSQLExpression> createTableStatementForEntity(OVEntity& entity);
    // ALTER TABLE ... ADD COLUMN with the column clause and a REFERENCES suffix when the attribute
    // is the source of a stored to-one relationship.
    static Ref<OVSQLiteSQLExpression> statementToInsertColumnForAttribute(OVAttribute& attribute);
    static Ref<OVSQLiteSQLExpression> dropTableStatementForTableNamed(const String& tableName);
    static Ref<OVSQLiteSQLExpression> dropViewStatementForViewNamed(const String& viewName);
    static Ref<OVSQLiteSQLExpression> explicitDropIndexStatementForIndexName(const String& indexName);
    // "<external name>_<keys joined by _>"; nil (logged) without external name or keys.
    static Ref<String> indexNameForEntity(const OVEntity& entity, const Array& keys);
    // CREATE INDEX (CREATE UNIQUE INDEX) over the upper-cased columns of the keys; nil when no
    // index name can be made.
    static Ref<OVSQLiteSQLExpression> explicitCreateIndexStatementForKeys(const Array& keys, OVEntity& entity, bool unique = false);

private:
    // The SQLite channel the schema is read through; raises for another adaptor's channel.
    static OVSQLiteDatabaseChannel& sqliteChannelOf(OVDatabaseChannel* channel);
    // A new SQLite expression for the entity (may be nil) with the statement text.
    static Ref<OVSQLiteSQLExpression> expressionWithStatement(OVEntity* entity, const String* statement);
    // CREATE TABLE under the table name (quoted as it stands) with the attributes' clauses, the
    // extra items, then the entity's FOREIGN KEY items.
    static Ref<OVSQLiteSQLExpression> createTableStatement(OVEntity& entity, const OVAttributeList& attributes,
        const String& tableName, const std::vector<Ref<String>>& extraItems);
    // The statements that rebuild the existing table with the attributes (see statementsToUpdateSchema).
    static void appendRebuildStatements(Array::Elements& statements, OVEntity& entity, const OVAttributeList& attributes,
        const String& tableName, const Array& existingColumns, const Dictionary& existingTables, OVSQLiteDatabaseChannel& channel);

    // Row after row, each row with the same number of values.
    std::vector<std::pair<Ref<Object>, Ref<OVAttribute>>> parameters_;
    size_t rowCount_ = 1;
};
