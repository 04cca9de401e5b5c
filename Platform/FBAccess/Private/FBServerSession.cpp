#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/FBBlobHandle.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/FBPasswordDigest.h"
#include "Platform/FBAccess/Private/FBCatalogAnswers.h"
#include "Platform/FBAccess/Private/FBServerValues.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace fbaccess {

void ResultDeleter::operator()(pg_result* result) const { PQclear(result); }
void ConnectionDeleter::operator()(pg_conn* connection) const { PQfinish(connection); }

// The rows of a query, fetched in batches.
struct ServerSession::OpenResult {
    Result result;
    int next = 0;
};

} // namespace fbaccess

// A batch of rows of an open result, as `fetch` answers it.
class FBRawRows : public Object {
    OBJECT_CLASS(FBRawRows)
public:
    FBRawRows() = default;
    std::shared_ptr<fbaccess::ServerSession::OpenResult> result;
    int begin = 0;
    int end = 0;
};
DEFINE_CLASS(FBRawRows, Object);

namespace fbaccess {
namespace {

const char* const SystemUser = "_SYSTEM";

// Created once per database by the first session; the lock keeps two first sessions apart.
const char* const BookkeepingStatements = R"(BEGIN;
SELECT pg_advisory_xact_lock(4711028);
CREATE SCHEMA IF NOT EXISTS "_FBACCESS";
CREATE TABLE IF NOT EXISTS "_FBACCESS"."USERS" ("USER_NAME" text PRIMARY KEY, "PASSWD" text NOT NULL DEFAULT '',
    "DEFAULT_SCHEMA" text);
INSERT INTO "_FBACCESS"."USERS" ("USER_NAME") VALUES ('_SYSTEM') ON CONFLICT DO NOTHING;
CREATE SEQUENCE IF NOT EXISTS "_FBACCESS"."TVERSION";
DO $$ BEGIN CREATE DOMAIN "_FBACCESS"."CLOB" AS text; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN CREATE DOMAIN "_FBACCESS"."BLOB" AS bytea; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
CREATE SCHEMA IF NOT EXISTS "META";
CREATE OR REPLACE VIEW "META"."USERS" AS SELECT "USER_NAME" FROM "_FBACCESS"."USERS";
CREATE SCHEMA IF NOT EXISTS "INFORMATION_SCHEMA";
CREATE OR REPLACE VIEW "INFORMATION_SCHEMA"."USERS" AS SELECT "USER_NAME" FROM "_FBACCESS"."USERS";
CREATE OR REPLACE VIEW "INFORMATION_SCHEMA"."SCHEMATA" AS SELECT nspname::text AS "SCHEMA_NAME" FROM pg_namespace;
COMMIT;)";

bool startsWith(const std::vector<std::string>& words, std::initializer_list<const char*> prefix)
{
    if (words.size() < prefix.size())
        return false;
    size_t index = 0;
    for (const char* word : prefix)
        if (words[index++] != word)
            return false;
    return true;
}

// The literals of a statement, without quotes, in order.
std::vector<std::string> literalsOf(const std::vector<fbstatement::Token>& tokens)
{
    std::vector<std::string> literals;
    for (const auto& token : tokens)
        if (token.kind == fbstatement::Token::Kind::Literal)
            literals.push_back(fbstatement::unquoted(token));
    return literals;
}

// The text after the first n words, as the statement wrote it.
std::string afterWords(const std::vector<fbstatement::Token>& tokens, size_t count)
{
    std::string rest;
    size_t seen = 0;
    for (const auto& token : tokens) {
        if (seen >= count) {
            rest += token.text;
            continue;
        }
        if (token.kind == fbstatement::Token::Kind::Word || token.kind == fbstatement::Token::Kind::QuotedName)
            ++seen;
    }
    return rest;
}

// The schemas of the views the library keeps; they exist before anybody creates them.
bool isLibrarySchema(const std::string& name) { return name == "META" || name == "INFORMATION_SCHEMA"; }

// A table name of an EXTRACT TABLE as the server resolves it: one quoted name holding a "."
// names schema and table.
std::string serverTableName(const std::string& name)
{
    auto tokens = fbstatement::tokenize(name);
    if (tokens.size() == 1 && tokens[0].kind == fbstatement::Token::Kind::QuotedName) {
        std::string inner = fbstatement::unquoted(tokens[0]);
        size_t dot = inner.find('.');
        if (dot != std::string::npos)
            return fbstatement::quotedName(inner.substr(0, dot)) + "." + fbstatement::quotedName(inner.substr(dot + 1));
    }
    return fbstatement::rewrite(name, [](std::string_view) { return std::string(); });
}

// "UPDATE <tables> SET PRIVILEGES|USER|GROUP ...": the dialect's row privileges.
bool isRowPrivilegeUpdate(const std::vector<std::string>& words)
{
    for (size_t index = 1; index + 1 < words.size(); ++index)
        if (words[index] == "SET")
            return words[index + 1] == "PRIVILEGES" || words[index + 1] == "USER" || words[index + 1] == "GROUP";
    return false;
}

bool isValidUserName(const std::string& name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (unsigned char character : name)
        if (!(std::isalnum(character) || character == '_'))
            return false;
    return true;
}

Ref<FBMetaData> emptyRecord() { return make<FBMetaData>(); }

bool isWriting(const std::vector<std::string>& words)
{
    static const char* const writingWords[] = {"INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "GRANT", "REVOKE", "COMMENT"};
    if (words.empty())
        return false;
    for (const char* word : writingWords)
        if (words[0] == word)
            return true;
    return false;
}

} // namespace

Connection openConnection(const ServerAddress& address, std::string* error)
{
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : address.parameters) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("options");
    values.push_back("-c TimeZone=UTC -c DateStyle=ISO -c extra_float_digits=3 -c standard_conforming_strings=on");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Connection connection(PQconnectdbParams(keys.data(), values.data(), 0));
    if (connection && PQstatus(connection.get()) == CONNECTION_OK) {
        // Notices ("already exists, skipping") are no errors and go nowhere.
        PQsetNoticeProcessor(connection.get(), [](void*, const char*) {}, nullptr);
        return connection;
    }
    *error = connection ? PQerrorMessage(connection.get()) : "out of memory";
    while (!error->empty() && error->back() == '\n')
        error->pop_back();
    return nullptr;
}

