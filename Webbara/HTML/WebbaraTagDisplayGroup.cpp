/*
 * Parses a comma-separated list of keys and flags into sort orderings, kept in the order they are
 * written. The text is first copied without its blanks, then walked once from comma to comma; an
 * empty text gives an empty array.
 */
#include "Webbara/HTML/WebbaraTagDisplayGroup.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

Ref<Array> WebbaraTagDisplayGroup::sortOrderingsFromString(const String* text)
{
    if (!text)
        return nullptr;
    std::u16string compact;
    for (char16_t character : text->characters())
        if (character != u' ')
            compact.push_back(character);
    auto orderings = MutableArray::array();
    size_t start = 0;
    while (start <= compact.size()) {
        size_t comma = compact.find(u',', start);
        std::u16string_view part(compact.data() + start, (comma == std::u16string::npos ? compact.size() : comma) - start);
        size_t colon = part.find(u':');
        // A part such as ":YES" has its colon at 0 and so no key, and is skipped. "a:b:YES" gives
        // the key "a" and the flag "B:YES", which is not "YES".
        if (colon != std::u16string_view::npos && colon > 0) {
            auto flag = String::withCharacters(std::u16string(part.substr(colon + 1)))->uppercaseString();
            orderings->addObject(
                SRSortOrdering::sortOrderingWithKey(*String::withCharacters(std::u16string(part.substr(0, colon))), flag->isEqualToASCII("YES")).get());
        }
        if (comma == std::u16string::npos)
            break;
        start = comma + 1;
    }
    return orderings;
}
