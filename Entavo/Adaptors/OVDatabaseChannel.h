#pragma once

#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class Array;
class Number;
class OVEditingContext;
class OVEntity;
class OVFetchSpecification;
class OVModel;
class OVObject;
class OVQualifier;
class OVRowDictionaries;
class OVSQLExpression;
class OVWriteStatementCache;
struct OVSelectListRecord;

// What the objects that fetched rows refresh hold now. A channel that can tell a stored column
// equal to the held value without decoding it puts the held value itself in the decoded row.
class OVHeldValues {
public:
    virtual ~OVHeldValues() = default;
    // Turns to the row whose key column (the record's first) decoded to `key`: whether an object
    // takes the row's values.
    virtual bool selectRowWithKey(const Object* key) = 0;
    // What that object holds for the record's column; nil when nothing or nothing to compare.
    virtual Object* heldValue(size_t recordColumn) const = 0;
};

// Held values answered by two callables: the row's selection by key, and a column's held value.
template <class SelectRow, class HeldValue>
class OVHeldValuesOf final : public OVHeldValues {
public:
    OVHeldValuesOf(SelectRow selectRow, HeldValue heldValue) : selectRow_(std::move(selectRow)), heldValue_(std::move(heldValue)) {}
    bool selectRowWithKey(const Object* key) override { return selectRow_(key); }
    Object* heldValue(size_t recordColumn) const override { return heldValue_(recordColumn); }

private:
    SelectRow selectRow_;
    HeldValue heldValue_;
};

struct OVDecodedRows;

// Takes the rows of a select a batch at a time while the channel reads on, so that a fetch needs
// no buffer for all its rows.
class OVRowBatches {
public:
    virtual ~OVRowBatches() = default;
    // How many rows the channel decodes before it hands them over.
    virtual size_t rowsPerBatch() const = 0;
    // The rows decoded since the last batch, whose values the taker may move away (the channel
    // clears them next); NO when the rest of the rows are only to be counted.
    virtual bool takeRows(OVDecodedRows& rows) = 0;
};

// Row batches of a fixed size taken by a callable.
template <class TakeRows>
class OVRowBatchesOf final : public OVRowBatches {
public:
    OVRowBatchesOf(size_t rowsPerBatch, TakeRows takeRows) : rowsPerBatch_(rowsPerBatch), takeRows_(std::move(takeRows)) {}
    size_t rowsPerBatch() const override { return rowsPerBatch_; }
    bool takeRows(OVDecodedRows& rows) override { return takeRows_(rows); }

private:
    size_t rowsPerBatch_;
    TakeRows takeRows_;
};

// The rows of one select as a channel decoded them: `columns` values per row, row after row.
struct OVDecodedRows {
    size_t columns = 0;
    std::vector<Ref<Object>> values;
    // Set by the caller when rows may refresh objects it holds.
    OVHeldValues* held = nullptr;
    // Set by the caller to take the rows in batches: `values` then holds only the last batch.
    OVRowBatches* batches = nullptr;
    // Every row the select found, handed over or only counted.
    size_t found = 0;

    size_t count() const noexcept { return columns ? values.size() / columns : 0; }
    const Ref<Object>* row(size_t index) const noexcept { return values.data() + index * columns; }
    Ref<Object>* row(size_t index) noexcept { return values.data() + index * columns; }
};

// What a database failure was, as its adaptor tells it apart: callers decide by the kind, never by
// the database's text.
enum class OVDatabaseFailureKind : uint8_t {
    // The database refused the statement (its text, a table or column it lacks, a type), or the
    // adaptor cannot tell.
    Statement,
    // Another connection holds what the statement needs: waiting may help.
    Busy,
    // The transaction ran into a concurrent one and was rolled back: running it again may succeed.
    Conflict,
    // A key, reference, check or not-null rule refused the change.
    Constraint,
    // There is no connection to the database: a file that cannot be opened or is no database, a
    // server that is gone.
    Connection,
};

// A statement that the database refused where no answer can carry the failure, with its kind.
class SQLException : public Exception {
public:
    explicit SQLException(Ref<String> reason, OVDatabaseFailureKind kind = OVDatabaseFailureKind::Statement)
        : Exception("SQLException", std::move(reason)), kind_(kind)
    {
    }
    explicit SQLException(std::string_view reason, OVDatabaseFailureKind kind = OVDatabaseFailureKind::Statement)
        : Exception("SQLException", reason), kind_(kind)
    {
    }
    OVDatabaseFailureKind kind() const noexcept { return kind_; }

private:
    OVDatabaseFailureKind kind_;
};