Result run(pg_conn* connection, const std::string& sql, std::string* error)
{
    Result result(PQexec(connection, sql.c_str()));
    ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        error->clear();
        return result;
    }
    *error = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection);
    while (!error->empty() && error->back() == '\n')
        error->pop_back();
    if (error->empty())
        *error = "the server gave no answer";
    return result;
}

bool stopDatabase(const ServerAddress& address, const std::string& database, std::string* error)
{
    ServerAddress maintenance = address;
    std::erase_if(maintenance.parameters, [](const auto& parameter) { return parameter.first == "dbname"; });
    maintenance.parameters.emplace_back("dbname", "postgres");
    Connection connection = openConnection(maintenance, error);
    if (!connection)
        return false;
    std::string name = fbstatement::quotedLiteral(database);
    run(connection.get(), "ALTER DATABASE " + fbstatement::quotedName(database) + " ALLOW_CONNECTIONS false; "
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = " + name,
        error);
    return error->empty();
}

ServerSession::ServerSession(Connection connection, ServerAddress address)
    : connection_(std::move(connection)), address_(std::move(address))
{
}

ServerSession::~ServerSession() = default;

void ServerSession::setLastError(Ref<FBErrorMetaData> error) { lastError_ = std::move(error); }

bool ServerSession::connected() const { return connection_ && PQstatus(connection_.get()) == CONNECTION_OK; }

bool ServerSession::reconnect()
{
    std::string error;
    Connection connection = openConnection(address_, &error);
    if (!connection) {
        lastError_ = FBErrorMetaData::withMessage(*String::withUTF8(error));
        return false;
    }
    connection_ = std::move(connection);
    inTransaction_ = false;
    wrote_ = false;
    openResults_.clear();
    largeObjects_.clear();
    if (user_.empty())
        return true;
    std::string schema = schema_;
    auto record = createSession(sessionName_, user_, sessionPassword_);
    schema_ = schema;
    return !record->errorsFound();
}

