#pragma once

#include <cstdint>

class OVObject;

// The numbering of a book's chapters (`SDM_Book.chapters`) and of a chapter's entries
// (`SDM_Chapter.chapter_sections`): siblings are ordered by `sortIndex`, equal ones by
// `txobjectId`, and renumbered 0, 1, 2 ... in that order. Class operations only.
class SDMBook {
public:
    static void updateSortIndexesForChaptersOfBook(OVObject& book);
    static void updateSortIndexesForChapterSectionsOfChapter(OVObject& chapter) { updateSortIndexesForChapterSectionsOfChapter(chapter, -1); }
    // With -1 renumbers the entries; with an index below their number gives each entry from that
    // position on the number position + 1, leaving the earlier ones (a gap at the index for an
    // entry to be inserted); with a larger index changes nothing.
    static void updateSortIndexesForChapterSectionsOfChapter(OVObject& chapter, int32_t insertionIndex);
};
