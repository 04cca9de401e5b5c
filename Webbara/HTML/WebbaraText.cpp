/*
 * Replaces text inside a page's characters and tests markup for blankness.
 */
#include "Webbara/HTML/WebbaraText.h"

size_t replaceAllOccurrences(std::u16string& text, std::u16string_view target, std::u16string_view replacement)
{
    // An empty target is found at every position without moving the search on, so the loop below
    // would not end.
    if (target.empty())
        return 0;
    size_t found = text.find(target);
    if (found == std::u16string::npos)
        return 0;
    std::u16string result;
    result.reserve(text.size());
    size_t from = 0;
    size_t count = 0;
    // The search goes on in the unchanged text, so a replacement that contains the target is not
    // replaced again: "a" by "aa" turns "aba" into "aabaa" and answers 2.
    for (; found != std::u16string::npos; found = text.find(target, from)) {
        result.append(text, from, found - from);
        result.append(replacement);
        from = found + target.size();
        ++count;
    }
    result.append(text, from, std::u16string::npos);
    text.swap(result);
    return count;
}

// An empty target counts as not found and leaves the text alone.
bool replaceFirstOccurrence(std::u16string& text, std::u16string_view target, std::u16string_view replacement)
{
    size_t found = target.empty() ? std::u16string::npos : text.find(target);
    if (found == std::u16string::npos)
        return false;
    text.replace(found, target.size(), replacement);
    return true;
}

// Nil counts as blank, and so do tabs and carriage returns.
bool isBlankMarkup(const String* markup)
{
    if (!markup)
        return true;
    for (char16_t character : markup->characters())
        if (character != u' ' && character != u'\n' && character != u'\r' && character != u'\t')
            return false;
    return true;
}
