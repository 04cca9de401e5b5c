/*
 * Schema statements arrive as tokens together with their upper-cased words, and runSchemaStatement
 * picks the first form that matches. Most forms are then turned into server SQL, some are answered
 * from the catalogue, and a few are acknowledged or refused without asking the server. A null
 * record means that no form matched, while a failed statement comes back as a failure record.
 * Names pass through serverName, so that they reach the server in the same spelling whichever path
 * they take. Key counters live as sequences in the schema "_FBACCESS".
 */
#include "Platform/FBAccess/Private/FBServerSession.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/FBAccess/Private/FBCatalogAnswers.h"

#include <libpq-fe.h>

// The dialect's schema statements: key counters, catalogue extracts, constraint drops, column
// type changes, and the declared types of columns.

namespace fbaccess {
namespace {

// A name of the dialect as the server reads it.
std::string serverName(const std::string& name)
{
    // Unquoted names come out in capitals and quoted, so customer.id becomes "CUSTOMER"."ID";
    // names already quoted keep their case. The callback returns the empty text, which makes
    // rewrite leave a handle as it was written.
    return fbstatement::rewrite(name, [](std::string_view) { return std::string(); });
}

// The schemas of the views the library keeps; they exist before anybody creates them.
bool isLibrarySchema(const std::string& name) { return name == "META" || name == "INFORMATION_SCHEMA"; }

// A table name of an EXTRACT TABLE as the server resolves it: one quoted name holding a "."
// names schema and table.
std::string serverTableName(const std::string& name)
{
    // Only a single quoted token is split: "A.B" becomes "A"."B", and "A.B.C" becomes "A"."B.C",
    // because the first dot decides. An ordinary A.B is three tokens and goes to serverName.
    auto tokens = fbstatement::tokenize(name);
    if (tokens.size() == 1 && tokens[0].kind == fbstatement::Token::Kind::QuotedName) {
        std::string inner = fbstatement::unquoted(tokens[0]);
        size_t dot = inner.find('.');
        if (dot != std::string::npos)
            return fbstatement::quotedName(inner.substr(0, dot)) + "." + fbstatement::quotedName(inner.substr(dot + 1));
    }
    return serverName(name);
}

// "UPDATE <tables> SET PRIVILEGES|USER|GROUP ...": the dialect's row privileges.
bool isRowPrivilegeUpdate(const std::vector<std::string>& words)
{
    // The first SET decides; later ones are not looked at. The bound index + 1 keeps the word
    // after SET in range.
    for (size_t index = 1; index + 1 < words.size(); ++index)
        if (words[index] == "SET")
            return words[index + 1] == "PRIVILEGES" || words[index + 1] == "USER" || words[index + 1] == "GROUP";
    return false;
}

} // namespace

// The order of the tests matters where forms share a beginning: CREATE SCHEMA AUTHORIZATION is
// tried before plain CREATE SCHEMA. The words carry no symbols or literals, so exact counts such
// as size() == 4 speak of words and names only.
Ref<FBMetaData> ServerSession::runSchemaStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words)
{
    using fbstatement::startsWith;
    if (startsWith(words, {"CREATE", "SCHEMA", "AUTHORIZATION"}) && words.size() == 4)
        return runOnServer(std::string("CREATE SCHEMA ") + (isLibrarySchema(words[3]) ? "IF NOT EXISTS " : "") + fbstatement::quotedName(words[3]), true);
    // Only the library's schemas are handled here. Any other CREATE SCHEMA with three words falls
    // through to the null answer at the end.
    if (startsWith(words, {"CREATE", "SCHEMA"}) && words.size() == 3 && isLibrarySchema(words[2]))
        return runOnServer("CREATE SCHEMA IF NOT EXISTS " + fbstatement::quotedName(words[2]), true);
    if (startsWith(words, {"SELECT", "UNIQUE", "FROM"}) || startsWith(words, {"SET", "UNIQUE", "FOR"})) {
        auto counter = fbstatement::keyCounter(tokens);
        if (!counter)
            return failure("SET UNIQUE needs a table and its key column, SELECT UNIQUE a table");
        // The null column tells the two statements apart: SELECT UNIQUE draws a key, SET UNIQUE
        // passes a column and resets the counter.
        return keyCounter(counter->table, counter->column ? &*counter->column : nullptr);
    }
    if (startsWith(words, {"EXTRACT", "USAGE"}))
        return extractUsage();
    if (startsWith(words, {"EXTRACT", "SCHEMA"}) && words.size() == 3)
        return extractFromCatalog([&](std::string* error) { return fbaccess::extractSchema(connection_.get(), words[2], error); });
    if (startsWith(words, {"EXTRACT", "TABLE"})) {
        // The name is taken from the text and not from words, since words would lose its quotes
        // and dots.
        std::string table = serverTableName(fbstatement::trimmed(fbstatement::textAfterWords(tokens, 2)));
        return extractFromCatalog([&](std::string* error) { return fbaccess::extractTable(connection_.get(), table, error); });
    }
    // The server keeps no index times.
    if (fbstatement::setsIndexOptions(words))
        return succeededRecord();
    if (auto dropped = fbstatement::droppedConstraint(tokens))
        return dropConstraint(*dropped);
    if (startsWith(words, {"ALTER", "COLUMN"})) {
        auto altered = fbstatement::alteredColumn(tokens);
        if (!altered)
            return failure("ALTER COLUMN needs a table, a column and a type");
        return alterColumnType(*altered, tokens);
    }
    // Privileges are not kept: every session works with all of them.
    if (startsWith(words, {"GRANT"}) || startsWith(words, {"REVOKE"}))
        return succeededRecord();
    if (startsWith(words, {"UPDATE"}) && isRowPrivilegeUpdate(words))
        return failure("Row privileges are not kept by this server");
    // Null is not an error: it says that the statement is none of those above.
    return nullptr;
}

