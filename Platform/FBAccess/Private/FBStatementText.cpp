/*
 * Statement text is taken apart and put together again here. splitStatements cuts a script into
 * statements without comments, tokenize breaks one into tokens whose texts joined give it back,
 * and rewriteTokens walks them to build what the server reads. Comments have to go first, as
 * tokenize has no kind for them. The remaining functions read names, literals and text out of
 * tokens, or quote a text for use in SQL. Nothing here talks to the server or keeps state between
 * calls.
 */
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_set>

namespace fbstatement {
namespace {

// The casts matter: the character functions are undefined for negative values, which a plain char
// can hold.
bool isWordStart(char character) { return std::isalpha(static_cast<unsigned char>(character)) || character == '_'; }
bool isWordCharacter(char character) { return std::isalnum(static_cast<unsigned char>(character)) || character == '_' || character == '$'; }
bool isDigit(char character) { return std::isdigit(static_cast<unsigned char>(character)); }
bool isBlank(char character) { return std::isspace(static_cast<unsigned char>(character)); }

// The end of the quotation opening at start (quote doubled inside it); the text's end when it is not closed.
size_t quotationEnd(std::string_view text, size_t start)
{
    // For 'it''s' the pair at 3 and 4 is stepped over, the quote at 6 closes, and 7 is returned,
    // one past it. The same code serves ' and ", since the quote is read from start.
    char quote = text[start];
    size_t index = start + 1;
    while (index < text.size()) {
        if (text[index] == quote) {
            if (index + 1 < text.size() && text[index + 1] == quote) {
                index += 2;
                continue;
            }
            return index + 1;
        }
        ++index;
    }
    return text.size();
}

// Words that are the dialect's keywords, types and functions rather than names: left unquoted.
const std::unordered_set<std::string>& keywords()
{
    // Entries must be in capitals, as words are upper-cased before the look-up. A word missing
    // here is quoted and so read by the server as a name; a word added here can no longer be an
    // unqualified name without quotes.
    static const std::unordered_set<std::string> words {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "AVG", "BETWEEN", "BIGINT", "BIT", "BLOB",
        "BOOLEAN", "BY", "BYTE", "CASCADE", "CASE", "CAST", "CHAR", "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH",
        "CHECK", "CLOB", "COALESCE", "COLUMN", "CONSTRAINT", "COUNT", "CREATE", "CROSS", "CURRENT_DATE",
        "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DATE", "DAY", "DEC", "DECIMAL",
        "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE",
        "EXISTS", "EXTRACT", "FALSE", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "HOUR",
        "IMMEDIATE", "IN", "INDEX", "INITIALLY", "INNER", "INSERT", "INT", "INTEGER", "INTERVAL", "INTO", "IS", "JOIN",
        "KEY", "LEFT", "LIKE", "LONGINT", "LOWER", "MAX", "MIN", "MINUTE", "MONTH", "NATIONAL", "NCHAR", "NOT", "NULL",
        "NUMERIC", "OF", "ON", "OPTION", "OR", "ORDER", "OUTER", "POSITION", "PRECISION", "PRIMARY", "PRIVILEGES",
        "PUBLIC", "REAL", "REFERENCES", "RESTRICT", "REVOKE", "RIGHT", "SCHEMA", "SECOND", "SELECT", "SET", "SMALLINT",
        "SOME", "SUBSTRING", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TINYINT", "TO", "TRIM", "TRUE", "UNION",
        "UNIQUE", "UPDATE", "UPPER", "USAGE", "USING", "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHERE", "WITH",
        "YEAR", "ZONE",
    };
    return words;
}

// The index of the next token after index that is not a blank; tokens.size() when there is none.
size_t nextSolid(const std::vector<Token>& tokens, size_t index)
{
    for (++index; index < tokens.size(); ++index)
        if (tokens[index].kind != Token::Kind::Space)
            return index;
    return tokens.size();
}

bool isSymbol(const std::vector<Token>& tokens, size_t index, std::string_view symbol)
{
    return index < tokens.size() && tokens[index].kind == Token::Kind::Symbol && tokens[index].text == symbol;
}

bool isWord(const std::vector<Token>& tokens, size_t index, std::string_view word)
{
    return index < tokens.size() && tokens[index].kind == Token::Kind::Word && upperCased(tokens[index].text) == word;
}

// The number of "(n)" starting at index, or -1 when the tokens there are not such a width.
long widthAt(const std::vector<Token>& tokens, size_t index, size_t* end)
{
    // Blanks between the three tokens are allowed. A form such as (10,2) is not a width and gives
    // -1. end is written only on success and then points at the ")".
    if (!isSymbol(tokens, index, "("))
        return -1;
    size_t number = nextSolid(tokens, index);
    if (number >= tokens.size() || tokens[number].kind != Token::Kind::Number)
        return -1;
    size_t closing = nextSolid(tokens, number);
    if (!isSymbol(tokens, closing, ")"))
        return -1;
    *end = closing;
    // strtol stops at the largest long when the number is too big, so the callers' limits still
    // hold for it.
    return std::strtol(tokens[number].text.c_str(), nullptr, 10);
}

// The PostgreSQL type of a FrontBase type word of a table definition, or nothing.
const char* renamedType(const std::string& word)
{
    // CLOB and BLOB lead to the domains that prepareBookkeeping creates. Null means that the word
    // is kept as it is.
    if (word == "TINYINT")
        return "SMALLINT";
    if (word == "LONGINT")
        return "BIGINT";
    if (word == "CLOB")
        return "\"_FBACCESS\".\"CLOB\"";
    if (word == "BLOB")
        return "\"_FBACCESS\".\"BLOB\"";
    return nullptr;
}

// The end of the comment opening at start: "/*" ... "*/", nested as the server nests them; the
// text's end when it is not closed.
size_t blockCommentEnd(std::string_view text, size_t start)
{
    int depth = 0;
    size_t index = start;
    while (index + 1 < text.size()) {
        if (text[index] == '/' && text[index + 1] == '*') {
            ++depth;
            index += 2;
        } else if (text[index] == '*' && text[index + 1] == '/') {
            index += 2;
            if (--depth == 0)
                return index;
        } else {
            ++index;
        }
    }
    return text.size();
}

// Widths of the server's character and bit types stay within what it accepts.
constexpr long LongestServerWidth = 10485760;

bool isCharacterTypeWord(const std::string& word) { return word == "CHAR" || word == "CHARACTER" || word == "VARCHAR" || word == "NCHAR"; }

} // namespace

// Returns the statements trimmed and without their ";". Empty ones are dropped, so ";;" adds
// nothing.
std::vector<std::string> splitStatements(std::string_view text)
{
    std::vector<std::string> statements;
    std::string current;
    auto take = [&] {
        if (auto statement = trimmed(current); !statement.empty())
            statements.push_back(std::move(statement));
        current.clear();
    };
    size_t index = 0;
    while (index < text.size()) {
        char character = text[index];
        if (character == '\'' || character == '"') {
            size_t end = quotationEnd(text, index);
            current += text.substr(index, end - index);
            index = end;
        } else if (character == '-' && index + 1 < text.size() && text[index + 1] == '-') {
            // Comments are left out, so that the server reads the statement as it is split here.
            size_t lineEnd = text.find('\n', index);
            // The line's end stays in the text and keeps the words before and after the comment
            // apart.
            index = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        } else if (character == '/' && index + 1 < text.size() && text[index + 1] == '*') {
            index = blockCommentEnd(text, index);
            current += ' ';
        } else if (character == ';') {
            take();
            ++index;
        } else {
            current += character;
            ++index;
        }
    }
    // The last statement may come without a ";".
    take();
    return statements;
}

// Each branch moves index by at least one character, so the loop ends and no character is lost.
// The branch for X'..' and B'..' stands before the one for words, which would otherwise take the
// letter as a name of its own.
std::vector<Token> tokenize(std::string_view statement)
{
    std::vector<Token> tokens;
    size_t index = 0;
    while (index < statement.size()) {
        char character = statement[index];
        size_t start = index;
        Token::Kind kind;
        if (isBlank(character)) {
            while (index < statement.size() && isBlank(statement[index]))
                ++index;
            kind = Token::Kind::Space;
        } else if (character == '\'') {
            index = quotationEnd(statement, index);
            kind = Token::Kind::Literal;
        } else if (character == '"') {
            index = quotationEnd(statement, index);
            kind = Token::Kind::QuotedName;
        } else if ((character == 'X' || character == 'x' || character == 'B' || character == 'b') && index + 1 < statement.size()
            && statement[index + 1] == '\'') {
            // The scan starts at the quote behind the letter, and the token keeps the letter;
            // unquoted removes it later.
            index = quotationEnd(statement, index + 1);
            kind = Token::Kind::Literal;
        } else if (isWordStart(character)) {
            while (index < statement.size() && isWordCharacter(statement[index]))
                ++index;
            kind = Token::Kind::Word;
        } else if (isDigit(character) || (character == '.' && index + 1 < statement.size() && isDigit(statement[index + 1]))) {
            // A sign is not part of a number: 1E-3 becomes "1E", "-" and "3", which still join to
            // the same text.
            while (index < statement.size() && (isDigit(statement[index]) || statement[index] == '.' || statement[index] == 'E'
                       || statement[index] == 'e'))
                ++index;
            kind = Token::Kind::Number;
        } else if (character == '@' && index + 1 < statement.size() && isDigit(statement[index + 1])) {
            ++index;
            while (index < statement.size() && isDigit(statement[index]))
                ++index;
            kind = Token::Kind::Handle;
        } else {
            // Symbols are single characters, so "<=" is two tokens; code that looks for a symbol
            // must compare one character at a time.
            ++index;
            kind = Token::Kind::Symbol;
        }
        tokens.push_back({kind, std::string(statement.substr(start, index - start))});
    }
    return tokens;
}

std::string upperCased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
    return result;
}

