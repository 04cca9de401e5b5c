#pragma once

#include "Platform/Core/Support/FunctionRef.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Statement texts of the FrontBase dialect, taken apart and rewritten into PostgreSQL's.
namespace fbstatement {

struct Token {
    enum class Kind { Word, QuotedName, Literal, Number, Handle, Symbol, Space };
    Kind kind;
    std::string text;
};

// The statements of a text separated by ";" outside quotes and comments, trimmed, empty ones left out.
std::vector<std::string> splitStatements(std::string_view text);
std::vector<Token> tokenize(std::string_view statement);
// The positions of the tokens that are not blanks.
std::vector<size_t> solidTokens(const std::vector<Token>& tokens);
// The words and quoted names of a statement, words upper-cased and names without their quotes,
// for recognising the statements the library answers itself.
std::vector<std::string> upperWords(const std::vector<Token>& tokens);

// ASCII letters in capitals; other bytes as they are.
std::string upperCased(std::string_view text);
// A word upper-cased, a quoted name without its quotes, the empty text for other tokens.
std::string nameOf(const Token& token);

// The statement in PostgreSQL's dialect: unquoted names folded to upper case and quoted (the
// dialect folds them up, PostgreSQL down), FrontBase's type names, negative and DAY(n) intervals,
// empty IN lists, names in the library's INFORMATION_SCHEMA in any case, and large-object handles replaced by the literal `handleLiteral` answers (the
// empty text leaves the handle as it is, which the server then refuses).
std::string rewrite(std::string_view statement, FunctionRef<std::string(std::string_view handle)> handleLiteral);

// Widths the server's columns have for the dialect's: BYTE(n) is kept as BIT(8n), and a character
// type of width n holds 4n characters, since texts are stored with "'", the double quote and "ß"
// written as four characters each, which the dialect's width does not count.
constexpr long ServerBitsPerByte = 8;
constexpr long ServerCharactersPerCharacter = 4;

// A column type of the dialect in PostgreSQL's words ("CLOB", "BYTE(2)", "DAY(2) TO ...").
std::string rewriteType(std::string_view type);

// A column a statement defines (CREATE TABLE, ALTER TABLE ... ADD [COLUMN], ALTER COLUMN ... TO)
// with the dialect's type it declares ("DOUBLE PRECISION", "BYTE VARYING"), names in the
// server's form.
struct DeclaredColumn {
    std::string table;
    std::string column;
    std::string type;
    // The tokens of a NOT NULL of the definition in the statement: NOT at the first, after NULL
    // the end; npos when there is none.
    size_t notNullBegin = std::string::npos;
    size_t notNullEnd = std::string::npos;
};
std::vector<DeclaredColumn> declaredColumns(std::string_view statement);

// The dialect keeps a column's NOT NULL as a check constraint of the table, named with this
// prefix and the column's name, which the catalogue lists among the checks and which is dropped
// like any constraint.
constexpr const char* NotNullCheckPrefix = "$NN_";
// The statement with every NOT NULL of a column definition written as that check constraint.
std::string withNotNullAsChecks(std::string_view statement);

// The statements of the dialect that the library answers itself, taken apart; nothing when the
// statement does not have the form. Names are as the statement wrote them.
// "ALTER COLUMN [<schema>.]<table>.<column> TO <type>"
struct AlteredColumn {
    std::string table;
    std::string column;
    std::string type;
};
std::optional<AlteredColumn> alteredColumn(const std::vector<Token>& tokens);
// "ALTER TABLE <table> DROP CONSTRAINT [<schema>.]<name> [CASCADE]"; the name without quotes.
struct DroppedConstraint {
    std::string table;
    std::string name;
    bool cascade = false;
};
std::optional<DroppedConstraint> droppedConstraint(const std::vector<Token>& tokens);
// "SET UNIQUE FOR <table> (<column>)" and "SELECT UNIQUE FROM <table>" (no column).
struct KeyCounter {
    std::string table;
    std::optional<std::string> column;
};
std::optional<KeyCounter> keyCounter(const std::vector<Token>& tokens);
// "ALTER TABLE <table> ADD FOREIGN KEY (<columns>) REFERENCES <table> (<columns>) ...": the
// statement with the quoted column names of both lists in capitals, as the server resolves them
// (the dialect writes them capitalized).
std::optional<std::string> foldedForeignKeyColumns(const std::vector<Token>& tokens);
// "ALTER TABLE <table> SET INDEX ...": options of the table's indexes.
bool setsIndexOptions(const std::vector<std::string>& words);

// 'text' with quotes doubled; "name" with double quotes doubled.
std::string quotedLiteral(std::string_view text);
std::string quotedName(std::string_view name);
// Whether the words begin with the prefix.
bool startsWith(const std::vector<std::string>& words, std::initializer_list<const char*> prefix);
// The literals of a statement, without quotes, in order.
std::vector<std::string> literalsOf(const std::vector<Token>& tokens);
// The text after the first `count` words and names, as the statement wrote it.
std::string textAfterWords(const std::vector<Token>& tokens, size_t count);
// The text without blanks at either end.
std::string trimmed(std::string_view text);
// The text of a literal or quoted-name token without its quotes.
std::string unquoted(const Token& token);

} // namespace fbstatement