// Posted by a channel after a successful commit or rollback that was asked to notify; the object
// is the channel, the user info holds its user name under "userName" (none without a user name).
DECLARE_NOTIFICATION_NAME(OVTransactionDidCommit);
DECLARE_NOTIFICATION_NAME(OVTransactionDidRollback);
// A channel's server changed its status; the object is the channel (its host, database and
// status). Database controllers follow it; no adaptor posts it yet.
DECLARE_NOTIFICATION_NAME(OVDatabaseChannelStatusChangedNotification);

// The one connection between the object framework and a database, and the interface each
// database adaptor plug-in implements: a plug-in ships the subclass "OV<adaptor>DatabaseChannel",
// an OVSQLExpression subclass for its dialect (`expressionClass`) and "OV<adaptor>HostChannel".
// The base class keeps the connection data and the transaction mode, makes the adaptor's channel
// from a connection dictionary, builds statements through the adaptor's expression class,
// converts rows and runs confirmed schema updates. Whatever needs the database itself is a
// virtual operation that the base answers neutrally or reports as not overridden.
//
// Every caller runs a statement the same way: build the expression, `executeSQLExpression`, for a
// SELECT `fetchRowsWithSQLExpression`, then `finalizeFetch`. Main thread only (one channel per
// editing context).
class OVDatabaseChannel : public Object {
    OBJECT_CLASS(OVDatabaseChannel)
public:
    // Transaction modes; the SQL a mode sends is the adaptor's business.
    static constexpr int32_t ReadOnlyMode = 0;
    // Read-only, for the channel to a read-only replica (set at creation only).
    static constexpr int32_t ReplicaMode = 1;
    static constexpr int32_t OptimisticMode = 2;
    static constexpr int32_t PessimisticMode = 3;

    OVDatabaseChannel();
    ~OVDatabaseChannel() override;

