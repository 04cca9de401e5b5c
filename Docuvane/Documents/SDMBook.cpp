/*
 * Renumbers the chapters of a book and the entries of a chapter from their present order.
 */
#include "Docuvane/Documents/SDMBook.h"

#include "Docuvane/Documents/SDMSection.h"
#include "Platform/Core/Values/String.h"

#include <vector>

void SDMBook::updateSortIndexesForChaptersOfBook(OVObject& book)
{
    long long sortIndex = 0;
    for (OVObject* chapter : SDMSection::sortedMembers(book, *"chapters"_s))
        SDMSection::setSortIndex(*chapter, sortIndex++);
}

void SDMBook::updateSortIndexesForChapterSectionsOfChapter(OVObject& chapter, int32_t insertionIndex)
{
    const std::vector<OVObject*> entries = SDMSection::sortedMembers(chapter, *"chapter_sections"_s);
    if (insertionIndex >= 0 && static_cast<size_t>(insertionIndex) >= entries.size())
        return;
    // With four entries and index 2, the entries at positions 2 and 3 get 3 and 4, and number 2 is
    // free. An index of 4 has already returned above, as nothing follows the new entry.
    const size_t first = insertionIndex < 0 ? 0 : static_cast<size_t>(insertionIndex);
    const long long shift = insertionIndex < 0 ? 0 : 1;
    for (size_t position = first; position < entries.size(); ++position)
        SDMSection::setSortIndex(*entries[position], static_cast<long long>(position) + shift);
}
