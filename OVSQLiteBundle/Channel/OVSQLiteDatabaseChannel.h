#pragma once

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Platform/Core/Support/FunctionRef.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class OBModel;
class ObjectBlock;
class OVSQLiteSQLExpression;
struct sqlite3;
struct sqlite3_stmt;

// The database channel of the SQLite adaptor: one open connection to one database file.
//
// Every statement runs inside a transaction: the first statement while none is open begins one,
// and it stays open until a commit or rollback. The mode asked for while none is open decides how
// it begins: a writing mode (optimistic, pessimistic) with "BEGIN IMMEDIATE TRANSACTION", which
// takes the write lock at once (waiting for another writer within the busy time-out), a reading
// mode with "BEGIN TRANSACTION". The file is kept in write-ahead-log mode, so readers are never
// blocked by a writer. Values reach statements only as bound parameters (see
// OVSQLiteSQLExpression). Statements stay prepared on a stack until `finalizeFetch` pops the last
// one or a commit or rollback finalizes them all.
//
// Stored forms of values: money as the money formatter's text, dates as whole seconds since
// 1970 UTC (64-bit), texts with "'", the double quote and "ß" written as "#39;", "#34;" and
// "#DF;" (undone when read for "NSString" attributes). Integers are read as 64-bit values.
//
// A second process working on the same file is waited for (busy time-out) rather than failing
// at once.
class OVSQLiteDatabaseChannel : public OVDatabaseChannel, public OVClassModelSynchronization {
    OBJECT_CLASS(OVSQLiteDatabaseChannel)
public:
    // How long a statement waits for another connection's lock.
    static constexpr int BusyTimeoutMilliseconds = 10000;

    OVSQLiteDatabaseChannel();
    ~OVSQLiteDatabaseChannel() override;

