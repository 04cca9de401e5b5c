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

} // namespace

Ref<FBMetaData> ServerSession::runSchemaStatement(const std::vector<fbstatement::Token>& tokens, const std::vector<std::string>& words)
{
    using fbstatement::startsWith;
    if (startsWith(words, {"CREATE", "SCHEMA", "AUTHORIZATION"}) && words.size() == 4)
        return runOnServer(std::string("CREATE SCHEMA ") + (isLibrarySchema(words[3]) ? "IF NOT EXISTS " : "") + fbstatement::quotedName(words[3]), true);
    if (startsWith(words, {"CREATE", "SCHEMA"}) && words.size() == 3 && isLibrarySchema(words[2]))
        return runOnServer("CREATE SCHEMA IF NOT EXISTS " + fbstatement::quotedName(words[2]), true);
    if (startsWith(words, {"SELECT", "UNIQUE", "FROM"}))
        return keyCounter(fbstatement::trimmed(fbstatement::textAfterWords(tokens, 3)), nullptr);
    if (startsWith(words, {"SET", "UNIQUE", "FOR"})) {
        std::string rest = fbstatement::textAfterWords(tokens, 3);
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
        std::string table = serverTableName(fbstatement::trimmed(fbstatement::textAfterWords(tokens, 2)));
        return extractFromCatalog([&](std::string* error) { return fbaccess::extractTable(connection_.get(), table, error); });
    }
    if (startsWith(words, {"ALTER", "TABLE"}) && words.size() >= 5 && words[words.size() - 3] == "SET" && words[words.size() - 2] == "INDEX")
        return succeededRecord();
    if (startsWith(words, {"ALTER", "TABLE"}))
        if (auto dropped = dropConstraint(tokens))
            return dropped;
    if (startsWith(words, {"ALTER", "COLUMN"}))
        return alterColumnType(tokens);
    // Privileges are not kept: every session works with all of them.
    if (startsWith(words, {"GRANT"}) || startsWith(words, {"REVOKE"}))
        return succeededRecord();
    if (startsWith(words, {"UPDATE"}) && isRowPrivilegeUpdate(words))
        return failure("Row privileges are not kept by this server");
    return nullptr;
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
    auto record = succeededRecord();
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
    auto record = succeededRecord();
    record->setMessage(OpenStepPropertyListWriter::text(*sessions));
    record->setRowCount(PQntuples(result.get()));
    return record;
}

} // namespace fbaccess