// Unquoted names ignore case and are answered in capitals, quoted ones keep theirs. Other kinds of
// token have no name and give the empty text.
std::string nameOf(const Token& token)
{
    if (token.kind == Token::Kind::Word)
        return upperCased(token.text);
    if (token.kind == Token::Kind::QuotedName)
        return unquoted(token);
    return std::string();
}

// Keeps only words and quoted names, so the word counts tested by the session's methods leave out
// symbols, numbers and literals. A quoted name is not upper-cased here.
std::vector<std::string> upperWords(const std::vector<Token>& tokens)
{
    std::vector<std::string> words;
    for (const auto& token : tokens)
        if (token.kind == Token::Kind::Word || token.kind == Token::Kind::QuotedName)
            words.push_back(nameOf(token));
    return words;
}

namespace {

// Declared ahead because rewrite and rewriteType call it before its definition.
std::string rewriteTokens(const std::vector<Token>& tokens, bool definesTypes, FunctionRef<std::string(std::string_view handle)> handleLiteral);

} // namespace

// Type words are translated only in statements that begin with CREATE or ALTER; elsewhere words
// such as BYTE and CLOB pass unchanged.
std::string rewrite(std::string_view statement, FunctionRef<std::string(std::string_view handle)> handleLiteral)
{
    std::vector<Token> tokens = tokenize(statement);
    // Skips a leading blank. For an empty statement the index 0 is out of range, which isWord
    // answers with false.
    size_t first = tokens.empty() || tokens[0].kind != Token::Kind::Space ? 0 : nextSolid(tokens, 0);
    return rewriteTokens(tokens, isWord(tokens, first, "CREATE") || isWord(tokens, first, "ALTER"), handleLiteral);
}

