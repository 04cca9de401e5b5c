#include "Quarivo/Files/EMLHeaderLookup.h"

#include <algorithm>

namespace {

char asciiLower(char character) { return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character; }

bool equalIgnoringASCIICase(std::string_view one, std::string_view other)
{
    return one.size() == other.size()
        && std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// Where "<lead><tag>:" starts, the lead included; npos when it is not there.
size_t findTagWithLead(std::string_view text, std::string_view lead, std::string_view tag, bool ignoringCase)
{
    const size_t length = lead.size() + tag.size() + 1;
    for (size_t at = 0; at + length <= text.size(); ++at) {
        const std::string_view candidate = text.substr(at, length);
        if (!candidate.starts_with(lead) || candidate.back() != ':')
            continue;
        const std::string_view name = candidate.substr(lead.size(), tag.size());
        if (ignoringCase ? equalIgnoringASCIICase(name, tag) : name == tag)
            return at;
    }
    return std::string_view::npos;
}

// The end of the line that starts at the position: its line feed, or a carriage return before it;
// npos without a line feed.
size_t lineEnd(std::string_view text, size_t start)
{
    const size_t lineFeed = text.find('\n', start);
    if (lineFeed == std::string_view::npos)
        return lineFeed;
    const size_t carriageReturn = text.find('\r', start);
    return carriageReturn < lineFeed ? carriageReturn : lineFeed;
}

// The start of the line after the one that ends at the position (a carriage return and line feed
// count as one line end).
size_t nextLineStart(std::string_view text, size_t end)
{
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

} // namespace

std::optional<std::string_view> emlHeaderValue(std::string_view text, std::string_view tag)
{
    size_t colon = std::string_view::npos;
    struct Search {
        std::string_view lead;
        bool ignoringCase;
    };
    for (const Search& search : {Search {"\n", true}, Search {"\t", false}, Search {"", false}}) {
        const size_t found = findTagWithLead(text, search.lead, tag, search.ignoringCase);
        if (found != std::string_view::npos) {
            colon = found + search.lead.size() + tag.size();
            break;
        }
    }
    if (colon == std::string_view::npos)
        return std::nullopt;
    size_t start = colon + 1;
    size_t end = lineEnd(text, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    if (end == start) {
        start = nextLineStart(text, end);
        end = lineEnd(text, start);
        if (end == std::string_view::npos)
            return std::nullopt;
    }
    std::string_view value = text.substr(start, end - start);
    const size_t first = value.find_first_not_of(" \n\t");
    if (first == std::string_view::npos)
        return std::nullopt;
    return value.substr(first);
}