void ServerSession::close()
{
    connection_.reset();
    inTransaction_ = false;
    openResults_.clear();
    largeObjects_.clear();
}

Ref<FBMetaData> ServerSession::failure(const std::string& message)
{
    lastError_ = FBErrorMetaData::withMessage(*String::withUTF8(message));
    return FBMetaData::withError(lastError_);
}

Ref<FBMetaData> ServerSession::serverFailure(pg_result* result, const std::string& error)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = primary ? primary : error;
    auto record = make<FBErrorMetaData>();
    if (state && (std::string_view(state) == "40001" || std::string_view(state) == "40P01")) {
        // The texts on which the editing contexts run the statement again.
        record->addErrorMessage(*String::withUTF8("Exception 379: Transaction conflict with a concurrent transaction: " + text));
        record->addErrorMessage(*String::withUTF8("Exception 380: The transaction has been rolled back."));
    } else {
        record->addErrorMessage(*String::withUTF8(std::string("Server error ") + (state ? state : "") + ": " + text));
    }
    lastError_ = record;
    return FBMetaData::withError(record);
}

bool ServerSession::prepareBookkeeping(std::string* error)
{
    Result known = run(connection_.get(), "SELECT to_regclass('\"_FBACCESS\".\"USERS\"') IS NOT NULL", error);
    if (!error->empty())
        return false;
    if (PQntuples(known.get()) == 1 && std::string_view(PQgetvalue(known.get(), 0, 0)) == "t")
        return true;
    run(connection_.get(), BookkeepingStatements, error);
    if (error->empty())
        return true;
    std::string ignored;
    run(connection_.get(), "ROLLBACK", &ignored);
    return false;
}

bool ServerSession::lookUpUser(const std::string& user, std::string* digest, std::string* schema, std::string* error)
{
    const char* values[] = {user.c_str()};
    Result result(PQexecParams(connection_.get(),
        "SELECT \"PASSWD\", \"DEFAULT_SCHEMA\" FROM \"_FBACCESS\".\"USERS\" WHERE \"USER_NAME\" = $1", 1, nullptr, values,
        nullptr, nullptr, 0));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        *error = result ? PQresultErrorMessage(result.get()) : "the server gave no answer";
        return false;
    }
    error->clear();
    if (PQntuples(result.get()) == 0)
        return false;
    *digest = PQgetvalue(result.get(), 0, 0);
    *schema = PQgetisnull(result.get(), 0, 1) ? user : PQgetvalue(result.get(), 0, 1);
    return true;
}

Ref<FBMetaData> ServerSession::createSession(const std::string& sessionName, const std::string& user, const std::string& password)
{
    if (!connected())
        return failure("Not connected to the server");
    std::string error;
    if (!prepareBookkeeping(&error))
        return failure("The server's user tables cannot be set up: " + error);
    std::string digest;
    std::string schema;
    if (!lookUpUser(user, &digest, &schema, &error))
        return failure(error.empty() ? "No such user: " + user : error);
    if (!digest.empty() && digest != password)
        return failure("Incorrect password for user " + user);
    run(connection_.get(), "SELECT set_config('application_name', " + fbstatement::quotedLiteral(sessionName) + ", false)", &error);
    sessionName_ = sessionName;
    user_ = user;
    schema_ = schema;
    sessionPassword_ = password;
    return emptyRecord();
}

std::string ServerSession::searchPathStatement() const
{
    return "SET LOCAL search_path TO " + fbstatement::quotedName(schema_);
}

bool ServerSession::beginIfNeeded(std::string* error)
{
    error->clear();
    if (inTransaction_)
        return true;
    std::string begin = "BEGIN ISOLATION LEVEL " + isolation_ + (readOnly_ ? " READ ONLY" : "") + "; " + searchPathStatement();
    run(connection_.get(), begin, error);
    if (!error->empty())
        return false;
    inTransaction_ = true;
    wrote_ = false;
    return true;
}

