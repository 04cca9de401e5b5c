// Fuzz target of the statement rewriter: every text goes through each step that takes statements
// of the dialect apart (splitting, tokens, the statements the library answers itself, the rewrite
// into the server's dialect, the columns a definition declares). Besides the sanitizers' checks,
// the rewrite of one statement must stay one statement without comments, as the server reads it.

#include "Platform/FBAccess/Private/FBStatementText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void requireOneStatement(const std::string& statement, const std::string& rewritten)
{
    auto split = fbstatement::splitStatements(rewritten);
    std::string whole = fbstatement::trimmed(rewritten);
    if ((split.empty() && whole.empty()) || (split.size() == 1 && split.front() == whole))
        return;
    std::fprintf(stderr, "the rewrite of \"%s\" is \"%s\": no longer one statement without comments\n", statement.c_str(), rewritten.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto handleLiteral = [](std::string_view handle) { return handle == "@1" ? std::string("'large'") : std::string(); };
    for (const std::string& statement : fbstatement::splitStatements(text)) {
        auto tokens = fbstatement::tokenize(statement);
        fbstatement::upperWords(tokens);
        fbstatement::literalsOf(tokens);
        fbstatement::textAfterWords(tokens, 3);
        fbstatement::alteredColumn(tokens);
        fbstatement::droppedConstraint(tokens);
        fbstatement::keyCounter(tokens);
        auto folded = fbstatement::foldedForeignKeyColumns(tokens);
        auto checked = fbstatement::withNotNullAsChecks(folded.value_or(statement));
        requireOneStatement(statement, fbstatement::rewrite(checked, handleLiteral));
        fbstatement::declaredColumns(statement);
    }
    fbstatement::rewriteType(text);
    return 0;
}
