/*
 * Manages the databases of a PostgreSQL host through SQL sent to its "postgres" database. A
 * handler keeps just the host name; each statement goes through runOnHost, which opens a
 * connection for it alone. The status query guides starting and deleting: a database counts as
 * running when it allows connections and as stopped when it does not. Names are quoted as literals
 * when compared and as identifiers inside commands.
 */
#include "Platform/FBAccess/FBExecHandler.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/FBAccess/Private/FBServerSession.h"
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <libpq-fe.h>

#include <string>

DEFINE_CLASS(FBExecHandler, Object);

namespace {

// Set only when handlerForHost fails; the other operations report failure through their return
// value alone.
thread_local std::string lastHandlerFailure;

// The server's own database, through which the others are managed.
fbaccess::Connection maintenanceConnection(const String& host, std::string* error)
{
    return fbaccess::openConnection({{{"host", host.utf8()}, {"dbname", "postgres"}}}, error);
}

// Runs the statement on the host's server; NO when the server does not answer or refuses it.
bool runOnHost(const String& host, const std::string& sql, fbaccess::Result* answer = nullptr)
{
    std::string error;
    fbaccess::Connection connection = maintenanceConnection(host, &error);
    if (!connection)
        return false;
    // The connection ends with this call, but a libpq result stands on its own and can still be
    // read by the caller afterwards.
    fbaccess::Result result = fbaccess::run(connection.get(), sql, &error);
    if (answer)
        *answer = std::move(result);
    return error.empty();
}

bool mayBeCreated(const String* options)
{
    // Looks for the text anywhere in the options, so other options may stand before or after it.
    return options && options->rangeOfString(*"-create"_s).location != NotFound;
}

} // namespace

Ref<FBExecHandler> FBExecHandler::handlerForHost(const String& host)
{
    std::string error;
    // This connection is just a probe for a server that answers and is dropped at once.
    if (!maintenanceConnection(host, &error)) {
        lastHandlerFailure = error;
        return nullptr;
    }
    auto handler = make<FBExecHandler>();
    handler->host_ = Ref<String>(const_cast<String*>(&host));
    return handler;
}

Ref<String> FBExecHandler::errorMessage() { return String::withUTF8(lastHandlerFailure); }

Ref<String> FBExecHandler::compactDatabaseName(const String& name)
{
    auto last = name.lastPathComponent();
    // A path such as "/data/Shop.fb" gives "Shop", while "Shop.db" keeps its extension.
    return last->pathExtension()->isEqualToASCII("fb") ? last->stringByDeletingPathExtension() : last;
}

int32_t FBExecHandler::statusForDatabaseNamed(const String& name)
{
    fbaccess::Result result;
    if (!runOnHost(*host_, "SELECT datallowconn FROM pg_database WHERE datname = " + fbstatement::quotedLiteral(name.utf8()), &result))
        return -1;
    // No row means the name is unknown, which callers cannot tell from a server that failed to
    // answer.
    if (PQntuples(result.get()) != 1)
        return -1;
    // libpq delivers booleans as text, "t" or "f", so the first character decides between 2 and 0.
    return PQgetvalue(result.get(), 0, 0)[0] == 't' ? 2 : 0;
}

bool FBExecHandler::startDatabaseNamed(const String& name) { return startDatabaseNamed(name, nullptr, nullptr); }
bool FBExecHandler::startDatabaseNamed(const String& name, const String* options) { return startDatabaseNamed(name, options, nullptr); }

bool FBExecHandler::startDatabaseNamed(const String& name, const String* options, const String*)
{
    std::string quoted = fbstatement::quotedName(name.utf8());
    // Reading the status first makes starting a running database succeed without sending a
    // command.
    switch (statusForDatabaseNamed(name)) {
    case 2:
        return true;
    case 0:
        return runOnHost(*host_, "ALTER DATABASE " + quoted + " ALLOW_CONNECTIONS true");
    default:
        // Reached for -1, so also when the status could not be read; the creation then has to
        // succeed by itself. A new PostgreSQL database allows connections, so no further step is
        // needed.
        return mayBeCreated(options) && runOnHost(*host_, "CREATE DATABASE " + quoted);
    }
}

bool FBExecHandler::killDatabaseNamed(const String& name)
{
    std::string error;
    return fbaccess::stopDatabase({{{"host", host_->utf8()}}}, name.utf8(), &error);
}

bool FBExecHandler::deleteDatabaseNamed(const String& name, const String*)
{
    // Only a stopped database is dropped; a running one (2) and an unknown one (-1) are both
    // refused before any command is sent.
    if (statusForDatabaseNamed(name) != 0)
        return false;
    return runOnHost(*host_, "DROP DATABASE " + fbstatement::quotedName(name.utf8()));
}

Ref<Dictionary> FBExecHandler::availableDatabases()
{
    fbaccess::Result result;
    // Leaves out templates and the database used for managing the others. A failed query returns
    // nil, whereas a host without further databases gives an empty dictionary.
    if (!runOnHost(*host_, "SELECT datname, datallowconn FROM pg_database WHERE NOT datistemplate AND datname <> 'postgres'", &result))
        return nullptr;
    auto databases = MutableDictionary::dictionary();
    for (int row = 0; row < PQntuples(result.get()); ++row)
        databases->setObjectForKey(Number::numberWithInt(PQgetvalue(result.get(), row, 1)[0] == 't' ? 2 : 0).get(),
            *String::withUTF8(PQgetvalue(result.get(), row, 0)));
    return databases;
}