Ref<FBMetaData> ServerSession::execute(const std::string& text)
{
    if (!connected())
        return failure("Not connected to the server");
    Ref<FBMetaData> record = emptyRecord();
    // A text answer (EXTRACT) stays the text's answer when statements without one follow it.
    Ref<String> message;
    for (const std::string& statement : fbstatement::splitStatements(text)) {
        record = runStatement(statement);
        if (record->errorsFound())
            return record;
        if (record->message())
            message = record->message();
        else
            record->setMessage(message);
        if (autoCommit_ && inTransaction_) {
            auto committed = commit();
            if (committed->errorsFound())
                return committed;
        }
    }
    return record;
}

Ref<FBMetaData> ServerSession::runStatement(const std::string& statement)
{
    auto tokens = fbstatement::tokenize(statement);
    auto words = fbstatement::upperWords(tokens);
    auto literals = literalsOf(tokens);
    if (startsWith(words, {"COMMIT"}))
        return commit();
    if (startsWith(words, {"ROLLBACK"}))
        return rollback();
    if (startsWith(words, {"SET", "TRANSACTION"}))
        return setTransaction(words);
    if (startsWith(words, {"SET", "COMMIT"}) && words.size() == 3) {
        autoCommit_ = words[2] == "TRUE";
        return emptyRecord();
    }
    if (startsWith(words, {"SET", "SQL"}))
        return emptyRecord();
    if (startsWith(words, {"SET", "SESSION", "AUTHORIZATION"}) && !literals.empty())
        return setSessionAuthorization(literals[0], literals.size() > 1 ? &literals[1] : nullptr);
    if (startsWith(words, {"SET", "DEFAULT", "SCHEMA"}) && words.size() == 7 && words[4] == "FOR" && words[5] == "USER")
        return setDefaultSchema(words[3], words[6]);
    if (startsWith(words, {"CREATE", "USER"}) && words.size() == 3)
        return createUser(words[2]);
    if (startsWith(words, {"ALTER", "USER"}) && words.size() == 5 && words[3] == "SET" && words[4] == "PASSWD" && literals.size() == 1)
        return alterPassword(words[2], literals[0]);
    if (startsWith(words, {"CREATE", "SCHEMA", "AUTHORIZATION"}) && words.size() == 4)
        return runOnServer(std::string("CREATE SCHEMA ") + (isLibrarySchema(words[3]) ? "IF NOT EXISTS " : "") + fbstatement::quotedName(words[3]), true);
    if (words.size() == 2 && words[0] == "VALUES" && (words[1] == "CURRENT_USER" || words[1] == "CURRENT_SCHEMA"))
        return runOnServer("SELECT " + fbstatement::quotedLiteral(words[1] == "CURRENT_USER" ? user_ : schema_) + "::text", false);
    if (startsWith(words, {"SELECT", "UNIQUE", "FROM"}))
        return keyCounter(fbstatement::trimmed(afterWords(tokens, 3)), nullptr);
    if (startsWith(words, {"SET", "UNIQUE", "FOR"})) {
        std::string rest = afterWords(tokens, 3);
        size_t open = rest.rfind('(');
        size_t close = rest.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return failure("SET UNIQUE needs a table and its key column");
        std::string column = rest.substr(open + 1, close - open - 1);
        return keyCounter(fbstatement::trimmed(rest.substr(0, open)), &column);
    }
    if (startsWith(words, {"EXTRACT", "USAGE"}))
        return extractUsage();
    if (startsWith(words, {"EXTRACT", "SCHEMA"}) && words.size() == 3)
        return extractFromCatalog([&](std::string* error) { return fbaccess::extractSchema(connection_.get(), words[2], error); });
    if (startsWith(words, {"EXTRACT", "TABLE"})) {
        std::string table = serverTableName(fbstatement::trimmed(afterWords(tokens, 2)));
        return extractFromCatalog([&](std::string* error) { return fbaccess::extractTable(connection_.get(), table, error); });
    }
    if (startsWith(words, {"CREATE", "SCHEMA"}) && words.size() == 3 && isLibrarySchema(words[2]))
        return runOnServer("CREATE SCHEMA IF NOT EXISTS " + fbstatement::quotedName(words[2]), true);
    if (startsWith(words, {"ALTER", "TABLE"}) && words.size() >= 5 && words[words.size() - 3] == "SET" && words[words.size() - 2] == "INDEX")
        return emptyRecord();
    if (startsWith(words, {"ALTER", "TABLE"}))
        if (auto dropped = dropConstraint(tokens))
            return dropped;
    if (startsWith(words, {"ALTER", "COLUMN"}))
        return alterColumnType(tokens);
    if (startsWith(words, {"GRANT"}) || startsWith(words, {"REVOKE"}))
        return emptyRecord();
    if (startsWith(words, {"UPDATE"}) && isRowPrivilegeUpdate(words))
        return failure("Row privileges are not kept by this server");
    std::string sql = fbstatement::rewrite(statement, [this](std::string_view handle) { return handleLiteral(handle); });
    auto record = runOnServer(sql, isWriting(words));
    if (record->errorsFound() || !(startsWith(words, {"CREATE", "TABLE"}) || startsWith(words, {"ALTER", "TABLE"})))
        return record;
    return rememberDeclaredTypes(tokens, record);
}

