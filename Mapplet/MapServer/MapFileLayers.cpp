/*
 * Collects the layer names of a MapServer map file. The text is first cut into tokens; a walk over
 * them then keeps a stack of the open blocks, so that a NAME counts only directly inside a LAYER
 * and not in the map or in a class. The names come back as a set, without duplicates or file
 * order, and an unreadable file gives an empty one.
 */
#include "Mapplet/MapServer/MapFileLayers.h"

#include "Baserik/Logging/SRLog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// The keywords that open a block, which END closes. SYMBOL opens one only in the map itself
// (inside a style it names the symbol to draw).
constexpr std::string_view BlockKeywords[] = {"MAP", "WEB", "LAYER", "CLASS", "STYLE", "LABEL", "LEADER", "LEGEND", "SCALEBAR",
    "QUERYMAP", "REFERENCE", "PROJECTION", "METADATA", "VALIDATION", "FEATURE", "POINTS", "OUTPUTFORMAT", "JOIN", "GRID", "CLUSTER",
    "COMPOSITE", "PATTERN", "SCALETOKEN", "VALUES"};

struct MapFileToken {
    std::string text;
    // Marks a value that can never be a keyword, so a text "END" in quotes closes no block.
    bool quoted = false;
};

// Comments are dropped and quotes removed, with no escapes inside them. A quote that is not closed
// runs to the end of the source, as min turns the failed search into the source's size.
std::vector<MapFileToken> mapFileTokens(std::string_view source)
{
    std::vector<MapFileToken> tokens;
    for (size_t position = 0; position < source.size();) {
        char character = source[position];
        if (std::isspace(static_cast<unsigned char>(character))) {
            ++position;
        } else if (character == '#') {
            position = std::min(source.find('\n', position), source.size());
        } else if (character == '"' || character == '\'') {
            size_t end = std::min(source.find(character, position + 1), source.size());
            tokens.push_back({std::string(source.substr(position + 1, end - position - 1)), true});
            position = end + 1;
        } else {
            size_t end = position;
            while (end < source.size() && !std::isspace(static_cast<unsigned char>(source[end])) && source[end] != '#')
                ++end;
            tokens.push_back({std::string(source.substr(position, end - position)), false});
            position = end;
        }
    }
    return tokens;
}

std::string upperCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char character) { return std::toupper(character); });
    return text;
}

bool opensBlock(const std::string& keyword, const std::vector<std::string>& blocks)
{
    if (keyword == "SYMBOL")
        return blocks.empty() || blocks.back() == "MAP";
    return std::find(std::begin(BlockKeywords), std::end(BlockKeywords), keyword) != std::end(BlockKeywords);
}

} // namespace

std::set<std::string> layerNamesOfMapFile(const String& path)
{
    std::ifstream file(path.utf8(), std::ios::binary);
    if (!file) {
        SRLog("The map configuration file %@ cannot be read; no layer of it is known", &path);
        return {};
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    std::vector<MapFileToken> tokens = mapFileTokens(contents.str());
    std::vector<std::string> blocks;
    std::set<std::string> names;
    for (size_t index = 0; index < tokens.size(); ++index) {
        if (tokens[index].quoted)
            continue;
        // Upper case serves the comparison only; a name is stored as written. Taking it also moves
        // the index on, so a layer called Grid does not open a block.
        std::string keyword = upperCased(tokens[index].text);
        if (keyword == "END" && !blocks.empty())
            blocks.pop_back();
        else if (opensBlock(keyword, blocks))
            blocks.push_back(keyword);
        else if (keyword == "NAME" && !blocks.empty() && blocks.back() == "LAYER" && index + 1 < tokens.size())
            names.insert(tokens[++index].text);
    }
    return names;
}
