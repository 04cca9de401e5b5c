/*
 * Users, their password digests and their default schemas are rows of a table in the database, and
 * the rights to change them are checked here against the session's current user. createSession
 * comes first: it sets up the tables, looks the user up and fills the session's fields. Later
 * statements enter through runUserStatement, which returns null for any form it does not know.
 * user_ and schema_ follow SET SESSION AUTHORIZATION, while sessionUser_ is set by createSession
 * and left alone by the other methods here.
 */
#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/FBPasswordDigest.h"

#include <libpq-fe.h>

#include <cctype>

// The server's users, kept by the library in the database's schema "_FBACCESS".

namespace fbaccess {
namespace {

// This user may create users, change the rows of others and switch to another user without giving
// a password.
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

// Accepts 1 to 128 letters, digits and underscores. The loop reads unsigned char because isalnum
// is undefined for negative values.
bool isValidUserName(const std::string& name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (unsigned char character : name)
        if (!(std::isalnum(character) || character == '_'))
            return false;
    return true;
}

} // namespace

// Literals are not among the words, so ALTER USER name SET PASSWD '...' counts five words and one
// literal. SET DEFAULT SCHEMA s FOR USER u counts seven, with the schema at 3 and the user at 6.
Ref<FBMetaData> ServerSession::runUserStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words)
{
    auto literals = fbstatement::literalsOf(tokens);
    // The first literal is the user, the optional second one the password. A missing password is
    // passed as null, which is not the same as an empty one.
    if (fbstatement::startsWith(words, {"SET", "SESSION", "AUTHORIZATION"}) && !literals.empty())
        return setSessionAuthorization(literals[0], literals.size() > 1 ? &literals[1] : nullptr);
    if (fbstatement::startsWith(words, {"SET", "DEFAULT", "SCHEMA"}) && words.size() == 7 && words[4] == "FOR" && words[5] == "USER")
        return setDefaultSchema(words[3], words[6]);
    if (fbstatement::startsWith(words, {"CREATE", "USER"}) && words.size() == 3)
        return createUser(words[2]);
    if (fbstatement::startsWith(words, {"ALTER", "USER"}) && words.size() == 5 && words[3] == "SET" && words[4] == "PASSWD" && literals.size() == 1)
        return alterPassword(words[2], literals[0]);
    // Answered from the session's own fields, since the server's current user is the one of the
    // connection and not the library's.
    if (words.size() == 2 && words[0] == "VALUES" && (words[1] == "CURRENT_USER" || words[1] == "CURRENT_SCHEMA"))
        return runOnServer("SELECT " + fbstatement::quotedLiteral(words[1] == "CURRENT_USER" ? user_ : schema_) + "::text", false);
    return nullptr;
}

// Returns true when the tables exist or have just been made. The first query spares later sessions
// the lock and the whole script.
bool ServerSession::prepareBookkeeping(std::string* error)
{
    Result known = run(connection_.get(), "SELECT to_regclass('\"_FBACCESS\".\"USERS\"') IS NOT NULL", error);
    if (!error->empty())
        return false;
    if (PQntuples(known.get()) == 1 && std::string_view(PQgetvalue(known.get(), 0, 0)) == "t")
        return true;
    // A session that waited for the lock runs the same script over what the other one made: IF NOT
    // EXISTS, ON CONFLICT and the duplicate_object handlers turn the repeated steps into no-ops.
    run(connection_.get(), BookkeepingStatements, error);
    if (error->empty())
        return true;
    // A failed script leaves its transaction open and aborted, and the server would refuse further
    // statements until ROLLBACK. Its own error goes to a separate string, so that the caller still
    // sees the first one.
    std::string ignored;
    run(connection_.get(), "ROLLBACK", &ignored);
    return false;
}

// False has two meanings, told apart by error: with a text the query failed, with an empty text
// there is no such user. Callers rely on this to choose their message. Without a default schema
// the user's own name serves as the schema.
bool ServerSession::lookUpUser(const std::string& user, std::string* digest, std::string* schema, std::string* error)
{
    // The name travels as parameter $1, so it needs no quoting in the statement.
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

// The session's fields change only after the user has been found and the password accepted, so
// those refusals leave them as they were.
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
    // password is compared with the stored digest as it stands, so it must already be in digest
    // form; setSessionAuthorization digests its password itself. An empty stored digest means that
    // no password is set.
    if (!digest.empty() && digest != password)
        return failure("Incorrect password for user " + user);
    // The false makes the setting last for the connection and not just for the current
    // transaction. extractUsage reads the name back.
    run(connection_.get(), "SELECT set_config('application_name', " + fbstatement::quotedLiteral(sessionName) + ", false)", &error);
    sessionName_ = sessionName;
    sessionUser_ = user;
    user_ = user;
    schema_ = schema;
    sessionPassword_ = password;
    return succeededRecord();
}

// Switches the current user and schema but leaves sessionUser_ and sessionPassword_ alone.
Ref<FBMetaData> ServerSession::setSessionAuthorization(const std::string& user, const std::string* password)
{
    std::string digest;
    std::string schema;
    std::string error;
    if (!lookUpUser(user, &digest, &schema, &error))
        return failure(error.empty() ? "No such user: " + user : error);
    // With a password given, its digest, computed together with the user name, must equal the
    // stored one, even when the current user is _SYSTEM. Without one, only _SYSTEM may switch to a
    // user who has a digest.
    bool allowed = digest.empty() || (password ? FBPasswordDigest::digestPassword(*String::withUTF8(*password), *String::withUTF8(user))->utf8() == digest
                                               : user_ == SystemUser);
    if (!allowed)
        return failure(password ? "Incorrect password for user " + user : "Switching to user " + user + " needs its password");
    user_ = user;
    schema_ = schema;
    // An open transaction gets the search path statement at once, after both fields have changed.
    // Outside a transaction nothing is sent here.
    if (inTransaction_)
        run(connection_.get(), searchPathStatement(), &error);
    return succeededRecord();
}

Ref<FBMetaData> ServerSession::createUser(const std::string& user)
{
    if (user_ != SystemUser)
        return failure("Only " + std::string(SystemUser) + " may create users");
    if (!isValidUserName(user))
        return failure("Invalid user name: " + user);
    return runOnServer("INSERT INTO \"_FBACCESS\".\"USERS\" (\"USER_NAME\") VALUES (" + fbstatement::quotedLiteral(user) + ")", true);
}

// Shared by the password and default schema changes: a user may change their own row, _SYSTEM any
// row. what completes the refusal's sentence, as in "may change the password of another user".
Ref<FBMetaData> ServerSession::updateUser(const std::string& user, const char* column, const std::string& value, const char* what)
{
    if (user_ != SystemUser && user_ != user)
        return failure("Only " + std::string(SystemUser) + " may " + what + " of another user");
    auto record = runOnServer(std::string("UPDATE \"_FBACCESS\".\"USERS\" SET ") + fbstatement::quotedName(column) + " = "
            + fbstatement::quotedLiteral(value) + " WHERE \"USER_NAME\" = " + fbstatement::quotedLiteral(user),
        true);
    // An UPDATE that matches no row is no error to the server, so an unknown user shows only in
    // the row count.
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
    // The running session follows only when its current user is the one changed; for others the
    // new default is read at their next look-up.
    if (!record->errorsFound() && user == user_)
        schema_ = schema;
    return record;
}

} // namespace fbaccess