Ref<FBMetaData> ServerSession::runOnServer(const std::string& sql, bool writes)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    Result result = run(connection_.get(), sql, &error);
    if (!error.empty())
        return serverFailure(result.get(), error);
    wrote_ = wrote_ || writes;
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return answerQuery(std::move(result));
    auto record = emptyRecord();
    record->setRowCount(std::atoll(PQcmdTuples(result.get())));
    return record;
}

Ref<FBMetaData> ServerSession::answerQuery(Result result)
{
    auto record = emptyRecord();
    record->setRowCount(PQntuples(result.get()));
    auto open = std::make_shared<OpenResult>();
    open->result = std::move(result);
    int64_t handle = nextHandle_++;
    openResults_[handle] = std::move(open);
    record->setFetchHandle(Number::numberWithLongLong(handle));
    return record;
}

Ref<Object> ServerSession::fetch(int32_t count, const Object* fetchHandle)
{
    auto* number = fetchHandle ? as<Number>(const_cast<Object*>(fetchHandle)) : nullptr;
    auto found = number ? openResults_.find(number->longLongValue()) : openResults_.end();
    if (found == openResults_.end() || count <= 0)
        return nullptr;
    OpenResult& open = *found->second;
    int total = PQntuples(open.result.get());
    if (open.next >= total)
        return nullptr;
    auto rows = make<FBRawRows>();
    rows->result = found->second;
    rows->begin = open.next;
    rows->end = static_cast<int>(std::min<int64_t>(total, static_cast<int64_t>(open.next) + count));
    open.next = rows->end;
    return rows;
}

Ref<Array> ServerSession::buildRowsFrom(const Object* rawRows)
{
    auto* rows = rawRows ? as<FBRawRows>(const_cast<Object*>(rawRows)) : nullptr;
    if (!rows)
        return Array::array();
    pg_result* result = rows->result->result.get();
    int columns = PQnfields(result);
    Array::Elements built;
    built.reserve(rows->end - rows->begin);
    for (int row = rows->begin; row < rows->end; ++row) {
        Array::Elements values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values.push_back(columnValue(result, row, column));
        built.push_back(Array::withElements(std::move(values)));
    }
    return Array::withElements(std::move(built));
}

void ServerSession::cancelFetch(const Object* fetchHandle)
{
    if (auto* number = fetchHandle ? as<Number>(const_cast<Object*>(fetchHandle)) : nullptr)
        openResults_.erase(number->longLongValue());
}

Ref<FBMetaData> ServerSession::commit() { return endTransaction(true); }
Ref<FBMetaData> ServerSession::rollback() { return endTransaction(false); }

Ref<FBMetaData> ServerSession::endTransaction(bool commit)
{
    if (!connected())
        return failure("Not connected to the server");
    openResults_.clear();
    largeObjects_.clear();
    if (!inTransaction_)
        return emptyRecord();
    inTransaction_ = false;
    bool wrote = wrote_;
    wrote_ = false;
    std::string error;
    if (commit && PQtransactionStatus(connection_.get()) == PQTRANS_INERROR) {
        run(connection_.get(), "ROLLBACK", &error);
        return failure("Exception 380: The transaction has been rolled back after an earlier error.");
    }
    Result result = run(connection_.get(), commit ? "COMMIT" : "ROLLBACK", &error);
    if (!error.empty()) {
        if (PQtransactionStatus(connection_.get()) != PQTRANS_IDLE) {
            std::string ignored;
            run(connection_.get(), "ROLLBACK", &ignored);
        }
        return serverFailure(result.get(), error);
    }
    if (commit && wrote)
        run(connection_.get(), "SELECT nextval('\"_FBACCESS\".\"TVERSION\"')", &error);
    return emptyRecord();
}