    // Opens (creating it when missing) the file "pathToDatabase", else the file of the database
    // name in the database folder (OVSQLiteHostChannel). A dictionary with "pathToDatabase" but
    // neither database name nor port opens the file without user, password or mode. NO (logged
    // "Can't open database: ...") when there is no path or the file cannot be opened.
    bool initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode) override;

    // "SQLite": the name connection dictionaries give this adaptor (registered by name).
    Ref<String> adaptorName() const;
    const Class* expressionClass() override;
    Ref<String> currentUser() override;
    bool shouldHaveROOTUser() override { return true; }
    bool needsManualPrimkeyGeneration() override { return true; }
    // (OVSQLitePrimaryKeys.cpp) The table META_PRIMARY_KEYS keeps the last key reserved per root
    // table; a reservation starts above it and above the table's largest row id (1000000 for an
    // empty table never reserved from).
    Ref<Number> reservePrimaryKeys(const OVEntity& entity, int64_t count) override;
    bool needsManualUserAuthentication() override { return true; }
    // Keeps the mode asked for while no transaction is open; an open transaction keeps its own.
    bool setTransactionMode(int32_t mode) override;

    bool executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage) override;
    // "COMMIT..." and "ROLLBACK..." end the transaction as commitAndNotify and rollbackAndNotify do,
    // SQLite's message going to errorMessage when that fails.
    bool executeDirectSQL(const String& sql, Ref<String>* errorMessage) override;
    // Reads every row of the statement on top of the stack; raises SQLException when SQLite fails
    // before the last row.
    Ref<Array> fetchRowsWithSQLExpression(OVSQLExpression& expression) override;
    // Steps the statement on top of the stack, each column read straight into the value readValue
    // would answer for it; raises SQLException when SQLite fails before the last row.
    void readRowDictionaries(OVSQLExpression& select, OVRowDictionaries& dictionaries) override;
    // Steps the statement on top of the stack like readRowDictionaries.
    bool fetchDecodedRows(const OVSelectListRecord& record, OVDecodedRows& rows) override;
    void finalizeFetch() override;
    // Finalize every statement, then COMMIT (ROLLBACK). Without an open transaction nothing goes
    // to the database and the notification is still posted when asked. NO, posting nothing, when
    // SQLite refuses; the transaction flag then follows SQLite's state.
    bool commitAndNotify(bool notify) override;
    bool rollbackAndNotify(bool notify) override;

    Ref<Object> writeValue(Object* value, OVAttribute& attribute) override;
    Ref<Object> readValue(Object* value, OVAttribute& attribute, bool convertHandle) override;
    // The stored form of a value (OVSQLiteStoredValues.cpp); applying it to its own result
    // changes nothing.
    static Ref<Object> storedValue(Object* value, OVAttribute& attribute);

    // Closes the connection and removes the file the channel opened.
    bool deleteDatabase() override;

    // Every row of the statement, stepped to its end; each an array with one value per column
    // (64-bit integers, doubles, texts, data; empty texts and blobs and NULL as the null value).
    // Raises SQLException when a step fails.
    static Ref<Array> generateRowsWithStatement(sqlite3_stmt* statement);

    // Users (OVSQLiteUsers.cpp): the table META_USERS with one row per user name (upper case) and
    // its password digest. The model loses the entities of server users (groups, members, table
    // privileges); stored models, classes bundles and translations stay as on any database.
    void customizeModel(OVModel& model) override;
    bool userTableExists() override;
    // Inserts a row for the upper-cased name, without password, unless there is one.
    void createUser(const String& user) override;
    // Deletes the row of the upper-cased name; NO when there is none or the delete fails.
    bool removeUser(const String& user) override;
    // Whether META_USERS holds a row for the upper-cased name; NO without the table.
    bool knowsUser(const String& user) override;
    // 128 upper-case hexadecimal digits: SHA-512 of the user name directly followed by the
    // password (UTF-8 bytes; callers pass upper-cased names).
    Ref<String> digestedPassword(const String* password, const String* user) override;
    Ref<String> digestedPasswordForUser(const String& user) override;
    // Sets the digest on the user's "_User_" object (saving is the caller's); the password of the
    // model's connection dictionary follows when the user is the connection's.
    void setPassword(const String& password, const String& user, OVEditingContext& editingContext) override;

    // Schema (OVSQLiteSchema.cpp): creates the missing tables and explicit indexes of the
    // editing context's model and commits.
    bool secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext) override;
    // Name → "table" or "view" for the database's tables and views; nil when it cannot be read.
    Ref<Dictionary> existingTablesAndViews();
    // "COLUMNS": one dictionary per column of the table: "NAME", "DATATYPE" (absent when none is
    // declared), "NOTNULL" and "PRIMARYKEY" "YES" when set (absent otherwise), "DEFAULT" the
    // default's SQL text when there is one. No columns (logged) when the table cannot be read.
    Ref<Dictionary> propertyListForTableNamed(const String& tableName);
    // One dictionary per index of the table: "indexName", "unique" (1 or 0) and "origin" ("c" for
    // CREATE INDEX, "u" and "pk" for the indexes SQLite makes for constraints).
    Ref<Array> indexListForTableNamed(const String& tableName);
    // [name, SQL text] of each schema object of the type ("index", "trigger", "view") that has a
    // text of its own, those of the table only when one is given. Raises SQLException when the
    // schema cannot be read.
    Ref<Array> definitionsInSchema(const String& type, const String* tableName);

    // Synchronisation with an object model (OVSQLiteSchemaSynchronization.cpp): the table
    // statements of OVSQLiteSQLExpression::statementsToUpdateSchema followed by its index
    // statements. Raises when the database cannot be read or a name cannot be used in SQL.
    Ref<Array> statementsToSynchronizeSchemaForModel(const OVModel& model, bool allowDestruction);
    // Runs those statements, once confirmed (see OVDatabaseChannel::updateSchemaForModel), in one
    // transaction: YES when they ran or there were none, NO when the user refused. A failing
    // statement rolls every one back and its exception is passed on.
    bool synchronizeSchemaForObjectModel(const OVModel& model, bool allowDestruction);
    // The same, `withinTransaction` running after the statements in their transaction (or alone
    // when there are none): when it raises, the statements are rolled back with it.
    bool synchronizeSchemaForObjectModelAndRun(const OVModel& model, bool allowDestruction, FunctionRef<void()> withinTransaction);
    // The class model's synchronisation (OVSQLiteClassModelSynchronization.cpp):
    // synchronises with the object model the class-model converter makes of the class model (its
    // entities named "_..." as help entities), then stores the class model's property list,
    // serialized, with the current date in the "_Model_" row named "ROOT" of the editing context
    // (inserted with a new "databaseIdent" when missing) and saves it in the transaction of the
    // schema statements: a failing save leaves schema and stored model as they were. NO, the
    // context rolled back, when the user refused the statements. Raises
    // InternalInconsistencyException "Invalid propertyList" (the context rolled back, nothing run)
    // when the property list cannot be serialized; other exceptions are passed on, the context
    // refetched. Without editing context nothing is stored.
    bool synchronizeSchemaForModel(OBModel& classModel, OVEditingContext* editingContext, bool allowDestruction) override;

