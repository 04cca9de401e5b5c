/*
 * Prepares one SQL text, binds UTF-8 text to its named parameters and finalizes it on destruction;
 * a null connection or a failed prepare leaves the statement null.
 */
#include "OVSQLiteBundle/Channel/OVSQLiteQuery.h"

#include <sqlite3.h>

OVSQLiteQuery::OVSQLiteQuery(sqlite3* db, std::string sql) : db_(db), sql_(std::move(sql))
{
    if (db_ && sqlite3_prepare_v2(db_, sql_.c_str(), static_cast<int>(sql_.size()), &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

OVSQLiteQuery::~OVSQLiteQuery() { sqlite3_finalize(statement_); }

Ref<String> OVSQLiteQuery::failureText(const char* operation) const
{
    return String::format("Some error occured while preparing %@ in %@: %@", String::withUTF8(sql_), String::withUTF8(operation),
        String::withUTF8(db_ ? sqlite3_errmsg(db_) : "the database is closed"));
}

bool OVSQLiteQuery::bindText(const char* name, const String& value)
{
    std::string text = value.utf8();
    int position = sqlite3_bind_parameter_index(statement_, name);
    // Index 0 means the statement has no such parameter. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, which die with `text` on return.
    return position > 0 && sqlite3_bind_text64(statement_, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}