Ref<FBMetaData> ServerSession::setTransaction(const std::vector<std::string>& words)
{
    auto has = [&](std::initializer_list<const char*> sequence) {
        for (size_t index = 0; index + sequence.size() <= words.size(); ++index) {
            size_t matched = 0;
            for (const char* word : sequence)
                if (words[index + matched] == word)
                    ++matched;
                else
                    break;
            if (matched == sequence.size())
                return true;
        }
        return false;
    };
    if (has({"VERSIONED"})) {
        // Reading a version of the database as it was when the transaction began.
        isolation_ = "REPEATABLE READ";
        readOnly_ = true;
        return emptyRecord();
    }
    if (has({"SERIALIZABLE"}))
        isolation_ = "SERIALIZABLE";
    else if (has({"REPEATABLE", "READ"}))
        isolation_ = "REPEATABLE READ";
    else if (has({"READ", "COMMITTED"}) || has({"READ", "UNCOMMITTED"}))
        isolation_ = "READ COMMITTED";
    readOnly_ = has({"READ", "ONLY"});
    return emptyRecord();
}

Ref<FBMetaData> ServerSession::setSessionAuthorization(const std::string& user, const std::string* password)
{
    std::string digest;
    std::string schema;
    std::string error;
    if (!lookUpUser(user, &digest, &schema, &error))
        return failure(error.empty() ? "No such user: " + user : error);
    bool allowed = digest.empty() || (password ? FBPasswordDigest::digestPassword(*String::withUTF8(*password), *String::withUTF8(user))->utf8() == digest
                                               : user_ == SystemUser);
    if (!allowed)
        return failure(password ? "Incorrect password for user " + user : "Switching to user " + user + " needs its password");
    user_ = user;
    schema_ = schema;
    if (inTransaction_)
        run(connection_.get(), searchPathStatement(), &error);
    return emptyRecord();
}

Ref<FBMetaData> ServerSession::createUser(const std::string& user)
{
    if (user_ != SystemUser)
        return failure("Only " + std::string(SystemUser) + " may create users");
    if (!isValidUserName(user))
        return failure("Invalid user name: " + user);
    return runOnServer("INSERT INTO \"_FBACCESS\".\"USERS\" (\"USER_NAME\") VALUES (" + fbstatement::quotedLiteral(user) + ")", true);
}

Ref<FBMetaData> ServerSession::updateUser(const std::string& user, const char* column, const std::string& value, const char* what)
{
    if (user_ != SystemUser && user_ != user)
        return failure("Only " + std::string(SystemUser) + " may " + what + " of another user");
    auto record = runOnServer(std::string("UPDATE \"_FBACCESS\".\"USERS\" SET ") + fbstatement::quotedName(column) + " = "
            + fbstatement::quotedLiteral(value) + " WHERE \"USER_NAME\" = " + fbstatement::quotedLiteral(user),
        true);
    if (!record->errorsFound() && record->rowCount() == 0)
        return failure("No such user: " + user);
    return record;
}

Ref<FBMetaData> ServerSession::alterPassword(const std::string& user, const std::string& digest)
{
    return updateUser(user, "PASSWD", digest, "change the password");
}

Ref<FBMetaData> ServerSession::setDefaultSchema(const std::string& schema, const std::string& user)
{
    auto record = updateUser(user, "DEFAULT_SCHEMA", schema, "set the default schema");
    if (!record->errorsFound() && user == user_)
        schema_ = schema;
    return record;
}

