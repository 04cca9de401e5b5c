/*
 * Finds the columns that a CREATE TABLE, ALTER TABLE ... ADD or column-altering statement defines,
 * and rewrites their NOT NULL as named checks. declaredColumns splits the statement into
 * definitions and addDeclaredColumn reads name, type and the place of NOT NULL from each.
 * withNotNullAsChecks uses those places to copy the statement with replacements. The places are
 * token indices, so they hold only for a token list made from the same text.
 */
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <unordered_set>

// The columns a statement defines and the types it declares for them.

namespace fbstatement {
namespace {

// Words that end a column's type in its definition.
bool endsColumnType(const std::string& word)
{
    static const std::unordered_set<std::string> words {"NOT", "NULL", "DEFAULT", "PRIMARY", "UNIQUE", "CHECK", "REFERENCES", "CONSTRAINT", "COLLATE"};
    return words.count(word) > 0;
}

// Words that begin a table constraint rather than a column.
bool beginsTableConstraint(const std::string& word)
{
    return word == "CONSTRAINT" || word == "PRIMARY" || word == "FOREIGN" || word == "UNIQUE" || word == "CHECK";
}

std::string joinedText(const std::vector<Token>& tokens, size_t begin, size_t end)
{
    std::string text;
    for (size_t index = begin; index < end; ++index)
        text += tokens[index].text;
    return text;
}

// The column of one definition (tokens begin..end) with its type's words, or nothing.
void addDeclaredColumn(std::vector<DeclaredColumn>& columns, const std::string& table, const std::vector<Token>& tokens, size_t begin, size_t end)
{
    // A definition starts right after a bracket or comma, so spaces may come before the name.
    size_t nameAt = begin;
    while (nameAt < end && tokens[nameAt].kind == Token::Kind::Space)
        ++nameAt;
    if (nameAt >= end || (tokens[nameAt].kind != Token::Kind::Word && tokens[nameAt].kind != Token::Kind::QuotedName))
        return;
    // Only a bare word can begin a table constraint; a quoted "CHECK" is a column's name.
    if (tokens[nameAt].kind == Token::Kind::Word && beginsTableConstraint(nameOf(tokens[nameAt])))
        return;
    std::string type;
    int depth = 0;
    for (size_t index = nameAt + 1; index < end; ++index) {
        const Token& token = tokens[index];
        // Brackets and their contents are left out of the type, and its words are joined by single
        // spaces: CHARACTER VARYING(20) NOT NULL gives "CHARACTER VARYING".
        if (token.kind == Token::Kind::Symbol && (token.text == "(" || token.text == ")")) {
            depth += token.text == "(" ? 1 : -1;
            continue;
        }
        if (depth > 0 || token.kind != Token::Kind::Word)
            continue;
        std::string word = nameOf(token);
        if (endsColumnType(word))
            break;
        type += (type.empty() ? "" : " ") + word;
    }
    // A name without a type declares nothing to record.
    if (type.empty())
        return;
    DeclaredColumn column {table, quotedName(nameOf(tokens[nameAt])), type};
    // NOT NULL among the column's constraints (outside brackets).
    depth = 0;
    // A second pass from the name on, because the first stopped at the word that ended the type.
    // The depth keeps the NOT NULL inside CHECK (A IS NOT NULL) from counting as the column's own.
    for (size_t index = nameAt + 1; index < end; ++index) {
        const Token& token = tokens[index];
        if (token.kind == Token::Kind::Symbol && (token.text == "(" || token.text == ")"))
            depth += token.text == "(" ? 1 : -1;
        if (depth > 0 || token.kind != Token::Kind::Word || nameOf(token) != "NOT")
            continue;
        size_t next = index + 1;
        while (next < end && tokens[next].kind == Token::Kind::Space)
            ++next;
        if (next < end && tokens[next].kind == Token::Kind::Word && nameOf(tokens[next]) == "NULL") {
            // The range is half open. With one token for each word and each gap, A INTEGER NOT
            // NULL has NOT at 4 and NULL at 6, giving 4 and 7.
            column.notNullBegin = index;
            column.notNullEnd = next + 1;
            break;
        }
    }
    columns.push_back(std::move(column));
}

} // namespace

std::vector<DeclaredColumn> declaredColumns(std::string_view statement)
{
    std::vector<Token> tokens = tokenize(statement);
    std::vector<size_t> solid = solidTokens(tokens);
    // Gives an empty string beyond the end or for a token that is no word, so callers can compare
    // without testing the bounds.
    auto wordAt = [&](size_t position) { return position < solid.size() && tokens[solid[position]].kind == Token::Kind::Word ? nameOf(tokens[solid[position]]) : std::string(); };
    auto serverName = [](const std::string& text) { return rewrite(text, [](std::string_view) { return std::string(); }); };
    std::vector<DeclaredColumn> columns;
    if (wordAt(0) == "CREATE" && wordAt(1) == "TABLE") {
        size_t open = 2;
        while (open < solid.size() && tokens[solid[open]].text != "(")
            ++open;
        if (open >= solid.size())
            return columns;
        std::string table = serverName(joinedText(tokens, solid[2], solid[open]));
        int depth = 0;
        size_t start = solid[open] + 1;
        // The depth counts from inside the table's own bracket. In (A NUMERIC(10,2), B DATE) the
        // comma in (10,2) is at depth 1 and is passed over, the next one at depth 0 ends A's
        // definition, and the closing bracket at depth 0 ends B's and the list.
        for (size_t index = start; index < tokens.size(); ++index) {
            const std::string& text = tokens[index].text;
            if (tokens[index].kind != Token::Kind::Symbol)
                continue;
            if (text == "(") {
                ++depth;
            } else if ((text == ")" && depth == 0) || (text == "," && depth == 0)) {
                addDeclaredColumn(columns, table, tokens, start, index);
                start = index + 1;
                if (text == ")")
                    break;
            } else if (text == ")") {
                --depth;
            }
        }
        return columns;
    }
    if (wordAt(0) == "ALTER" && wordAt(1) == "TABLE") {
        size_t add = 2;
        while (add < solid.size() && wordAt(add) != "ADD")
            ++add;
        if (add >= solid.size())
            return columns;
        // The word COLUMN is optional. The definition runs to the statement's end, and ADD
        // CONSTRAINT yields no column because addDeclaredColumn turns it away.
        size_t definition = wordAt(add + 1) == "COLUMN" ? add + 2 : add + 1;
        if (definition < solid.size())
            addDeclaredColumn(columns, serverName(joinedText(tokens, solid[2], solid[add])), tokens, solid[definition], tokens.size());
        return columns;
    }
    // Reached only by statements that begin with neither CREATE TABLE nor ALTER TABLE. Column and
    // type are put together as a definition so that the same reader serves here.
    if (auto altered = alteredColumn(tokens)) {
        std::vector<Token> definition = tokenize(altered->column + " " + altered->type);
        addDeclaredColumn(columns, serverName(altered->table), definition, 0, definition.size());
        // The positions are the definition's, not the statement's.
        for (auto& column : columns)
            column.notNullBegin = column.notNullEnd = std::string::npos;
    }
    return columns;
}

// Copies the statement token by token in one forward pass, which works because the columns come in
// the statement's order. A statement without a recorded NOT NULL comes back with its tokens
// unchanged.
std::string withNotNullAsChecks(std::string_view statement)
{
    std::vector<Token> tokens = tokenize(statement);
    std::vector<DeclaredColumn> columns = declaredColumns(statement);
    std::string text;
    auto column = columns.begin();
    for (size_t index = 0; index < tokens.size(); ++index) {
        // Passes over columns without a NOT NULL and those whose place is already behind.
        while (column != columns.end() && (column->notNullBegin == std::string::npos || column->notNullBegin < index))
            ++column;
        if (column == columns.end() || column->notNullBegin != index) {
            text += tokens[index].text;
            continue;
        }
        // The quotes come off first so that the prefix and the name can be quoted together as one
        // name.
        std::string name = unquoted(Token {Token::Kind::QuotedName, column->column});
        text += "CONSTRAINT " + quotedName(NotNullCheckPrefix + name) + " CHECK (" + column->column + " IS NOT NULL)";
        // The loop's own increment then moves past NULL: with an end of 7, index becomes 6 and
        // goes on at 7.
        index = column->notNullEnd - 1;
    }
    return text;
}

} // namespace fbstatement
