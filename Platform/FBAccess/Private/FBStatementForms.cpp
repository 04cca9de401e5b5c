/*
 * Each function here recognises one form of statement by the positions of its tokens and returns
 * the parts, or nothing when the form does not fit. SolidTokens lets them count positions without
 * minding blanks, and still cuts out table names and types as they were written. Tables, types and
 * the columns of AlteredColumn and KeyCounter keep their quotes for a later rewrite, whereas a
 * dropped constraint's name comes out unquoted.
 */
#include "Platform/FBAccess/Private/FBStatementText.h"

// The statements the library answers itself, taken apart. Every position is checked against the
// statement's tokens: the statements come from outside.

namespace fbstatement {
namespace {

// Numbers the tokens without the blanks and maps those positions back to the full list. It refers
// to the caller's vector without copying it, so the vector must outlive it.
class SolidTokens {
public:
    explicit SolidTokens(const std::vector<Token>& tokens) : tokens_(tokens), positions_(solidTokens(tokens)) {}

    size_t size() const { return positions_.size(); }
    // Null past the end lets the tests below be asked about any position without a bounds check of
    // their own.
    const Token* at(size_t position) const { return position < positions_.size() ? &tokens_[positions_[position]] : nullptr; }
    // The upper-cased word at the position; the empty text for anything else or past the end.
    std::string wordAt(size_t position) const
    {
        const Token* token = at(position);
        return token && token->kind == Token::Kind::Word ? nameOf(*token) : std::string();
    }
    bool isSymbolAt(size_t position, std::string_view symbol) const
    {
        const Token* token = at(position);
        return token && token->kind == Token::Kind::Symbol && token->text == symbol;
    }
    bool isNameAt(size_t position) const
    {
        const Token* token = at(position);
        return token && (token->kind == Token::Kind::Word || token->kind == Token::Kind::QuotedName);
    }
    // The text from the first solid token up to (not including) the last, as written, trimmed.
    std::string textBetween(size_t first, size_t end) const
    {
        // An empty or impossible range gives the empty text, which callers take as a missing part.
        if (first >= end || end > positions_.size())
            return std::string();
        // end may equal size(), which has no entry in positions_; the text then runs to the last
        // token.
        size_t stop = end < positions_.size() ? positions_[end] : tokens_.size();
        std::string text;
        for (size_t index = positions_[first]; index < stop; ++index)
            text += tokens_[index].text;
        return trimmed(text);
    }

private:
    const std::vector<Token>& tokens_;
    std::vector<size_t> positions_;
};

} // namespace

std::vector<size_t> solidTokens(const std::vector<Token>& tokens)
{
    std::vector<size_t> positions;
    for (size_t index = 0; index < tokens.size(); ++index)
        if (tokens[index].kind != Token::Kind::Space)
            positions.push_back(index);
    return positions;
}

// In ALTER COLUMN T.C TO INTEGER the solid tokens are ALTER 0, COLUMN 1, T 2, "." 3, C 4, TO 5 and
// INTEGER 6: the table is 2 up to 3, the column 4, the type 6 to the end.
std::optional<AlteredColumn> alteredColumn(const std::vector<Token>& tokens)
{
    SolidTokens solid(tokens);
    if (solid.wordAt(0) != "ALTER" || solid.wordAt(1) != "COLUMN")
        return std::nullopt;
    size_t to = 2;
    // The first unquoted TO ends the target, so a second one inside a type such as INTERVAL DAY TO
    // SECOND stays with the type. A column quoted as "TO" is not a word and does not stop the
    // search.
    while (to < solid.size() && solid.wordAt(to) != "TO")
        ++to;
    // The target is at least <table> . <column>: the column is the one name after the last ".".
    if (to >= solid.size() || to < 5 || !solid.isSymbolAt(to - 2, ".") || !solid.isNameAt(to - 1))
        return std::nullopt;
    AlteredColumn altered {solid.textBetween(2, to - 2), solid.at(to - 1)->text, solid.textBetween(to + 1, solid.size())};
    if (altered.table.empty() || altered.type.empty())
        return std::nullopt;
    return altered;
}

// ALTER TABLE T DROP CONSTRAINT S.K CASCADE has nine solid tokens: drop is 3, the name moves from
// 5 to 7, and 7 + 1 + 1 equals 9, so the form fits. The schema S is left out of the result.
std::optional<DroppedConstraint> droppedConstraint(const std::vector<Token>& tokens)
{
    SolidTokens solid(tokens);
    if (solid.wordAt(0) != "ALTER" || solid.wordAt(1) != "TABLE")
        return std::nullopt;
    // Zero can stand for "not found" because the search begins at 3, after ALTER TABLE and at
    // least one token of the table.
    size_t drop = 0;
    for (size_t position = 3; position + 2 < solid.size(); ++position)
        if (solid.wordAt(position) == "DROP" && solid.wordAt(position + 1) == "CONSTRAINT")
            drop = position;
    if (!drop)
        return std::nullopt;
    size_t nameAt = drop + 2;
    if (solid.isSymbolAt(nameAt + 1, ".") && solid.isNameAt(nameAt + 2))
        nameAt += 2;
    if (!solid.isNameAt(nameAt))
        return std::nullopt;
    DroppedConstraint dropped {solid.textBetween(2, drop), nameOf(*solid.at(nameAt)), solid.wordAt(nameAt + 1) == "CASCADE"};
    // The name, with or without CASCADE, must end the statement. Anything more, RESTRICT included,
    // gives nothing.
    if (nameAt + 1 + (dropped.cascade ? 1 : 0) != solid.size() || dropped.name.empty())
        return std::nullopt;
    return dropped;
}

std::optional<KeyCounter> keyCounter(const std::vector<Token>& tokens)
{
    SolidTokens solid(tokens);
    if (solid.wordAt(0) == "SELECT" && solid.wordAt(1) == "UNIQUE" && solid.wordAt(2) == "FROM") {
        KeyCounter counter {solid.textBetween(3, solid.size()), std::nullopt};
        return counter.table.empty() ? std::nullopt : std::optional<KeyCounter>(counter);
    }
    if (solid.wordAt(0) != "SET" || solid.wordAt(1) != "UNIQUE" || solid.wordAt(2) != "FOR")
        return std::nullopt;
    // SET UNIQUE FOR <table> ( <column> )
    const size_t count = solid.size();
    // The shortest form, SET UNIQUE FOR T ( C ), has seven solid tokens. The column is found from
    // the end because the table's name may take several tokens.
    if (count < 7 || !solid.isSymbolAt(count - 1, ")") || !solid.isNameAt(count - 2) || !solid.isSymbolAt(count - 3, "("))
        return std::nullopt;
    KeyCounter counter {solid.textBetween(3, count - 3), solid.at(count - 2)->text};
    return counter.table.empty() ? std::nullopt : std::optional<KeyCounter>(counter);
}

// Returns the whole statement with the quoted columns of both key lists in capitals: FOREIGN KEY
// ("id") REFERENCES "t" ("key") becomes FOREIGN KEY ("ID") REFERENCES "t" ("KEY"). Table names
// keep their case. Unquoted names are left alone, as rewrite puts those in capitals.
std::optional<std::string> foldedForeignKeyColumns(const std::vector<Token>& tokens)
{
    SolidTokens solid(tokens);
    if (solid.wordAt(0) != "ALTER" || solid.wordAt(1) != "TABLE")
        return std::nullopt;
    size_t foreign = 3;
    while (foreign + 1 < solid.size() && !(solid.wordAt(foreign) == "FOREIGN" && solid.wordAt(foreign + 1) == "KEY"))
        ++foreign;
    if (foreign + 1 >= solid.size())
        return std::nullopt;
    // Changes go into a copy with the same indexes, so positions found in tokens hold for folded
    // too.
    std::vector<Token> folded = tokens;
    std::vector<size_t> positions = solidTokens(tokens);
    // The first bracketed list after position: its quoted names in capitals; the position after it.
    auto foldListAfter = [&](size_t position) {
        while (position < positions.size() && !solid.isSymbolAt(position, "("))
            ++position;
        for (++position; position < positions.size() && !solid.isSymbolAt(position, ")"); ++position)
            if (Token& token = folded[positions[position]]; token.kind == Token::Kind::QuotedName)
                token.text = quotedName(upperCased(unquoted(token)));
        return position;
    };
    size_t references = foldListAfter(foreign + 2);
    while (references < positions.size() && solid.wordAt(references) != "REFERENCES")
        ++references;
    // Without REFERENCES the position is already past the end, and the call changes nothing.
    foldListAfter(references);
    std::string text;
    for (const auto& token : folded)
        text += token.text;
    return text;
}

// The search starts at 3, behind ALTER TABLE and one word of the table's name, so a table called
// SET is not taken for the keyword.
bool setsIndexOptions(const std::vector<std::string>& words)
{
    if (!startsWith(words, {"ALTER", "TABLE"}))
        return false;
    for (size_t index = 3; index + 1 < words.size(); ++index)
        if (words[index] == "SET" && words[index + 1] == "INDEX")
            return true;
    return false;
}

} // namespace fbstatement