// A type on its own has no CREATE or ALTER in front to show that it is a definition, so that is
// stated here.
std::string rewriteType(std::string_view type)
{
    return rewriteTokens(tokenize(type), true, [](std::string_view) { return std::string(); });
}

namespace {

// Walks the tokens once and appends the server's form of each. previous and next are the
// neighbouring solid tokens. A branch that uses up several tokens moves index to the last of them,
// and the loop goes on behind it.
std::string rewriteTokens(const std::vector<Token>& tokens, bool definesTypes, FunctionRef<std::string(std::string_view handle)> handleLiteral)
{
    std::string result;
    // tokens.size() stands for "no token yet"; isSymbol and isWord answer false for it.
    size_t previous = tokens.size();
    bool afterLibrarySchema = false;
    for (size_t index = 0; index < tokens.size(); ++index) {
        const Token& token = tokens[index];
        size_t next = nextSolid(tokens, index);
        if (token.kind == Token::Kind::Space) {
            result += token.text;
            continue;
        }
        if (token.kind == Token::Kind::Handle) {
            std::string literal = handleLiteral(token.text);
            // An empty answer means that the handle has no literal, and its text stays in the
            // statement.
            result += literal.empty() ? token.text : literal;
        } else if (token.kind == Token::Kind::QuotedName) {
            // The library's catalogue views answer to their names in any case.
            bool library = upperCased(unquoted(token)) == "INFORMATION_SCHEMA" || (afterLibrarySchema && isSymbol(tokens, previous, "."));
            result += library ? quotedName(upperCased(unquoted(token))) : token.text;
        } else if (token.kind != Token::Kind::Word) {
            if (isSymbol(tokens, index, "(") && isSymbol(tokens, next, ")") && isWord(tokens, previous, "IN")) {
                // An empty list matches nothing; PostgreSQL has no such list, but an empty subquery.
                result += "(SELECT NULL WHERE FALSE)";
                // The closing bracket is already in the replacement, so IN () becomes IN (SELECT
                // NULL WHERE FALSE).
                index = next;
            } else {
                result += token.text;
            }
        } else {
            std::string word = upperCased(token.text);
            // Next to a "." even a keyword is a name: T.DATE becomes "T"."DATE", while DATE alone
            // stays the type.
            bool qualified = isSymbol(tokens, previous, ".") || isSymbol(tokens, next, ".");
            size_t widthEnd = 0;
            if (qualified || !keywords().count(word)) {
                // The quotes keep the capitals, since the server folds unquoted names to lower
                // case.
                result += quotedName(word);
            } else if (word == "INTERVAL" && isSymbol(tokens, next, "-")) {
                // Never "--" after a minus before it, which the server would read as a comment.
                result += !result.empty() && result.back() == '-' ? " - INTERVAL " : "- INTERVAL ";
                // The minus has been written in front of INTERVAL, so the one behind it is
                // skipped: INTERVAL -'5' DAY becomes - INTERVAL '5' DAY.
                index = next;
            } else if (word == "DAY" && widthAt(tokens, next, &widthEnd) >= 0 && isWord(tokens, nextSolid(tokens, widthEnd), "TO")) {
                // The server takes no precision on the leading field, so DAY(2) TO SECOND becomes
                // DAY TO SECOND. Without a following TO the text is left as it is.
                result += word;
                index = widthEnd;
            } else if (definesTypes && word == "BYTE") {
                // Bytes are kept as bit strings, so that X'..' literals fit them unchanged.
                size_t varying = nextSolid(tokens, index);
                bool isVarying = isWord(tokens, varying, "VARYING");
                size_t widthStart = isVarying ? nextSolid(tokens, varying) : next;
                long width = widthAt(tokens, widthStart, &widthEnd);
                result += isVarying ? "BIT VARYING" : "BIT";
                if (width >= 0) {
                    // The width is limited before it is multiplied, so the product can neither
                    // overflow nor pass LongestServerWidth, even for a number that strtol cut off.
                    result += "(" + std::to_string(std::min(width, LongestServerWidth / ServerBitsPerByte) * ServerBitsPerByte) + ")";
                    index = widthEnd;
                } else if (isVarying) {
                    // VARYING has been written already; without this step the loop would write it
                    // a second time.
                    index = varying;
                }
            } else if (definesTypes && isCharacterTypeWord(word)) {
                // Only a form with a width is rewritten as a whole. Without one just the type word
                // is written here, and a VARYING behind it is left to the next turn, where it
                // passes as a keyword.
                size_t varying = nextSolid(tokens, index);
                bool isVarying = isWord(tokens, varying, "VARYING");
                size_t widthStart = isVarying ? nextSolid(tokens, varying) : next;
                long width = widthAt(tokens, widthStart, &widthEnd);
                result += word;
                if (width >= 0) {
                    // A character of the dialect may need several of the server's, so the width
                    // grows by that factor, limited first in the same way as for BYTE.
                    result += std::string(isVarying ? " VARYING" : "") + "("
                        + std::to_string(std::min(width, LongestServerWidth / ServerCharactersPerCharacter) * ServerCharactersPerCharacter) + ")";
                    index = widthEnd;
                }
            } else if (const char* type = definesTypes ? renamedType(word) : nullptr) {
                result += type;
            } else {
                result += word;
            }
        }
        // Remembers that the schema's name has just been seen, so that INFORMATION_SCHEMA."users"
        // finds the view "USERS". A "." keeps the flag, blanks never reach this point, and any
        // other symbol, number, literal or handle clears it.
        if (token.kind == Token::Kind::Word || token.kind == Token::Kind::QuotedName)
            afterLibrarySchema = upperCased(nameOf(token)) == "INFORMATION_SCHEMA";
        else if (!isSymbol(tokens, index, "."))
            afterLibrarySchema = false;
        // index may have moved on in a branch above, and previous must name the last token used:
        // after a BYTE with a width that is the ")".
        previous = index < tokens.size() && tokens[index].kind != Token::Kind::Space ? index : previous;
    }
    return result;
}

} // namespace


