#pragma once

#include "OVFrontBaseBundle/Channel/OVFrontBaseChannelBase.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseCatalog.h"

#include <cstdint>

class FBDatabaseConnection;
class FBErrorMetaData;
class FBExecHandler;
class FBMetaData;

// The database channel of the FrontBase adaptor: one session on one database through the client
// library (FBAccess), below what its base does with rows, values and schemas. With a database name the channel also holds the exec handler of the host,
// through which it creates, starts, stops and deletes that database; with only a port it reaches
// the server directly and has none.
//
// Statements are sent as text. The server opens a transaction with the first statement after a
// SET TRANSACTION, COMMIT or ROLLBACK; a statement that fails rolls the open transaction back
// (with notification). Statement texts are logged only while `versatile` is on, and passwords in
// them never: they are masked in every log line.
class OVFrontBaseDatabaseChannel : public OVFrontBaseChannelBase, public OVFrontBaseCatalog {
    OBJECT_CLASS(OVFrontBaseDatabaseChannel)
public:
    OVFrontBaseDatabaseChannel();
    ~OVFrontBaseDatabaseChannel() override;

    // Opens the session; NO (the reasons in the error manager's buffer, "connect failed!" last)
    // when that fails. With create-schema and the user "ROOT" unknown to a fresh database, the
    // channel opens as the system user "_SYSTEM" instead, creates ROOT with its schema and
    // switches the session to it.
    bool initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode) override;
    bool initWithConnectionDictionary(const Dictionary& connectionDictionary, bool createSchema, int32_t mode, const String* execPassword);

    const Class* expressionClass() override;
    // Always 0.
    int32_t status() override { return 0; }
    bool shouldHaveROOTUser() override { return true; }
    bool userTableExists() override { return true; }

    bool connect();
    // The open connection, connected again when it was lost; nil when there is none.
    FBDatabaseConnection* databaseConnection();
    void setFBExecPassword(const String* password);

    bool setTransactionMode(int32_t mode) override;

    bool executeSQLExpression(OVSQLExpression& expression, Ref<String>* errorMessage) override;
    bool executeDirectSQL(const String& sql, Ref<String>* errorMessage) override;
    bool executeSQL(const String& sql) { return executeSQL(sql, nullptr, nullptr); }
    bool executeSQL(const String& sql, int32_t* rowCount, Ref<String>* errorMessage);
    // Runs one statement text; COMMIT and ROLLBACK (by the upper-cased first 20 characters) commit
    // and roll back instead.
    bool executeSQL(const String& sql, Ref<FBMetaData>* meta);
    // Runs a query and fetches its first rows (raw rows of the client library) at once.
    bool executeSQL(const String& sql, int32_t preFetch, Ref<Object>* rows, Ref<FBMetaData>* meta = nullptr);
    // The first row (values) or the first value of the first row of a query, pre-fetched, the rest
    // cancelled; nil when the query fails or answers no row.
    Ref<Array> firstRowOfQuery(const String& sql);
    Ref<Object> firstValueOfQuery(const String& sql);

    bool commitAndNotify(bool notify) override { return commitAndNotify(notify, nullptr); }
    bool rollbackAndNotify(bool notify) override { return rollbackAndNotify(notify, nullptr); }
    bool commitAndNotify(bool notify, Ref<FBMetaData>* meta);
    bool rollbackAndNotify(bool notify, Ref<FBMetaData>* meta);

    // The result record of the latest statement run through executeSQL(sql, rowCount, errorMessage)
    // (also when it failed); nil before the first. Fetches read from its fetch handle.
    const Ref<FBMetaData>& latestMetaData() const noexcept { return latestMetaData_; }
    int32_t rowCount() override;
    // The connection's part of the data path: batches of the latest result, large objects.
    Ref<Object> fetch(int32_t count) override;
    Ref<Array> buildRowsFrom(Object* rawRows) override;
    void cancelFetch() override;
    void finalizeFetch() override;
    Ref<Object> writeBLOB(const Data& data) override;
    Ref<Object> writeCLOB(const String& text) override;
    Ref<Object> readBLOB(Object& handle) override;
    Ref<Object> readCLOB(Object& handle) override;
    // The server's transaction version (64-bit); nil without connection, -1 when unreadable.
    Ref<Object> transactionVersion() override;

    bool startDatabase() override;
    bool startDatabaseAndWait() override;
    bool stopDatabase() override;
    bool removeDatabaseFile() override;
    bool deleteDatabase() override;

    // Writes the text to the process log while `versatile` is on (not texts beginning with
    // "EXTRACT"): "%@" becomes "#@", other "%" go, passwords are masked.
    void logString(const String& text);
    // How many sessions of the name the server lists; nil when the list cannot be read.
    Ref<Object> numberOfSessions(const String& sessionName);
    void receiveFBExecBroadcast(const String& message);

    // Users and session authorization (OVFrontBaseUsers.cpp).
    void customizeModel(OVModel& model) override;
    Ref<String> currentUser() override;
    Ref<String> currentSchema() override;
    void createUser(const String& user) override;
    // Drops the user as "_SYSTEM" and switches back to the channel's user.
    bool removeUser(const String& user) override;
    void setPassword(const String& password, const String& user, OVEditingContext& editingContext) override;
    // Switches the session's user, creating user and schema (as "_SYSTEM") when the server does
    // not know the user. Raises InternalInconsistencyException while a transaction is open and
    // when the final switch fails.
    void setSessionAuthorization(const String& user, const String* superPassword) override;
    Ref<String> digestedPassword(const String* password, const String* user) override;

    // The catalogue the schema statements read.
    Ref<String> extractionMessage(const String& statement) override;
    bool queryAnswersRows(const String& statement) override;

    // Class operations on the local host ("127.0.0.1"; OVFrontBaseHostChannel.cpp). Without its
    // exec handler the reason is output, the status is nil and nothing starts.
    static Ref<Object> statusForDatabaseNamed(const String& name);
    static void startDatabaseNamed(const String& name) { startDatabaseNamed(name, nullptr); }
    // Only an unknown database: created with the options and " -create", then started once more
    // with the options without "-create".
    static void startDatabaseNamed(const String& name, const String* options);

    // The statement with the passwords of session switches and password changes masked.
    static Ref<String> textWithoutPasswords(const String& statement);