// Finds the table, makes sure that its sequence exists, then either draws the next key (column is
// null) or sets the counter from the column's largest value.
Ref<FBMetaData> ServerSession::keyCounter(const std::string& table, const std::string* column)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    std::string tableName = serverName(table);
    Result found = runSingle(connection_.get(), "SELECT to_regclass(" + fbstatement::quotedLiteral(tableName) + ")::oid", &error);
    if (!error.empty())
        return serverFailure(found.get(), error);
    // to_regclass answers NULL for an unknown table instead of raising an error, so a missing
    // table is told by the null and not by the error text.
    if (PQntuples(found.get()) != 1 || PQgetisnull(found.get(), 0, 0))
        return failure("No such table: " + table);
    // The sequence is named after the table's oid, for example "UNIQUE_16384". Different spellings
    // of one table therefore share a counter, and renaming the table keeps it.
    std::string sequence = "\"_FBACCESS\".\"UNIQUE_" + std::string(PQgetvalue(found.get(), 0, 0)) + "\"";
    Result created = run(connection_.get(), "CREATE SEQUENCE IF NOT EXISTS " + sequence, &error);
    if (!error.empty())
        return serverFailure(created.get(), error);
    if (!column)
        return runOnServer("SELECT nextval(" + fbstatement::quotedLiteral(sequence) + ")", false);
    // The false makes the next nextval return the set value itself. With a largest key of 41 the
    // counter is set to 42 and the next SELECT UNIQUE gives 42; an empty table has no MAX, so
    // COALESCE makes it start at 1.
    return runOnServer("SELECT setval(" + fbstatement::quotedLiteral(sequence) + ", COALESCE((SELECT MAX(" + serverName(*column) + ") FROM "
            + tableName + "), 0) + 1, false)",
        true);
}

// Runs extract inside the transaction and wraps its text as the record's message. The callable is
// used only during this call, so the lambdas passed in may capture locals by reference. A null
// answer means failure, with the reason in error.
Ref<FBMetaData> ServerSession::extractFromCatalog(FunctionRef<Ref<String>(std::string*)> extract)
{
    std::string error;
    if (!beginIfNeeded(&error))
        return failure(error);
    auto answer = extract(&error);
    if (!answer)
        return failure(error);
    auto record = succeededRecord();
    record->setMessage(std::move(answer));
    return record;
}

// The server knows constraint names only within their table.
Ref<FBMetaData> ServerSession::dropConstraint(const fbstatement::DroppedConstraint& dropped)
{
    return runOnServer("ALTER TABLE " + serverName(dropped.table) + " DROP CONSTRAINT " + fbstatement::quotedName(dropped.name)
            + (dropped.cascade ? " CASCADE" : ""),
        true);
}

// Returns the given record when each note succeeds, otherwise the record of the first note that
// failed; columns after that one are not noted.
Ref<FBMetaData> ServerSession::rememberDeclaredTypes(const std::vector<fbstatement::Token>& tokens, Ref<FBMetaData> record)
{
    // The server keeps one type for several of the dialect's (FLOAT and DOUBLE PRECISION, BYTE and
    // BIT): the declared one is noted on the column, so that EXTRACT TABLE answers it.
    std::string statement;
    // Tokens keep their blanks, so joining their texts gives back the statement as it was written.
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

Ref<FBMetaData> ServerSession::alterColumnType(const fbstatement::AlteredColumn& altered, const std::vector<fbstatement::Token>& tokens)
{
    std::string column = serverName(altered.column);
    std::string type = fbstatement::rewriteType(altered.type);
    // The server refuses a type change without an assignment cast, such as text to integer, unless
    // USING spells out the conversion.
    auto record = runOnServer("ALTER TABLE " + serverName(altered.table) + " ALTER COLUMN " + column + " TYPE " + type + " USING " + column + "::" + type, true);
    return record->errorsFound() ? record : rememberDeclaredTypes(tokens, record);
}

// Lists the client connections to the current database. SESSION is the application_name that
// createSession set, which is how a session's name becomes visible to the others.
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
        // PQgetvalue gives the empty text for NULL, so a connection without a client address gets
        // an empty HOST.
        entry->setObjectForKey(String::withUTF8(PQgetvalue(result.get(), row, 2)).get(), "HOST");
        sessions->addObject(entry.get());
    }
    auto record = succeededRecord();
    record->setMessage(OpenStepPropertyListWriter::text(*sessions));
    record->setRowCount(PQntuples(result.get()));
    return record;
}

} // namespace fbaccess
