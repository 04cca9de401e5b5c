// Primary keys reserved in the database: the table META_PRIMARY_KEYS holds, per root table, the
// last key handed out to any connection, so two connections (or processes) never draw the same key.

#include "OVSQLiteBundle/Channel/OVSQLiteDatabaseChannel.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "OVSQLiteBundle/SQL/OVSQLiteNames.h"
#include "OVSQLiteBundle/SQL/OVSQLiteSQLExpression.h"
#include "Platform/Core/Values/Number.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr int64_t FirstKeyOfEmptyTable = 1000000;

const char* const CreateKeyTable = "CREATE TABLE IF NOT EXISTS META_PRIMARY_KEYS (TABLE_NAME TEXT PRIMARY KEY NOT NULL, LAST_KEY INTEGER NOT NULL)";

// One statement with the text bound as its first parameter; the first column of its only row, or
// `missing` when it gives none (or NULL). NO with SQLite's message when it fails.
bool integerOfStatement(sqlite3* db, const std::string& sql, const std::string* text, int64_t missing, int64_t& result, std::string& message)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        message = sqlite3_errmsg(db);
        return false;
    }
    if (text)
        sqlite3_bind_text(statement, 1, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    int step = sqlite3_step(statement);
    result = step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL ? sqlite3_column_int64(statement, 0) : missing;
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return step == SQLITE_ROW || step == SQLITE_DONE;
}

bool runReservationStatement(sqlite3* db, const std::string& sql, const std::string& table, int64_t last, std::string& message)
{
    sqlite3_stmt* statement = nullptr;
    bool done = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    if (done) {
        sqlite3_bind_text(statement, 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, last);
        done = sqlite3_step(statement) == SQLITE_DONE;
    }
    if (!done)
        message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return done;
}

} // namespace

Ref<Number> OVSQLiteDatabaseChannel::reservePrimaryKeys(const OVEntity& entity, int64_t count)
{
    OVEntity* root = entity.rootEntity() ? entity.rootEntity() : const_cast<OVEntity*>(&entity);
    if (!db_ || count < 1 || !root->externalName())
        return nullptr;
    const std::string table = OVSQLiteSQLExpression::tableNameForExternalName(*root->externalName(), nullptr)->utf8();
    const std::string quotedTable = quotedSQLiteName(*String::withUTF8(table), OVSQLiteNameKind::Table)->utf8();
    // Within an open transaction the reservation is part of it; otherwise it is a transaction of
    // its own, holding the write lock from its first read to its commit.
    const bool ownTransaction = !hasTransaction();
    std::string message;
    Ref<String> beginMessage;
    if (ownTransaction && !runStatement("BEGIN IMMEDIATE TRANSACTION", &beginMessage)) {
        SRLog("No primary keys of %@ could be reserved: %@", String::withUTF8(table), beginMessage);
        return nullptr;
    }
    int64_t lastReserved = 0;
    int64_t largestStored = 0;
    bool reserved = runStatement(CreateKeyTable, &beginMessage)
        && integerOfStatement(db_, "SELECT LAST_KEY FROM META_PRIMARY_KEYS WHERE TABLE_NAME = ?1", &table, 0, lastReserved, message)
        && integerOfStatement(db_, "SELECT max(ROWID) FROM " + quotedTable, nullptr, 0, largestStored, message);
    int64_t first = std::max(lastReserved, largestStored) + 1;
    if (lastReserved == 0 && largestStored == 0)
        first = FirstKeyOfEmptyTable;
    reserved = reserved
        && runReservationStatement(db_,
            "INSERT INTO META_PRIMARY_KEYS (TABLE_NAME, LAST_KEY) VALUES (?1, ?2) ON CONFLICT(TABLE_NAME) DO UPDATE SET LAST_KEY = excluded.LAST_KEY",
            table, first + count - 1, message);
    if (ownTransaction) {
        reserved = reserved && runStatement("COMMIT", &beginMessage);
        if (!sqlite3_get_autocommit(db_))
            runStatement("ROLLBACK", nullptr);
    }
    if (!reserved) {
        SRLog("No primary keys of %@ could be reserved: %@ %@", String::withUTF8(table), String::withUTF8(message), beginMessage);
        return nullptr;
    }
    return Number::numberWithLongLong(first);
}
