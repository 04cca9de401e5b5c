// A book as LaTeX through the export's generator side, without a form: chapters by sortIndex,
// ties by key, each with its documents by sortIndex.
#include "Docuvane/tests/DocumentExportTestSupport.h"

#include "Docuvane/Documents/SDMLaTeXExport.h"

namespace {

// The test builds a book record with chapters and documents in the database context and compares
// the LaTeX the exporter makes of it with the full expected text. The helpers link the records
// from both sides, and the exporter is then given the book as its subject, begun, and asked for
// content and abstract. Records are made out of order on purpose, so that creation order cannot
// pass for sorting.
class BookLatexTest : public DocumentExportTest {
protected:
    Ref<OVObject> chapterOf(OVObject& book, const char* title, int sortIndex)
    {
        auto chapter = insertRecord("SDM_Chapter");
        chapter->takeValueForKey(text(title).get(), text("title").get());
        chapter->takeValueForKey(Number::numberWithInt(sortIndex).get(), text("sortIndex").get());
        book.addObjectToBothSidesOfRelationshipWithKey(chapter.get(), *text("chapters"));
        return chapter;
    }
    void addDocument(OVObject& chapter, const char* body, int sortIndex)
    {
        // A document hangs on its chapter through this linking record, which also carries the
        // sortIndex; the document itself has no part in the ordering.
        auto entry = insertRecord("SDM_Chapter_sections");
        entry->takeValueForKey(Number::numberWithInt(sortIndex).get(), text("sortIndex").get());
        auto documentRoot = newDocument();
        documentRoot->takeValueForKey(text(body).get(), text("body").get());
        entry->takeValueForKey(documentRoot.get(), text("section").get());
        chapter.addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("chapter_sections"));
    }
};

} // namespace

TEST_F(BookLatexTest, ChaptersComeBySortIndexThenKeyWithTheirDocumentsInOrder)
{
    auto book = insertRecord("SDM_Book");
    // Made in this order: "Later" and "Tied B" share a sortIndex with "Tied A" made before them.
    auto last = chapterOf(*book, "Later", 5);
    auto tiedA = chapterOf(*book, "Tied A", 2);
    auto tiedB = chapterOf(*book, "Tied B", 2);
    auto first = chapterOf(*book, "First", 1);
    addDocument(*first, "second words", 2);
    addDocument(*first, "first words", 1);
    addDocument(*tiedA, "a words", 0);
    addDocument(*tiedB, "b words", 0);
    addDocument(*last, "last words", 0);

    SDMLaTeXExport exported;
    exported.setSubject(book.get());
    // The export is begun after the subject is set and before any text is asked for.
    exported.beginExport();
    const std::string latex = exported.contentLatex(identifierDic.get());
    const auto chapter = [](OVObject& record, const char* title) { return "\\chapter{\\label{section" + keyOf(record) + "}" + title + "}\n"; };
    // Document bodies follow one another with nothing between them, hence "first wordssecond
    // words".
    EXPECT_EQ(latex, chapter(*first, "First") + "first wordssecond words" + chapter(*tiedA, "Tied A") + "a words" + chapter(*tiedB, "Tied B") + "b words"
                         + chapter(*last, "Later") + "last words");
    EXPECT_EQ(exported.abstractLatex(identifierDic.get(), true), "\\tableofcontents\n\n") << "an empty abstract: the table of contents alone";
    book->takeValueForKey(text("In short.").get(), text("abstract").get());
    EXPECT_EQ(exported.abstractLatex(identifierDic.get(), true), "\\frontmatter\nIn short.\n\\mainmatter\n\\tableofcontents\n\n");
    // The flag governs the table of contents alone; the abstract keeps its front matter.
    EXPECT_EQ(exported.abstractLatex(identifierDic.get(), false), "\\frontmatter\nIn short.\n\\mainmatter\n");
    exported.setSubject(first.get());
    EXPECT_EQ(exported.abstractLatex(identifierDic.get(), true), "") << "a record without abstract attribute gets no table of contents";
    // This setting is static and outlasts the test, so it is set to "section" for the tests that
    // run afterwards.
    SDMSection::setHighestSectionTag(*text("section"));
}