    // The channel of the adaptor named by "adaptorName" ("OV<adaptorName>DatabaseChannel", from the
    // adaptor bundles the shared OVAdaptorManager loads); nil (logged) without an adaptor name,
    // without such a class, or when the adaptor's initialiser fails.
    static Ref<OVDatabaseChannel> createChannelWithConnectionDic(const Dictionary& connectionDictionary,
        bool createSchema = false, int32_t mode = OptimisticMode);
    // The initialiser every adaptor calls first: copies "databaseName", "port", "hostName"
    // ("127.0.0.1" when missing or empty), "userName" (upper-cased) and "password", keeps the mode.
    // NO, copying nothing, when the dictionary has neither a database name nor a port. The
    // create-schema flag is the adaptor's.
    virtual bool initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode);

    const Ref<String>& host() const noexcept { return host_; }
    const Ref<String>& database() const noexcept { return database_; }
    const Ref<String>& port() const noexcept { return port_; }
    const Ref<String>& username() const noexcept { return username_; }
    const Ref<String>& password() const noexcept { return password_; }
    bool hasTransaction() const noexcept { return hasTransaction_; }
    void setHasTransaction(bool flag) { hasTransaction_ = flag; }

    // Modes. setMultiUserTransactionMode keeps modes 0 and 2 and asks for 2 otherwise.
    int32_t transactionMode() const noexcept { return mode_; }
    bool setReadOnly() { return setTransactionMode(ReadOnlyMode); }
    bool setOptimistic() { return setTransactionMode(OptimisticMode); }
    bool setPessimistic() { return setTransactionMode(PessimisticMode); }
    bool setMultiUserTransactionMode();
    bool isReadOnly() const noexcept { return mode_ == ReadOnlyMode; }
    bool isReadOnlyTransation() const noexcept { return mode_ == ReadOnlyMode || mode_ == ReplicaMode; }
    bool isOptimistic() const noexcept { return mode_ == OptimisticMode; }
    bool isPessimistic() const noexcept { return mode_ == PessimisticMode; }

    // Statement logging, a process-wide nesting counter: YES adds one, NO removes one (never
    // below zero); adaptors log every statement while it is above zero.
    static void setVersatile(bool flag);
    static bool versatile();
    // Whether a channel may start a stopped database server when it connects (off at start).
    static void setStartingDatabaseAllowed(bool flag);
    static bool startingDatabaseAllowed();

    // Statements, built by the adaptor's expression class.
    Ref<OVSQLExpression> selectStatementForFetchSpecification(const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> selectStatementAForFetchSpecification(const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> selectStatementBForFetchSpecification(const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> selectStatementWithoutTXObjectJoinForFetchSpecification(const OVFetchSpecification& fetchSpecification,
        OVEntity& entity);
    // The SELECT of the entity's rows whose `keyName` is one of the keys, as a fetch specification
    // with "keyName IN keys" builds it. Kept per entity and number of keys while the model stands:
    // the next call with as many keys only binds them anew (a save checks the rows of its changed
    // objects at every save). Built in full for an adaptor that writes values into the text, and
    // while the caller still holds the kept one.
    Ref<OVSQLExpression> selectStatementForKeys(OVEntity& entity, const String& keyName, Ref<Array> keys);
    Ref<OVSQLExpression> selectStatementForAttributes(const OVAttributeList& attributes, bool lock,
        const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> minStatementForKey(const String& key, const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> maxStatementForKey(const String& key, const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> countStatementWithFetchSpecification(const OVFetchSpecification& fetchSpecification, OVEntity& entity);
    Ref<OVSQLExpression> updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity);
    Ref<Array> deleteStatementsWithQualifier(OVQualifier* qualifier, OVEntity* entity);
    Ref<OVSQLExpression> deleteStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity);
    Ref<OVSQLExpression> insertStatementForRow(const Dictionary* row, OVEntity* entity);
    // The same for a row given as its entries in order (no key twice): a save writing many rows of
    // one shape makes no dictionary per row.
    Ref<OVSQLExpression> insertStatementForEntries(std::span<const Dictionary::Entry> row, OVEntity* entity);
    // Adds such a row to an INSERT this channel built for an earlier row of the same shape, as one
    // more row of values it runs with (OVSQLExpression::startBoundRow); NO, adding nothing, where
    // the statement is another or the adaptor writes values into its texts.
    bool addInsertRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, OVEntity* entity);
    // The same for the row of an UPDATE whose condition is "keyName = key": an UPDATE this
    // channel built for an earlier row of the same shape takes it without an expression of its own.
    bool addUpdateRowTo(OVSQLExpression& statement, std::span<const Dictionary::Entry> row, const String& keyName, Object* key, OVEntity* entity);
    // Reserves `count` consecutive primary keys of the entity's root table, so that no other
    // connection of any process draws them: the first key, or nil when the adaptor reserves none
    // (its key select is asked instead) or the reservation failed (logged). Runs inside the open
    // transaction, which must be a writing one, else in a transaction of its own, committed.
    virtual Ref<Number> reservePrimaryKeys(const OVEntity& entity, int64_t count);
    // The statement whose single row holds the entity's next primary key; nil when the adaptor
    // has none.
    Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity);
    Ref<OVSQLExpression> fixStatementForPrimaryKeyCounter(const OVEntity& entity);
    // The key of a row the channel inserts itself, within its open transaction: a reserved key, else
    // the key select's answer (1 when it has none); nil where the adaptor draws keys on insertion.
    Ref<Object> primaryKeyForNewRow(const OVEntity& entity);

    // Rows. A row written is a dictionary attribute name → value, a row read an array of values
    // in select-list order. Each answers the very row it was given when no value changed.
    Ref<Dictionary> convertRowToExternal(const Dictionary& row, const OVEntity& entity, OVObject* object);
    Ref<Array> convertRowToInternal(const Array& row, const OVAttributeList& attributes);
    // The stored form of a value; the base replaces "'" in texts of "NSString" attributes by "#39;".
    virtual Ref<Object> writeValue(Object* value, OVAttribute& attribute);
    // The value of a stored form; the base answers it unchanged.
    virtual Ref<Object> readValue(Object* value, OVAttribute& attribute, bool convertHandle);

    // Executes and finalizes each expression in order; the first failure raises
    // InternalInconsistencyException with the adaptor's message.
    void executeExpressions(const Array& expressions);
    // Runs the SELECT and answers its rows as row dictionaries: attribute name of the select
    // list's last entity → value read by readValue, the null value where there is none. nil, with
    // the message, when the SELECT fails.
    Ref<Array> fetchRowDictionariesWithSQLExpression(OVSQLExpression& select, Ref<String>* errorMessage);

    // Transactions. commit and rollback notify.
    bool commit() { return commitAndNotify(true); }
    bool rollback() { return rollbackAndNotify(true); }
    // The base sends "commit;" through executeDirectSQL. NO (the message to the error manager's
    // input, the transaction flag kept) when that fails; nothing is posted then.
    virtual bool commitAndNotify(bool notify);
    virtual bool rollbackAndNotify(bool notify);

    // The adaptor interface. Unless said otherwise the base answers nil, NO, 0 or nothing; where
    // the adaptor must answer, the base logs "<class>: <operation> should be overwritten in
    // subclasses!".
    // The adaptor's status code of its connection; -1 in the base.
    virtual int32_t status();
    // Creates the tables of the object store's model that are missing.
    virtual bool secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext);
    // YES: on connecting as "ROOT" with create-schema the editing context makes sure the user exists.
    virtual bool shouldHaveROOTUser();
    // YES: primary keys are counted by the program, starting from `selectStatementForPrimaryKey`.
    virtual bool needsManualPrimkeyGeneration();
    // YES: the program checks log-on passwords against stored digests (`acceptsLogOnPassword`).
    virtual bool needsManualUserAuthentication();
    // Rows of the last executed statement, known before they are read.
    virtual int32_t rowCount();
    virtual Ref<Object> transactionVersion();
    // The adaptor's OVSQLExpression subclass; nil (logged) in the base.
    virtual const Class* expressionClass();
    // Switches the mode and stores it; the base raises InternalInconsistencyException.
    virtual bool setTransactionMode(int32_t mode);
    // Whether a fetched value stands for a large object still to be read.
    virtual bool isBlobHandle(Object* value);
    // Abandons the result of the executed SELECT.
    virtual void cancelFetch();
    // The digest stored for a user; the base answers the password itself.
    virtual Ref<String> digestedPassword(const String* password, const String* user);
    // The user name under which the connection works.
    virtual Ref<String> currentUser();
    virtual bool startDatabase();
    virtual bool startDatabaseAndWait();
    virtual bool stopDatabase();
    virtual bool removeDatabaseFile();
    virtual bool deleteDatabase();
    virtual bool removeIndexesForModel(OVModel& model);
    // Adapts the model to the adaptor, right after the channel is made.
    virtual void customizeModel(OVModel& model);
    // A log-on fails without the user table.
    virtual bool userTableExists();
    virtual void createUser(const String& user);
    // Removes the user from the database's users; NO (the reason to the error manager's input)
    // when the adaptor cannot or the database refuses.
    virtual bool removeUser(const String& user);
    virtual void setPassword(const String& password, const String& user, OVEditingContext& editingContext);
    // Whether the database keeps the user among its users; YES in the base, where the database
    // itself decides who logs on.
    virtual bool knowsUser(const String& user);
    // The stored digest of the user's password; nil when none is stored.
    virtual Ref<String> digestedPasswordForUser(const String& user);
    virtual bool secureExistenceOfTablesForModel(OVModel& model, bool create);
    // Runs the expression's statement, opening a transaction when none is open; a SELECT is left
    // ready for fetchRowsWithSQLExpression. NO with a message on failure.
    virtual bool executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage);
    virtual bool executeDirectSQL(const String& sql, Ref<String>* errorMessage);
    // The kind of the latest failure of a statement, a commit or a rollback; kept until the next
    // failure.
    OVDatabaseFailureKind lastFailureKind() const noexcept { return lastFailureKind_; }
    // After executeSQLExpression of the same SELECT: every row, each an array of values in
    // select-list order; nil when there are none.
    virtual Ref<Array> fetchRowsWithSQLExpression(OVSQLExpression& expression);
    // Releases the statement of the last execution.
    virtual void finalizeFetch();
    // After executeSQLExpression of the same SELECT: every row into the row dictionaries, each
    // value as readValue answers it. The base reads the rows of fetchRowsWithSQLExpression; an
    // adaptor may read its columns straight into their values.
    virtual void readRowDictionaries(OVSQLExpression& select, OVRowDictionaries& dictionaries);
    // After executeSQLExpression of the same SELECT: every row into `rows`, the values of the
    // record's columns as readValue answers them (converting handles), the other columns as read;
    // with `rows.batches`, handed over a batch at a time until the batches want no more.
    // NO, reading nothing, when the adaptor does not read rows this way: the caller then reads
    // fetchRowsWithSQLExpression.
    virtual bool fetchDecodedRows(const OVSelectListRecord& record, OVDecodedRows& rows);

    // The log-on check of the channel's user and password where the program authenticates
    // (`needsManualUserAuthentication`): a user the database does not know (`knowsUser`) is
    // refused whatever the password; with a stored digest the password's digest must equal it; a
    // known user without one gets in only with an empty password. A refusal goes to the error
    // manager's input ("Incorrect password for user %@. Access denied!", the same text for an
    // unknown user, so that a log-on does not tell which users exist). YES where the database
    // authenticates by itself.
    bool acceptsLogOnPassword();
    // The rule of that check for any user (the name in any letter case) and password, without a
    // message: NO for a user the database does not know.
    bool storedPasswordMatches(const String& user, const String* password);

    // Schema updates (OVDatabaseChannelSchema.cpp). Runs the statements the expression class
    // finds for the model after the user confirmed them: they are written to `statementsPath`
    // and the confirmation step is asked, unless the user default "SuppressSQLAffirmation" is
    // "YES". Constraint statements follow the same way, but refusing them still answers YES. NO
    // when the user refuses the schema statements or anything fails (the reason to the error
    // manager's input).
    bool updateSchemaForModel(OVModel& model, bool allowDestruction);
    // YES when the schema lacks tables or columns of the model (a database of an older version):
    // the statements of an update are worked out and nothing runs. NO when they cannot be.
    bool schemaIsOutdatedForModel(OVModel& model);
    // "Statements-<n>.txt" in the home folder with the smallest n from 1 whose file does not exist.
    static Ref<String> statementsPath();
    // Asks the user whether the statements in the file may run: a panel with the title, the
    // question and the buttons "No" (default) and "Yes". Without an installed step nobody can be
    // asked, and the answer is NO (logged); the window layer installs its panel.
    using SchemaConfirmation = std::function<bool(const String& title, const String& question, const String& statementsFile)>;
    static void setSchemaConfirmation(SchemaConfirmation confirmation);
    // Writes the statements to `statementsPath` and asks the installed confirmation step with the
    // title and question, unless confirmation is suppressed; NO when refused or the file cannot be
    // written. Also for changes that bring tables through other steps (an application's import).
    bool confirmStatements(const Array& statements, const String& title, const String& question);