private:
    // How readValue treats the stored values of an attribute, decided once per fetch
    // (OVSQLiteStoredValues.cpp): texts to unescape, money texts, dates in seconds, anything else
    // left as stored, or (Other) no shortcut: through readValue.
    enum class ReadForm : uint8_t { Stored, Text, Money, Date, Other };
    static ReadForm readFormOfAttribute(OVAttribute& attribute);
    // The value readValue answers for the column of the statement's current row; made in the
    // block, when one is given, as far as it has room (valueBytesOfForm).
    Ref<Object> readColumn(sqlite3_stmt* statement, int column, ReadForm form, OVAttribute& attribute, ObjectBlock* block = nullptr);
    // What readColumn's value for a column of the form takes of an ObjectBlock at most.
    static size_t valueBytesOfForm(ReadForm form);
    // Whether readColumn would answer a value of the held value's class equal to it, told from the
    // stored form without decoding; NO when that cannot be told cheaply.
    static bool columnHolds(sqlite3_stmt* statement, int column, ReadForm form, const Object& held);
    // The column of the statement's current row as stored: 64-bit integers, doubles, texts, data;
    // empty texts and blobs and NULL as the null value.
    static Ref<Object> storedColumnValue(sqlite3_stmt* statement, int column);

    // A prepared statement for the text: the connection's idle one when it has one (reset, no
    // bindings), else a new one; nil with SQLite's reason when the text cannot be prepared.
    sqlite3_stmt* preparedStatement(std::string_view text);
    // Back among the idle statements once reset, unless one of the same text is idle already or
    // enough are kept; otherwise finalized.
    void returnStatement(sqlite3_stmt* statement);
    void finalizeIdleStatements();

    // The file is made only with create. A file that is there but cannot be read (no database,
    // damaged, locked, in a folder where its log cannot be made) raises an SQLException of kind
    // Connection naming the path and the reason, so that it is never taken for a database
    // without tables.
    bool openFile(const String& path, bool create);
    void requireReadableFile(const String& path);
    void useWriteAheadLog();
    // "BEGIN TRANSACTION"; NO with SQLite's message when it fails.
    bool startTransaction(Ref<String>* errorMessage);
    // The names of the database's tables; nil when they cannot be read.
    Ref<Array> existingTableNames();
    void closeConnection();
    void finalizeAllStatements();
    // Prepares the statement on the stack, binds the expression's parameters (when given) and runs
    // it unless it is a query.
    bool executeStatement(const String& statement, OVSQLiteSQLExpression* parameters, const char* operation, Ref<String>* errorMessage);
    // Runs a statement text once, outside the statement stack.
    bool runStatement(const char* sql, Ref<String>* errorMessage);
    bool endTransaction(const char* sql, const char* operation, bool notify, Ref<String>* errorMessage);
    Ref<String> failureText(const String& statement, const char* operation) const;

    // The file the channel opened; nil after deleteDatabase.
    Ref<String> openedPath_;
    sqlite3* db_ = nullptr;
    // In use; the last is the current statement.
    std::vector<sqlite3_stmt*> statements_;
    // Each distinct statement is prepared once per connection: prepared, not in use, by their
    // text (the key views the statement's own copy of it).
    struct IdleStatements;
    std::unique_ptr<IdleStatements> idleStatements_;
};
