/*
 * Opens connections to the PostgreSQL server, runs SQL on them and closes a database to use.
 * openConnection loads the client library first; run and runSingle send their text through libpq
 * and pass the result to checked, which leaves *error empty exactly when the statement succeeded.
 * stopDatabase does its work on a connection of its own, released on return.
 */
#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/FBAccess/Private/FBClientLibrary.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <libpq-fe.h>

#include <algorithm>

namespace fbaccess {

void ResultDeleter::operator()(pg_result* result) const { PQclear(result); }
void ConnectionDeleter::operator()(pg_conn* connection) const { PQfinish(connection); }

Connection openConnection(const ServerAddress& address, std::string* error)
{
    if (!loadClientLibrary(error))
        return nullptr;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : address.parameters) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    // libpq uses the last value of a repeated keyword, so these settings come after the address's
    // parameters and override its own client_encoding or options. They fix how times, dates and
    // floating-point numbers read in results.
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
    // libpq ends its messages with a line break.
    while (!error->empty() && error->back() == '\n')
        error->pop_back();
    return nullptr;
}

namespace {

// The result, with its error text (empty on success).
Result checked(Result result, pg_conn* connection, std::string* error)
{
    // No result at all counts as a fatal error, with the reason taken from the connection. A
    // failed result is still returned, so the caller can read its error fields.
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

} // namespace

Result run(pg_conn* connection, const std::string& sql, std::string* error)
{
    return checked(Result(PQexec(connection, sql.c_str())), connection, error);
}

Result runSingle(pg_conn* connection, const std::string& sql, std::string* error)
{
    // The single-statement call, without parameters and with results as text.
    return checked(Result(PQexecParams(connection, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)), connection, error);
}

bool stopDatabase(const ServerAddress& address, const std::string& database, std::string* error)
{
    ServerAddress maintenance = address;
    // The work is done from the "postgres" database, because the server refuses to bar connections
    // to the database one is connected to.
    std::erase_if(maintenance.parameters, [](const auto& parameter) { return parameter.first == "dbname"; });
    maintenance.parameters.emplace_back("dbname", "postgres");
    Connection connection = openConnection(maintenance, error);
    if (!connection)
        return false;
    std::string name = fbstatement::quotedLiteral(database);
    // Both statements go in one PQexec and so in one transaction: if ending the sessions fails,
    // the bar on connections is undone too.
    run(connection.get(), "ALTER DATABASE " + fbstatement::quotedName(database) + " ALLOW_CONNECTIONS false; "
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = " + name,
        error);
    return error->empty();
}

} // namespace fbaccess
