#pragma once

#include "Platform/Core/Values/Range.h"

#include <bitset>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Texts mapped to replacement texts, applied in one pass from left to right: at each position
// the longest key that matches is replaced and the scan goes on after it, so a replacement is
// never examined again. The conversions for LaTeX, HTML, ASCII and XML are each one such table.
class ReplacementTable {
public:
    struct Entry {
        std::u16string key;
        std::u16string replacement;
    };
    struct Match {
        size_t location;
        const Entry* entry;
    };

    // Keys must not be empty; of two entries with the same key the first counts.
    ReplacementTable(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> entries);
    explicit ReplacementTable(std::vector<Entry> entries);
    // The entries of several tables, earlier tables winning for a key they share.
    static ReplacementTable merged(std::initializer_list<const ReplacementTable*> tables);

    // The first match that starts at or after `from` and ends by `end`.
    std::optional<Match> find(std::u16string_view text, size_t from, size_t end) const;
    std::u16string apply(std::u16string_view text) const;
    // Writes the result into `result`, replacing its contents and reusing its capacity.
    void apply(std::u16string_view text, std::u16string& result) const;
    // Leaves the text alone (no copy) when no key occurs in it.
    void applyInPlace(std::u16string& text) const;

    bool hasKeyStartingWith(char16_t character) const noexcept { return firstCharacters_.test(character); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

private:
    const Entry* matchAt(std::u16string_view text, size_t position) const;

    // Sorted by first character, longer keys first.
    std::vector<Entry> entries_;
    std::bitset<65536> firstCharacters_;
};