protected:
    void storeTransactionMode(int32_t mode) { mode_ = mode; }
    // The adaptor notes the kind of each failure it reports.
    void noteFailureKind(OVDatabaseFailureKind kind) { lastFailureKind_ = kind; }
    // The tables of the model in the schema, created where missing: in pessimistic mode, after
    // `enterSchema`, the schema statements (without destruction, with meta privileges) and the
    // constraint statements of the adaptor's expression class run without asking and are
    // committed; then statement logging goes down one step and the error manager's buffer is
    // cleared. NO (logged, rolled back) when the schema cannot be read or anything fails.
    bool secureTablesOfModel(const OVModel& model, const String& schema, FunctionRef<void()> enterSchema);
    // Confirms ("Attention", "Do you want to execute these statements?") and runs one group of
    // statements in pessimistic mode, in one transaction (an open one is rolled back first), then
    // commits; NO when the user refused. Raises when a statement or the commit fails, a failing
    // statement rolling the group back. `beforeCommit` runs after the statements inside their
    // transaction (it may commit the transaction itself); when it raises, everything is rolled back.
    bool runConfirmedStatements(const Array& statements);
    bool runConfirmedStatements(const Array& statements, FunctionRef<void()> beforeCommit);
    // "<class>: <operation> should be overwritten in subclasses!"
    void logNotOverwritten(const char* operation) const;
    // A new expression of the adaptor's class for the entity; raises without an expression class.
    Ref<OVSQLExpression> newExpression(OVEntity* entity);
    // The notifications of a successful commit or rollback.
    void postTransactionDidCommit();
    void postTransactionDidRollback();

private:
    const Class* expressionClassOrRaise();
    // A new expression of the adaptor's class for the entity, prepared by the function.
    Ref<OVSQLExpression> preparedExpression(OVEntity& entity, FunctionRef<void(OVSQLExpression&)> prepare);

    Ref<String> database_;
    Ref<String> port_;
    Ref<String> host_;
    Ref<String> username_;
    Ref<String> password_;
    bool hasTransaction_ = false;
    int32_t mode_ = ReadOnlyMode;
    OVDatabaseFailureKind lastFailureKind_ = OVDatabaseFailureKind::Statement;
    // The INSERT and UPDATE texts of the rows this channel writes, made at the first write.
    std::unique_ptr<OVWriteStatementCache> writeStatements_;
    struct KeptKeySelects;
    std::unique_ptr<KeptKeySelects> keySelects_;
};
