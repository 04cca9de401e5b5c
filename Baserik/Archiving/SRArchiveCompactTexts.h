#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The archive's texts in the exact compact form that the property-list writer gives them, written
// and scanned directly. The scanners accept nothing else (no blanks, comments, other quoting,
// trailing commas, numbers with leading zeros, repeated class names or indexes) and answer nullopt
// instead, so that the reader can fall back on the property-list parser, which accepts every form
// and names what is wrong. Identifiers and class indexes are at most nine digits, lengths at most
// twelve.
namespace archive_compact_texts {

// -1 stands for the missing object.
std::optional<std::vector<int64_t>> scanIdents(std::span<const uint8_t> text);

struct Entry {
    // -1 for the entry of a missing object, which has neither identifier nor length.
    int64_t classIndex = -1;
    int64_t identifier = -1;
    std::optional<uint64_t> length;
};

std::optional<std::vector<Entry>> scanContent(std::span<const uint8_t> text);

// The class index text for the class names numbered by their position: "{" name "=" index ";" ...
// "}" sorted by name. nullopt when a name is not one that the writer leaves unquoted.
std::optional<std::string> classIndexText(const std::vector<const std::string*>& classNames);

// The class names (views into the text) and their indexes, ordered by index.
std::optional<std::vector<std::pair<std::string_view, int64_t>>> scanClassIndex(std::span<const uint8_t> text);

} // namespace archive_compact_texts
