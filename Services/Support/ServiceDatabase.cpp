/*
 * Wraps one SQLite connection in objects that turn SQLite's error codes into exceptions and tidy
 * up when they go out of scope. A Statement borrows its prepared statement from a map keyed by SQL
 * text, marks it busy and hands it back reset when destroyed; a Transaction runs its BEGIN and
 * COMMIT through such Statements. Both refer to the database, so they must be gone before it is. A
 * query binds its parameters, steps until false and reads columns while a row is there.
 */
#include "Services/Support/ServiceDatabase.h"

#include "Platform/Core/Runtime/Exception.h"

#include <sqlite3.h>

#include <unordered_map>

namespace {

// A service waits this long for a file that another program holds, then reports.
constexpr int ServiceBusyTimeoutMilliseconds = 10000;

// Together with std::equal_to<> this lets the map be searched with a string_view, so looking up a
// kept statement builds no std::string.
struct SQLTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

} // namespace

struct ServiceDatabase::KeptStatements {
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    // A Statement holds a pointer to its entry's inUse. unordered_map leaves its elements in place
    // when it grows, which keeps that pointer valid; a container that moves them would not do.
    std::unordered_map<std::string, Kept, SQLTextHash, std::equal_to<>> bySQL;
};

ServiceDatabase::ServiceDatabase(const std::string& path) : kept_(std::make_unique<KeptStatements>())
{
    const int status = sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // That has to happen here, since a constructor that throws gets no destructor call.
        std::string message = connection_ ? sqlite3_errmsg(connection_) : sqlite3_errstr(status);
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw Exception("ServiceDatabaseException", "cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(connection_, ServiceBusyTimeoutMilliseconds);
}

ServiceDatabase::~ServiceDatabase()
{
    // sqlite3_close refuses with SQLITE_BUSY while prepared statements remain, so they are
    // finalized first.
    for (auto& [sql, kept] : kept_->bySQL)
        sqlite3_finalize(kept.statement);
    sqlite3_close(connection_);
}

void ServiceDatabase::fail(std::string_view what) const
{
    throw Exception("ServiceDatabaseException", std::string(what) + ": " + sqlite3_errmsg(connection_));
}

void ServiceDatabase::execute(std::string_view sql)
{
    char* message = nullptr;
    // Execution stops at the first statement that fails; those before it stay in effect unless a
    // transaction surrounds them.
    if (sqlite3_exec(connection_, std::string(sql).c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return;
    std::string reason = message ? message : "unknown error";
    sqlite3_free(message);
    throw Exception("ServiceDatabaseException", std::string(sql.substr(0, 60)) + ": " + reason);
}

int64_t ServiceDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(connection_); }

int ServiceDatabase::changes() const { return sqlite3_changes(connection_); }

ServiceDatabase::Statement::Statement(ServiceDatabase& database, std::string_view sql) : database_(database)
{
    auto& bySQL = database.kept_->bySQL;
    auto found = bySQL.find(sql);
    // A query nested in a loop over the same SQL would reset the outer loop's cursor if it shared
    // the statement. inUse_ stays null here, which tells the destructor to finalize.
    if (found != bySQL.end() && found->second.inUse) {
        if (sqlite3_prepare_v2(database.connection_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
            database.fail(sql);
        return;
    }
    if (found == bySQL.end()) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(database.connection_, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) != SQLITE_OK)
            database.fail(sql);
        found = bySQL.emplace(std::string(sql), KeptStatements::Kept {prepared}).first;
    }
    found->second.inUse = true;
    statement_ = found->second.statement;
    inUse_ = &found->second.inUse;
}

ServiceDatabase::Statement::~Statement()
{
    if (!inUse_) {
        sqlite3_finalize(statement_);
        return;
    }
    // The next user must find neither an open cursor nor old values; sqlite3_reset alone keeps the
    // bindings.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *inUse_ = false;
}

ServiceDatabase::Statement& ServiceDatabase::Statement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        database_.fail("bind");
    return *this;
}

ServiceDatabase::Statement& ServiceDatabase::Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK)
        database_.fail("bind");
    return *this;
}

ServiceDatabase::Statement& ServiceDatabase::Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away
    // before step().
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        database_.fail("bind");
    return *this;
}

ServiceDatabase::Statement& ServiceDatabase::Statement::bindBlob(int index, const void* bytes, size_t length)
{
    if (sqlite3_bind_blob64(statement_, index, bytes, length, SQLITE_TRANSIENT) != SQLITE_OK)
        database_.fail("bind");
    return *this;
}

ServiceDatabase::Statement& ServiceDatabase::Statement::bindNull(int index)
{
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK)
        database_.fail("bind");
    return *this;
}

bool ServiceDatabase::Statement::step()
{
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW)
        return true;
    if (status != SQLITE_DONE)
        database_.fail(sqlite3_sql(statement_));
    return false;
}

void ServiceDatabase::Statement::reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

// Ask this before text() or another converting read: SQLite leaves the column type undefined after
// a conversion.
bool ServiceDatabase::Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

int64_t ServiceDatabase::Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double ServiceDatabase::Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string ServiceDatabase::Statement::text(int column) const
{
    // The text is fetched before its byte count, so that the count is of the UTF-8 form. NULL and
    // empty text both come back as an empty string.
    auto* characters = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return characters ? std::string(characters, sqlite3_column_bytes(statement_, column)) : std::string();
}

std::vector<uint8_t> ServiceDatabase::Statement::blob(int column) const
{
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    return bytes ? std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement_, column)) : std::vector<uint8_t>();
}

ServiceDatabase::Transaction::Transaction(ServiceDatabase& database) : database_(database) { Statement(database, "BEGIN IMMEDIATE").step(); }

ServiceDatabase::Transaction::~Transaction()
{
    // Errors are ignored because a destructor must not throw, possibly while another exception is
    // under way.
    if (open_)
        sqlite3_exec(database_.connection_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ServiceDatabase::Transaction::commit()
{
    // If COMMIT throws, open_ is still true and the destructor rolls back.
    Statement(database_, "COMMIT").step();
    open_ = false;
}
