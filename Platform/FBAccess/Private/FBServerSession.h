#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Array;
class Data;
class FBBlobHandle;
class FBMetaData;
class Object;
class String;
struct pg_conn;
struct pg_result;

namespace fbaccess {

// How a server is reached: libpq's key words and values (host, port, dbname, password); what is
// not given comes from libpq's environment (PGPORT, PGUSER).
struct ServerAddress {
    std::vector<std::pair<std::string, std::string>> parameters;
};

// An open libpq connection; nil-safe wrappers answer text results and errors.
struct ResultDeleter {
    void operator()(pg_result* result) const;
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(pg_conn* connection) const;
};
using Connection = std::unique_ptr<pg_conn, ConnectionDeleter>;

// Opens a connection in UTC with ISO dates; nullptr with the reason when it fails.
Connection openConnection(const ServerAddress& address, std::string* error);
// Runs the library's own statements, several separated by ";" allowed; the error text (empty on
// success) of the result.
Result run(pg_conn* connection, const std::string& sql, std::string* error);
// Runs exactly one statement: the server refuses a text holding more. Every statement made from a
// caller's text goes this way.
Result runSingle(pg_conn* connection, const std::string& sql, std::string* error);

// Stops the database: no new sessions, and every open one (on any server connection) ended.
bool stopDatabase(const ServerAddress& address, const std::string& database, std::string* error);

// The user who administers a database.
inline constexpr const char* SystemUser = "_SYSTEM";

// A name of a user or group: 1 to 128 ASCII letters, digits and "_".
bool isValidUserName(const std::string& name);

// An empty record: the statement succeeded and answered nothing.
Ref<FBMetaData> succeededRecord();

// The session of a FrontBase user on one database: the dialect's session statements (users,
// session authorization, transaction modes, key counters) answered here, everything else
// rewritten and run by the server.
class ServerSession {
public:
    ServerSession(Connection connection, ServerAddress address);
    ~ServerSession();

    bool connected() const;
    bool reconnect();
    void close();

    Ref<FBMetaData> createSession(const std::string& sessionName, const std::string& user, const std::string& password);
    // Runs the one statement of the text (a ";" may end it); a text holding a second statement
    // fails and nothing of it runs.
    Ref<FBMetaData> execute(const std::string& text);
    Ref<FBMetaData> commit();
    Ref<FBMetaData> rollback();
    Ref<FBMetaData> stopDatabase();

    Ref<Object> fetch(int32_t count, const Object* fetchHandle);
    Ref<Array> buildRowsFrom(const Object* rawRows);
    void cancelFetch(const Object* fetchHandle);

    Ref<FBBlobHandle> writeLargeObject(Ref<Object> value);
    Ref<Object> readLargeObject(const FBBlobHandle& handle) const;

    // -1 when it cannot be read.
    int64_t transactionVersion();

    FBErrorMetaData* lastError() const { return lastError_.get(); }
    void setLastError(Ref<FBErrorMetaData> error);

    struct OpenResult;

private:
    Ref<FBMetaData> failure(const std::string& message);
    Ref<FBMetaData> serverFailure(pg_result* result, const std::string& error);
    Ref<FBMetaData> runStatement(const std::string& statement);
    // The dialect's user and schema statements (FBSessionUsers.cpp, FBSessionSchema.cpp); nil for
    // any other statement.
    Ref<FBMetaData> runUserStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words);
    Ref<FBMetaData> runSchemaStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words);
    Ref<FBMetaData> runOnServer(const std::string& sql, bool writes);
    // The library's catalogue (users with their digests, groups, members, privileges) is reached
    // through the dialect's statements; raw statements reach it only in a session of ROOT or of
    // the system user.
    static bool mentionsCatalogue(const std::string& statement);
    bool mayReachCatalogue() const;
    Ref<FBMetaData> answerQuery(Result result);
    bool beginIfNeeded(std::string* error);
    Ref<FBMetaData> endTransaction(bool commit);
    Ref<FBMetaData> setTransaction(const std::vector<std::string>& words);
    Ref<FBMetaData> setSessionAuthorization(const std::string& user, const std::string* password);
    Ref<FBMetaData> createUser(const std::string& user);
    Ref<FBMetaData> dropUser(const std::string& user);
    // The failure of a session that may not change what of another user.
    Ref<FBMetaData> otherUserRefused(const char* what);
    // Sets a column of the user's row (NULL for a nil value); the callers check the rights.
    Ref<FBMetaData> updateUser(const std::string& user, const char* column, const std::string* value);
    Ref<FBMetaData> alterPassword(const std::string& user, const std::string& digest);
    Ref<FBMetaData> setDefaultSchema(const std::string& schema, const std::string& user);
    Ref<FBMetaData> setDefaultGroup(const std::vector<fbstatement::Token>& tokens, const std::string& user, const std::string& group);
    // Groups, their members and the default row privileges (FBSessionGroups.cpp); nil for any
    // other statement.
    Ref<FBMetaData> runGroupStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words);
    Ref<FBMetaData> setDefaultPrivileges(const std::vector<fbstatement::Token>& tokens);
    // Whether the session was opened by, or works as, the system user.
    bool administers() const;
    Ref<FBMetaData> keyCounter(const std::string& table, const std::string* column);
    Ref<FBMetaData> extractUsage();
    Ref<FBMetaData> extractFromCatalog(FunctionRef<Ref<String>(std::string*)> extract);
    Ref<FBMetaData> dropConstraint(const fbstatement::DroppedConstraint& dropped);
    Ref<FBMetaData> alterColumnType(const fbstatement::AlteredColumn& altered, const std::vector<fbstatement::Token>& tokens);
    // Notes the dialect's types of the columns the statement defined; the record, or the failure.
    Ref<FBMetaData> rememberDeclaredTypes(const std::vector<fbstatement::Token>& tokens, Ref<FBMetaData> record);
    bool prepareBookkeeping(std::string* error);
    // The user's stored digest and default schema; false when the server does not know the user.
    bool lookUpUser(const std::string& user, std::string* digest, std::string* schema, std::string* error);
    std::string handleLiteral(std::string_view handle) const;
    std::string searchPathStatement() const;

    Connection connection_;
    ServerAddress address_;
    Ref<FBErrorMetaData> lastError_;
    // The session: the user and digest it was opened with (for reconnecting), the user it works
    // as now and that user's schema.
    std::string sessionName_;
    std::string sessionUser_;
    std::string user_;
    std::string schema_;
    std::string sessionPassword_;
    // The next transaction's mode, and the open one.
    std::string isolation_ = "READ COMMITTED";
    bool readOnly_ = false;
    bool autoCommit_ = false;
    bool inTransaction_ = false;
    bool wrote_ = false;
    int64_t nextHandle_ = 1;
    std::map<int64_t, std::shared_ptr<OpenResult>> openResults_;
    std::map<std::string, Ref<Object>> largeObjects_;
};

} // namespace fbaccess