Ref<FBMetaData> ServerSession::keyCounter(const std::string& table, const std::string* column)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    std::string tableName = fbstatement::rewrite(table, [](std::string_view) { return std::string(); });
    Result found = run(connection_.get(), "SELECT to_regclass(" + fbstatement::quotedLiteral(tableName) + ")::oid", &error);
    if (!error.empty())
        return serverFailure(found.get(), error);
    if (PQntuples(found.get()) != 1 || PQgetisnull(found.get(), 0, 0))
        return failure("No such table: " + table);
    std::string sequence = "\"_FBACCESS\".\"UNIQUE_" + std::string(PQgetvalue(found.get(), 0, 0)) + "\"";
    Result created = run(connection_.get(), "CREATE SEQUENCE IF NOT EXISTS " + sequence, &error);
    if (!error.empty())
        return serverFailure(created.get(), error);
    if (!column)
        return runOnServer("SELECT nextval(" + fbstatement::quotedLiteral(sequence) + ")", false);
    std::string columnName = fbstatement::rewrite(*column, [](std::string_view) { return std::string(); });
    return runOnServer("SELECT setval(" + fbstatement::quotedLiteral(sequence) + ", COALESCE((SELECT MAX(" + columnName + ") FROM "
            + tableName + "), 0) + 1, false)",
        true);
}

Ref<FBMetaData> ServerSession::extractFromCatalog(FunctionRef<Ref<String>(std::string*)> extract)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    auto answer = extract(&error);
    if (!answer)
        return failure(error);
    auto record = emptyRecord();
    record->setMessage(std::move(answer));
    return record;
}

Ref<FBMetaData> ServerSession::dropConstraint(const std::vector<fbstatement::Token>& tokens)
{
    // ALTER TABLE <table> DROP CONSTRAINT [<schema>.]<name> [CASCADE]: the server knows constraint
    // names only within their table, and a NOT NULL only as the column's.
    std::vector<size_t> solid;
    for (size_t index = 0; index < tokens.size(); ++index)
        if (tokens[index].kind != fbstatement::Token::Kind::Space)
            solid.push_back(index);
    auto wordAt = [&](size_t position) {
        const auto& token = tokens[solid[position]];
        return token.kind == fbstatement::Token::Kind::Word ? fbstatement::nameOf(token) : std::string();
    };
    size_t drop = 0;
    for (size_t position = 2; position + 2 < solid.size(); ++position)
        if (wordAt(position) == "DROP" && wordAt(position + 1) == "CONSTRAINT")
            drop = position;
    if (!drop)
        return nullptr;
    std::string table;
    for (size_t index = solid[2]; index < solid[drop]; ++index)
        table += tokens[index].text;
    size_t nameAt = drop + 2;
    if (nameAt + 2 < solid.size() && tokens[solid[nameAt + 1]].text == ".")
        nameAt += 2;
    std::string name = fbstatement::nameOf(tokens[solid[nameAt]]);
    bool cascade = nameAt + 1 < solid.size() && wordAt(nameAt + 1) == "CASCADE";
    std::string serverTable = fbstatement::rewrite(fbstatement::trimmed(table), [](std::string_view) { return std::string(); });
    if (name.rfind(NotNullCheckPrefix, 0) == 0)
        return runOnServer("ALTER TABLE " + serverTable + " ALTER COLUMN " + fbstatement::quotedName(name.substr(std::string_view(NotNullCheckPrefix).size()))
                + " DROP NOT NULL",
            true);
    return runOnServer("ALTER TABLE " + serverTable + " DROP CONSTRAINT " + fbstatement::quotedName(name) + (cascade ? " CASCADE" : ""), true);
}

Ref<FBMetaData> ServerSession::rememberDeclaredTypes(const std::vector<fbstatement::Token>& tokens, Ref<FBMetaData> record)
{
    // The server keeps one type for several of the dialect's (FLOAT and DOUBLE PRECISION, BYTE and
    // BIT): the declared one is noted on the column, so that EXTRACT TABLE answers it.
    std::string statement;
    for (const auto& token : tokens)
        statement += token.text;
    for (const auto& declared : fbstatement::declaredColumns(statement)) {
        auto noted = runOnServer("COMMENT ON COLUMN " + declared.table + "." + declared.column + " IS "
                + fbstatement::quotedLiteral("FrontBase type: " + declared.type),
            true);
        if (noted->errorsFound())
            return noted;
    }
    return record;
}