private:
    bool openAsSystemUserOfFreshDatabase(const Dictionary& connectionDictionary, bool createSchema, int32_t mode);
    bool openSession(const Dictionary& connectionDictionary, bool createSchema, int32_t mode, const String* execPassword);
    // Asks the exec handler up to `attempts` times, a second apart, until the status is `wanted`.
    bool waitForStatus(int32_t wanted, int attempts);
    void forgetConnection();
    // Sends COMMIT or ROLLBACK; nil without connection.
    Ref<FBMetaData> endTransaction(bool commit, Ref<FBMetaData>* meta);
    // The error texts of the connection's last failure; the empty text when there are none.
    Ref<String> connectionErrorMessages();
    // Keeps the error record of a failure, whose texts the caller is told, and its kind.
    void noteError(FBErrorMetaData* error);

    Ref<String> databasePassword_;
    Ref<String> sessionName_;
    Ref<FBExecHandler> exec_;
    Ref<String> execPassword_;
    Ref<FBDatabaseConnection> connection_;
    Ref<FBErrorMetaData> errorMetaData_;
    Ref<FBMetaData> latestMetaData_;
};

// The server's transaction version read over the connection's message socket: "U" answered with
// "tversion=<n>"; -1 when the socket is down, the write fails (the connection is closed then) or
// the reply holds no version.
int64_t transactionVersionOfConnection(FBDatabaseConnection& connection);
