/*
 * Collects, by regular expression, the selector names that a source tree uses as literals.
 * scanSources() walks the tree and hands the text of each accepted file to scanText(), which adds
 * calls by name, with their place, and protocol operations to one shared SelectorScan. The match
 * is on plain text, not parsed code, so a literal inside a comment counts too.
 */
#include "SystemTests/SelectorScan.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// "Selector(", "Selector name(", "Selector name{", "Selector::existing(" followed by a literal.
const std::regex& selectorLiteral()
{
    // The character before "Selector" must not be a word character, which keeps out
    // OVSelector("neither"). \s also matches line breaks, so the literal may stand on the next
    // line.
    static const std::regex pattern(R"((?:^|[^\w])Selector(?:::existing)?\s*(?:\w+\s*)?[({]\s*"([^"]+)\")");
    return pattern;
}

// A protocol operation: method<Signature>("name") or onewayMethod<Arguments>("name"), the name
// possibly on the next line.
const std::regex& protocolOperation()
{
    // The signature may contain nested angle brackets but no semicolon or quote, so a match cannot
    // run on into another statement.
    static const std::regex pattern(R"((?:^|[^\w])(?:method|onewayMethod)<[^;"]*?>\(\s*"([^"]+)\")");
    return pattern;
}

// Test folders are skipped because their sample texts, such as Selector("fetch"), would count as
// calls.
bool isLeftOut(const std::filesystem::path& folder)
{
    const std::string name = folder.filename().string();
    return name.starts_with(".") || name.starts_with("build") || name == "tests" || name == "bench" || name == "fixtures"
        || name == "SystemTests";
}

bool isSource(const std::filesystem::path& file)
{
    const auto extension = file.extension();
    return extension == ".cpp" || extension == ".cc" || extension == ".h";
}

} // namespace

void scanText(const std::string& text, const std::string& path, SelectorScan& scan)
{
    size_t line = 1;
    size_t counted = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), selectorLiteral()); match != std::sregex_iterator(); ++match) {
        const auto position = static_cast<size_t>(match->position(1));
        // Counts only the line breaks since the previous match, so the text is walked once. The
        // position is that of the name, so "Selector(" with its literal on the next line reports
        // that next line.
        line += static_cast<size_t>(std::count(text.begin() + static_cast<long>(counted), text.begin() + static_cast<long>(position), '\n'));
        counted = position;
        scan.called.emplace((*match)[1].str(), path + ":" + std::to_string(line));
    }
    for (auto match = std::sregex_iterator(text.begin(), text.end(), protocolOperation()); match != std::sregex_iterator(); ++match)
        scan.protocolOperations.insert((*match)[1].str());
}

SelectorScan scanSources(const std::filesystem::path& root)
{
    SelectorScan scan;
    for (auto entry = std::filesystem::recursive_directory_iterator(root); entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        // Checked first because is_directory() and is_regular_file() follow links.
        if (entry->is_symlink()) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_directory()) {
            // Without this, only the folder's own entry would be skipped and its contents still
            // visited.
            if (isLeftOut(entry->path()))
                entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file() || !isSource(entry->path()))
            continue;
        std::ifstream file(entry->path());
        std::stringstream text;
        text << file.rdbuf();
        scanText(text.str(), std::filesystem::relative(entry->path(), root).string(), scan);
    }
    return scan;
}