Ref<FBMetaData> ServerSession::alterColumnType(const std::vector<fbstatement::Token>& tokens)
{
    // ALTER COLUMN [<schema>.]<table>.<column> TO <type>
    std::string target;
    std::string type;
    size_t seen = 0;
    bool afterTo = false;
    for (const auto& token : tokens) {
        bool isName = token.kind == fbstatement::Token::Kind::Word || token.kind == fbstatement::Token::Kind::QuotedName;
        if (isName && seen < 2) {
            ++seen;
            continue;
        }
        if (!afterTo && token.kind == fbstatement::Token::Kind::Word && fbstatement::nameOf(token) == "TO") {
            afterTo = true;
            continue;
        }
        (afterTo ? type : target) += token.text;
    }
    target = fbstatement::trimmed(target);
    size_t dot = target.rfind('.');
    if (!afterTo || dot == std::string::npos)
        return failure("ALTER COLUMN needs a table, a column and a type");
    auto none = [](std::string_view) { return std::string(); };
    std::string table = fbstatement::rewrite(target.substr(0, dot), none);
    std::string column = fbstatement::rewrite(target.substr(dot + 1), none);
    std::string serverType = fbstatement::rewriteType(fbstatement::trimmed(type));
    auto record = runOnServer("ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE " + serverType + " USING " + column + "::" + serverType, true);
    return record->errorsFound() ? record : rememberDeclaredTypes(tokens, record);
}

Ref<FBMetaData> ServerSession::extractUsage()
{
    std::string error;
    Result result = run(connection_.get(),
        "SELECT application_name, usename, client_addr FROM pg_stat_activity WHERE datname = current_database() AND backend_type = 'client backend'",
        &error);
    if (!error.empty())
        return serverFailure(result.get(), error);
    auto sessions = MutableArray::array();
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        auto entry = MutableDictionary::dictionary();
        entry->setObjectForKey(String::withUTF8(PQgetvalue(result.get(), row, 0)).get(), "SESSION");
        entry->setObjectForKey(String::withUTF8(PQgetvalue(result.get(), row, 2)).get(), "HOST");
        sessions->addObject(entry.get());
    }
    auto record = emptyRecord();
    record->setMessage(OpenStepPropertyListWriter::text(*sessions));
    record->setRowCount(PQntuples(result.get()));
    return record;
}

Ref<FBMetaData> ServerSession::stopDatabase()
{
    if (!connected())
        return failure("Not connected to the server");
    std::string database = PQdb(connection_.get());
    rollback();
    close();
    std::string error;
    if (!fbaccess::stopDatabase(address_, database, &error))
        return failure(error);
    return emptyRecord();
}

Ref<FBBlobHandle> ServerSession::writeLargeObject(Ref<Object> value)
{
    std::string error;
    if (!connected()) {
        failure("Not connected to the server");
        return nullptr;
    }
    if (readOnly_) {
        failure("A read-only transaction cannot write large objects");
        return nullptr;
    }
    if (!beginIfNeeded(&error)) {
        failure(error);
        return nullptr;
    }
    wrote_ = true;
    std::string handle = "@" + std::to_string(nextHandle_++);
    largeObjects_[handle] = std::move(value);
    return make<FBBlobHandle>(String::withUTF8(handle));
}

Ref<Object> ServerSession::readLargeObject(const FBBlobHandle& handle) const
{
    if (!handle.handle())
        return nullptr;
    auto found = largeObjects_.find(handle.handle()->utf8());
    return found == largeObjects_.end() ? nullptr : found->second;
}

std::string ServerSession::handleLiteral(std::string_view handle) const
{
    auto found = largeObjects_.find(std::string(handle));
    if (found == largeObjects_.end())
        return std::string();
    if (auto* data = as<Data>(found->second.get()))
        return byteaLiteral(*data);
    return fbstatement::quotedLiteral(static_cast<String*>(found->second.get())->utf8());
}

int64_t ServerSession::transactionVersion()
{
    if (!connected())
        return -1;
    std::string error;
    Result result = run(connection_.get(), "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"_FBACCESS\".\"TVERSION\"", &error);
    if (!error.empty() || PQntuples(result.get()) != 1)
        return -1;
    return std::atoll(PQgetvalue(result.get(), 0, 0));
}

} // namespace fbaccess
