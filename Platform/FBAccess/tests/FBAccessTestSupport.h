#pragma once

// Sessions of the client library on the test cluster.

#include "Platform/Core/Collections/Array.h"
#include "Platform/FBAccess/FBDatabaseConnection.h"
#include "Platform/FBAccess/FBErrorMetaData.h"
#include "Platform/FBAccess/FBExecHandler.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/tests/PostgresClusterTestSupport.h"

#include <initializer_list>
#include <string>

inline Ref<String> utf8Text(const std::string& text) { return String::withUTF8(text); }

// The error texts of a record, the empty text when it reports none.
inline std::string errorsOf(const FBMetaData& record)
{
    return record.errorsFound() ? record.errorMetaData()->allErrorMessages()->utf8() : std::string();
}

// A new database on the test cluster, created and started through the exec handler.
inline std::string createTestDatabase(const char* stem)
{
    std::string name = PostgresTestCluster::freshDatabaseName(stem);
    auto handler = FBExecHandler::handlerForHost(*utf8Text("127.0.0.1"));
    EXPECT_TRUE(handler) << FBExecHandler::errorMessage()->utf8();
    if (handler) {
        EXPECT_TRUE(handler->startDatabaseNamed(*utf8Text(name), utf8Text("-create").get()));
    }
    return name;
}

inline Ref<FBDatabaseConnection> connectionTo(const std::string& database)
{
    auto connection = FBDatabaseConnection::connectToDatabaseNamed(*utf8Text(database), *utf8Text("127.0.0.1"), *String::string());
    EXPECT_TRUE(connection) << FBDatabaseConnection::errorMessage()->utf8();
    return connection;
}

// Runs the statement text and expects it to succeed.
inline Ref<FBMetaData> run(FBDatabaseConnection& connection, const std::string& sql)
{
    auto record = connection.executeDirectSQL(*utf8Text(sql));
    EXPECT_FALSE(record->errorsFound()) << sql << ": " << errorsOf(*record);
    return record;
}

// Runs the statements one after the other (the connection takes one at a time); the record of the last.
inline Ref<FBMetaData> runEach(FBDatabaseConnection& connection, std::initializer_list<std::string> statements)
{
    Ref<FBMetaData> record;
    for (const auto& statement : statements)
        record = run(connection, statement);
    return record;
}

// The rows of a query, each column value's description.
inline std::vector<std::vector<std::string>> rowsOf(FBDatabaseConnection& connection, const std::string& sql)
{
    Ref<Object> raw;
    auto record = connection.executeDirectSQL(*utf8Text(sql), 1000, &raw);
    EXPECT_FALSE(record->errorsFound()) << sql << ": " << errorsOf(*record);
    std::vector<std::vector<std::string>> rows;
    auto built = connection.buildRowsFrom(raw.get());
    for (const auto& row : *built) {
        rows.emplace_back();
        for (const auto& value : *static_cast<Array*>(row.get()))
            rows.back().push_back(value->description()->utf8());
    }
    connection.cancelFetch(record->fetchHandle().get());
    return rows;
}

// A fresh database with the user ROOT (no password) whose default schema ROOT exists, and a
// connection whose session is ROOT's.
inline Ref<FBDatabaseConnection> rootSessionOnFreshDatabase(const char* stem, std::string* databaseName = nullptr)
{
    std::string database = createTestDatabase(stem);
    if (databaseName)
        *databaseName = database;
    auto connection = connectionTo(database);
    if (!connection)
        return nullptr;
    EXPECT_FALSE(connection->createSession(utf8Text("tests").get(), *utf8Text("_SYSTEM"), *String::string(), nullptr)->errorsFound());
    runEach(*connection, {"CREATE USER ROOT", "CREATE SCHEMA AUTHORIZATION \"ROOT\"", "SET DEFAULT SCHEMA \"ROOT\" FOR USER \"ROOT\"", "COMMIT"});
    run(*connection, "SET SESSION AUTHORIZATION 'ROOT'");
    return connection;
}