namespace {

// The text between quotes, each quote inside it doubled.
std::string enclosed(std::string_view text, char quote)
{
    // Doubling keeps a quote inside the text from ending it: it's becomes 'it''s' as a literal.
    std::string result(1, quote);
    for (char character : text) {
        if (character == quote)
            result += quote;
        result += character;
    }
    return result + quote;
}

} // namespace

std::string quotedLiteral(std::string_view text) { return enclosed(text, '\''); }
std::string quotedName(std::string_view name) { return enclosed(name, '"'); }

// Compares exactly, so the words must already be in capitals. More words may follow; callers for
// which that matters test the size as well.
bool startsWith(const std::vector<std::string>& words, std::initializer_list<const char*> prefix)
{
    if (words.size() < prefix.size())
        return false;
    size_t index = 0;
    for (const char* word : prefix)
        if (words[index++] != word)
            return false;
    return true;
}

// The literals of a statement, without quotes, in order.
std::vector<std::string> literalsOf(const std::vector<Token>& tokens)
{
    // X'..' and B'..' count as literals too and come without their letter.
    std::vector<std::string> literals;
    for (const auto& token : tokens)
        if (token.kind == Token::Kind::Literal)
            literals.push_back(unquoted(token));
    return literals;
}

// The text after the first n words, as the statement wrote it.
std::string textAfterWords(const std::vector<Token>& tokens, size_t count)
{
    // The blank after the last counted word is still in the result, so callers trim it. With fewer
    // than count words the result is empty.
    std::string rest;
    size_t seen = 0;
    for (const auto& token : tokens) {
        if (seen >= count) {
            rest += token.text;
            continue;
        }
        if (token.kind == Token::Kind::Word || token.kind == Token::Kind::QuotedName)
            ++seen;
    }
    return rest;
}

// Text made only of blanks gives the empty text. Past that test the second search is sure to find
// a character.
std::string trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string unquoted(const Token& token)
{
    std::string_view text = token.text;
    // Drops the X or B in front, so that the first character is the quote in either form.
    if (token.kind == Token::Kind::Literal && !text.empty() && text[0] != '\'')
        text.remove_prefix(1);
    // A single quote that was opened at the very end and never closed has nothing inside and is
    // returned as it is.
    if (text.size() < 2)
        return std::string(text);
    char quote = text.front();
    std::string result;
    for (size_t index = 1; index + 1 < text.size(); ++index) {
        result += text[index];
        // Of a doubled quote the first is kept and the second skipped: "a""b" gives a"b.
        if (text[index] == quote && text[index + 1] == quote)
            ++index;
    }
    return result;
}

} // namespace fbstatement
