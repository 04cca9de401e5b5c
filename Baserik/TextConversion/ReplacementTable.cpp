/*
 * Keeps a sorted list of keys and a bit set of their first characters, and uses both to find or
 * replace keys in UTF-16 text. Construction drops empty and repeated keys before sorting.
 * Searching tests the bit set first and goes to the sorted list only where a key could start. The
 * entry pointers in matches point into the table, so they must not outlive it.
 */
#include "Baserik/TextConversion/ReplacementTable.h"

#include <algorithm>

namespace {

// matchAt depends on this order: grouping by first character allows its binary search, and longer
// keys first make its first hit the longest one. Reading front() requires keys that are not empty.
bool entryOrder(const ReplacementTable::Entry& left, const ReplacementTable::Entry& right)
{
    if (left.key.front() != right.key.front())
        return left.key.front() < right.key.front();
    return left.key.size() > right.key.size();
}

} // namespace

ReplacementTable::ReplacementTable(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> entries)
    : ReplacementTable([&] {
        std::vector<Entry> converted;
        converted.reserve(entries.size());
        for (const auto& [key, replacement] : entries)
            converted.push_back({std::u16string(key), std::u16string(replacement)});
        return converted;
    }())
{
}

ReplacementTable::ReplacementTable(std::vector<Entry> entries)
{
    for (Entry& entry : entries) {
        // Runs against the entries kept so far, before the sort, so that the earliest of two equal
        // keys stays.
        bool known = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& existing) { return existing.key == entry.key; });
        if (entry.key.empty() || known)
            continue;
        // Has to come before the move below, after which the key's contents can no longer be
        // relied on.
        firstCharacters_.set(entry.key.front());
        entries_.push_back(std::move(entry));
    }
    std::stable_sort(entries_.begin(), entries_.end(), entryOrder);
}

// Joining in argument order lets the constructor keep the earlier table's entry for a shared key.
// Length still decides between different keys: a longer key of a later table beats a shorter one
// of an earlier table.
ReplacementTable ReplacementTable::merged(std::initializer_list<const ReplacementTable*> tables)
{
    std::vector<Entry> entries;
    for (const ReplacementTable* table : tables)
        entries.insert(entries.end(), table->entries_.begin(), table->entries_.end());
    return ReplacementTable(std::move(entries));
}

const ReplacementTable::Entry* ReplacementTable::matchAt(std::u16string_view text, size_t position) const
{
    char16_t first = text[position];
    // Lands on the longest key with this first character, or on a later group when there is none,
    // which ends the loop below at once.
    auto candidate = std::lower_bound(entries_.begin(), entries_.end(), first,
        [](const Entry& entry, char16_t character) { return entry.key.front() < character; });
    std::u16string_view rest = text.substr(position);
    for (; candidate != entries_.end() && candidate->key.front() == first; ++candidate) {
        if (rest.starts_with(candidate->key))
            return &*candidate;
    }
    return nullptr;
}

std::optional<ReplacementTable::Match> ReplacementTable::find(std::u16string_view text, size_t from, size_t end) const
{
    // Cutting the text at `end` keeps a key that starts inside but runs past it from matching; a
    // shorter key may then match instead.
    text = text.substr(0, std::min(end, text.size()));
    for (size_t position = from; position < text.size(); ++position) {
        if (!firstCharacters_.test(text[position]))
            continue;
        if (const Entry* entry = matchAt(text, position))
            return Match {position, entry};
    }
    return std::nullopt;
}

std::u16string ReplacementTable::apply(std::u16string_view text) const
{
    std::u16string result;
    apply(text, result);
    return result;
}

void ReplacementTable::apply(std::u16string_view text, std::u16string& result) const
{
    // `text` must not be a view of `result`, which is emptied before the text is read.
    result.clear();
    result.reserve(text.size() + text.size() / 8);
    size_t copiedUpTo = 0;
    for (size_t position = 0; position < text.size();) {
        const Entry* entry = firstCharacters_.test(text[position]) ? matchAt(text, position) : nullptr;
        if (!entry) {
            ++position;
            continue;
        }
        // Unmatched text is copied in whole stretches. With "##" as a key, "a##b" matches at 1:
        // "a" and the replacement are added, position moves to 3, and the final append adds "b".
        result.append(text.substr(copiedUpTo, position - copiedUpTo));
        result.append(entry->replacement);
        position += entry->key.size();
        copiedUpTo = position;
    }
    result.append(text.substr(copiedUpTo));
}

void ReplacementTable::applyInPlace(std::u16string& text) const
{
    if (find(text, 0, text.size()))
        text = apply(text);
}
