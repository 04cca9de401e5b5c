#pragma once

#include "Platform/Core/Values/String.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// One statement of the adaptor's own bookkeeping (users, schema): prepared on the connection
// outside the channel's statement stack and finalized when the query goes out of scope.
class OVSQLiteQuery {
public:
    OVSQLiteQuery(sqlite3* db, std::string sql);
    ~OVSQLiteQuery();
    OVSQLiteQuery(const OVSQLiteQuery&) = delete;
    OVSQLiteQuery& operator=(const OVSQLiteQuery&) = delete;

    // NO when the statement could not be prepared; failureText tells why.
    bool isPrepared() const noexcept { return statement_ != nullptr; }
    // "Some error occured while preparing <statement> in <operation>: <SQLite's message>"
    Ref<String> failureText(const char* operation) const;
    // Binds the text (UTF-8) to the named parameter.
    bool bindText(const char* name, const String& value);
    sqlite3_stmt* statement() const noexcept { return statement_; }

private:
    sqlite3* db_;
    std::string sql_;
    sqlite3_stmt* statement_ = nullptr;
};
