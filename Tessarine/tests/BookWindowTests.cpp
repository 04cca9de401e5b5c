// The book window: "Create Book" opens it on the new book, whose chapters and entries are numbered,
// moved by drops and removed as the outline shows them; the abstract is stored in the book.

#include "Docuvane/Desktop/SDMBookController.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Docuvane/Documents/SDMBook.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"
#include "Tessarine/tests/TitlePanelAnswers.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The fixture creates a book through the program's own command and answers its title panel, so
// each test starts with an open book window. Helpers then build chapters and entries directly in
// the book's editing context, with numbers of the test's choosing, gaps and duplicates included.
// The tests call what drops, clicks and buttons lead to, and read the numbers back from the rows.
// Only what is saved can be counted in the database file.
class BookWindowTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        collectMessages();
        // Queued before createBook(), which asks for the title while it runs. The typed title then
        // names the window that the next lines wait for.
        answerTitlePanel("Collected Papers");
        controller->createBook(nullptr);
        ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Collected Papers") != nullptr; }));
        window = visibleWindowTitled("Collected Papers");
        auto* form = as<FBMarkupController>(window->delegate());
        ASSERT_TRUE(form);
        books = as<SDMBookController>(form->filesOwner());
        ASSERT_TRUE(books && books->book() && books->outlineView()) << "the book's viewer is the book form";
        // The context is taken from the form's own data source, so the rows that the helpers
        // insert live beside the book and can be related to it.
        context = books->bookDisplayGroup()->dataSource()->editingContext();
        book = books->book();
    }

    // The leading colons reach the shared function of the same name, which this member hides. A
    // null title cancels the panel, and an empty string confirms it without a title.
    void answerTitlePanel(const char* typed) { ::answerTitlePanel(windowAnswers, typed); }

    // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. The title stays
    // unset when none is given, as for chapter entries, which show their document's title.
    Ref<OVObject> insert(const char* entity, const char* title = nullptr)
    {
        auto row = context->createObjectForEntity(context->entityNamed(*text(entity), true).get());
        EXPECT_TRUE(row && context->insertObject(*row));
        if (title)
            row->takeValueForKey(text(title).get(), *text("title"));
        return row;
    }

    // The number is set by hand and not by the book's renumbering, so a test can begin with gaps
    // or with equal numbers.
    Ref<OVObject> chapter(const char* title, long long sortIndex)
    {
        auto made = insert("SDM_Chapter", title);
        // Sets both sides, so the book lists the chapter and the chapter knows its book without a
        // save or a new fetch.
        book->addObjectToBothSidesOfRelationshipWithKey(made.get(), *text("chapters"));
        setSortIndex(*made, sortIndex);
        return made;
    }

    // An entry is a row of its own between a chapter and a document. One document can therefore
    // stand in several entries, and an entry can be moved or removed while its document stays.
    Ref<OVObject> entry(OVObject& ofChapter, OVObject& document, long long sortIndex)
    {
        auto made = insert("SDM_Chapter_sections");
        ofChapter.addObjectToBothSidesOfRelationshipWithKey(made.get(), *text("chapter_sections"));
        made->takeValueForKey(&document, *text("section"));
        setSortIndex(*made, sortIndex);
        return made;
    }

    static void setSortIndex(OVObject& row, long long sortIndex) { row.takeValueForKey(Number::numberWithLongLong(sortIndex).get(), *text("sortIndex")); }
    static long long sortIndexOf(OVObject& row) { return SDMSection::sortIndexOf(row); }

    // The entries' documents' titles with their numbers, in the chapter's order.
    static std::vector<std::string> entriesOf(OVObject& ofChapter)
    {
        std::vector<std::string> shown;
        // The members come sorted by number, so the strings show order and number together: "two
        // 3" is the document "two" in the entry numbered 3.
        for (OVObject* each : SDMSection::sortedMembers(ofChapter, *text("chapter_sections")))
            shown.push_back(textOfValue(each->valueForKeyPath(*text("section.title")).get()) + " " + std::to_string(sortIndexOf(*each)));
        return shown;
    }

    // A class's records live in the table "C" and its row's key, each attribute in a column "A"
    // and its property row's key.
    std::string tableOf(const char* sdmClass) const
    {
        return "C" + textInFile(std::string("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = 'SDM.") + sdmClass + "'");
    }
    // Counts in the file, so rows inserted or removed since the last save do not show in the
    // result.
    long long rowsOf(const char* sdmClass) const { return countInFile(("SELECT COUNT(*) FROM " + tableOf(sdmClass)).c_str()); }

    // Plain pointers set by SetUp and not owned by the fixture; the rows that the helpers make are
    // returned as references for the test to hold.
    Window* window = nullptr;
    SDMBookController* books = nullptr;
    OVEditingContext* context = nullptr;
    OVObject* book = nullptr;
};

} // namespace

// Equal numbers are ordered by primary key: keys k1 < k2 < k3 numbered 5, 2, 5 become 1, 0, 2.
TEST_F(BookWindowTest, RenumberingOrdersByNumberThenByPrimaryKey)
{
    auto first = chapter("first", 5);
    auto second = chapter("second", 2);
    auto third = chapter("third", 5);
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    SDMBook::updateSortIndexesForChaptersOfBook(*book);
    EXPECT_EQ(sortIndexOf(*second), 0);
    EXPECT_EQ(sortIndexOf(*first), 1);
    EXPECT_EQ(sortIndexOf(*third), 2);

    // All four entries show the same document, as only their numbers matter here.
    auto document = insert("SDM_Document", "d");
    std::vector<Ref<OVObject>> entries;
    for (int index = 0; index < 4; ++index)
        entries.push_back(entry(*first, *document, index));
    // The second argument is an index to leave free: the entry at 0 stays and those at 1, 2 and 3
    // move up to 2, 3 and 4, which makes room for one entry at 1.
    SDMBook::updateSortIndexesForChapterSectionsOfChapter(*first, 1);
    EXPECT_EQ((std::vector<long long> {sortIndexOf(*entries[0]), sortIndexOf(*entries[1]), sortIndexOf(*entries[2]), sortIndexOf(*entries[3])}),
        (std::vector<long long> {0, 2, 3, 4}))
        << "a gap at index 1";
    // Four entries have the indexes 0 to 3, so 4 is past them. The last entry still has 4 from the
    // gap before, where an ordinary renumbering would have given it 3.
    SDMBook::updateSortIndexesForChapterSectionsOfChapter(*first, 4);
    EXPECT_EQ(sortIndexOf(*entries[3]), 4) << "an index past the entries changes nothing";
    // Without an index the numbers run on from 0, which closes the gap: 0, 2, 3, 4 become 0, 1, 2,
    // 3.
    SDMBook::updateSortIndexesForChapterSectionsOfChapter(*first);
    EXPECT_EQ(sortIndexOf(*entries[3]), 3);
}

// A drop is given as the records, the target row and an index. An index of -1 means onto the
// target itself, and a null target means a place between chapters. The steps build on each other,
// so changing one changes the numbers expected in all that follow.
TEST_F(BookWindowTest, DropsAppendDocumentsAndMoveEntriesRenumberingOnlyTheChaptersTheyTouch)
{
    auto a = chapter("A", 0);
    auto b = chapter("B", 1);
    auto c = chapter("C", 2);
    auto one = insert("SDM_Document", "one");
    auto two = insert("SDM_Document", "two");
    auto three = insert("SDM_Document", "three");
    auto four = insert("SDM_Document", "four");
    entry(*a, *one, 0);
    auto aTwo = entry(*a, *two, 1);
    // B's numbers have a gap that only a renumbering closes.
    auto bThree = entry(*b, *three, 3);
    entry(*b, *four, 7);

    // Two documents dropped on a chapter follow its entries.
    EXPECT_TRUE(books->acceptDroppedRecords({three.get(), four.get()}, a.get(), -1));
    // A had the numbers 0 and 1, so the two new entries take 2 and 3. They are entries of their
    // own: the ones B has for the same documents stay in B.
    EXPECT_EQ(entriesOf(*a), (std::vector<std::string> {"one 0", "two 1", "three 2", "four 3"}));

    // An entry dropped on its own chapter without an index goes last.
    EXPECT_TRUE(books->acceptDroppedRecords({aTwo.get()}, a.get(), -1));
    // The entry "two" leaves 1 for the end, so "three" goes from 2 to 1, "four" from 3 to 2, and
    // "two" takes 3.
    EXPECT_EQ(entriesOf(*a), (std::vector<std::string> {"one 0", "three 1", "four 2", "two 3"}));

    // Entries of A and B onto C: only B, the last one's chapter, is renumbered.
    auto aOne = SDMSection::sortedMembers(*a, *text("chapter_sections"))[0];
    // The order of the records matters: B's entry comes first and A's second, so A is the last
    // source. C was empty and numbers them 0 and 1 in the order given.
    EXPECT_TRUE(books->acceptDroppedRecords({bThree.get(), aOne}, c.get(), -1));
    EXPECT_EQ(entriesOf(*c), (std::vector<std::string> {"three 0", "one 1"}));
    EXPECT_EQ(entriesOf(*b), (std::vector<std::string> {"four 7"})) << "B keeps its gap: the last entry came from A";
    EXPECT_EQ(entriesOf(*a), (std::vector<std::string> {"three 0", "four 1", "two 2"})) << "A, the last source, is renumbered";
    EXPECT_EQ(textOfValue(one->valueForKey(*text("title")).get()), "one") << "documents stay";

    // Between chapters, entries join the chapter above the place.
    EXPECT_TRUE(books->acceptDroppedRecords({bThree.get()}, nullptr, 1));
    // Index 1 is the place between A at 0 and B at 1, so the chapter above it is A. The entry
    // joins A without displacing its first one.
    EXPECT_EQ(entriesOf(*a).front(), "three 0");

    // A chapter dropped before the first.
    EXPECT_TRUE(books->acceptDroppedRecords({c.get()}, nullptr, 0));
    // C moves from 2 to 0, and the chapters it passes move down by one: A from 0 to 1 and B from 1
    // to 2.
    EXPECT_EQ((std::vector<long long> {sortIndexOf(*c), sortIndexOf(*a), sortIndexOf(*b)}), (std::vector<long long> {0, 1, 2}));
    // None of the drops above was refused, since a refused one reports a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(BookWindowTest, AnyOtherDropReportsMessage19AndOpensTheDocumentOfTheTarget)
{
    auto a = chapter("A", 0);
    auto document = insert("SDM_Document", "Target document");
    auto target = entry(*a, *document, 0);
    auto other = insert("SDM_Document", "other");
    // Saved first, because the refused drop opens the target's document in a window of its own.
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    // A document dropped onto an entry.
    EXPECT_FALSE(books->acceptDroppedRecords({other.get()}, target.get(), -1));
    // Ends the test on any other count, since the next line reads the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("this drop is none of these"), std::string::npos) << messages[0];
    // The window that opens belongs to the document of the entry dropped upon, not to the dropped
    // document "other".
    EXPECT_TRUE(runUntil([] { return visibleWindowTitled("Target document") != nullptr; }));
    // An empty list of records is refused as well, even though the target is a chapter that would
    // take documents.
    EXPECT_FALSE(books->acceptDroppedRecords({}, a.get(), -1)) << "nothing dropped";
}

TEST_F(BookWindowTest, ChaptersAndDocumentsAreMadeInThePanelAndRemovedWithoutTheirDocuments)
{
    answerTitlePanel("Methods");
    books->addChapter();
    auto chapters = SDMSection::sortedMembers(*book, *text("chapters"));
    ASSERT_EQ(chapters.size(), 1u);
    // The sorted members are plain pointers. This reference keeps the chapter for the comparisons
    // made after it has been removed from the book.
    Ref<OVObject> methods(chapters[0]);
    EXPECT_FALSE(nilForNull(methods->valueForKey(*text("sortIndex")))) << "a new chapter has no number until the next renumbering";
    // Each addChapter() uses up one queued answer, so an answer is queued right before each call:
    // first Cancel, then a confirmed empty title.
    answerTitlePanel(nullptr);
    books->addChapter();
    answerTitlePanel("");
    books->addChapter();
    EXPECT_EQ(SDMSection::sortedMembers(*book, *text("chapters")).size(), 1u) << "Cancel and an empty title make none";

    OutlineView& outline = *books->outlineView();
    // createSection() adds to the chapter selected in the outline, so the chapter's row is
    // selected first.
    outline.selectRow(outline.rowForItem(methods.get()), false);
    answerTitlePanel("Sampling");
    books->createSection();
    EXPECT_EQ(entriesOf(*methods), (std::vector<std::string> {"Sampling 0"}));
    // The new entry is selected after it is made. The first remove() below relies on this, as it
    // takes the selected row.
    auto* selected = as<OVObject>(outline.itemAtRow(outline.selectedRow()));
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->isKindOfEntityNamed(*text("SDM_Chapter_sections")));
    // The title's column is looked up by the property's row in the file. The property belongs to
    // SDM.Section, and the document's row is counted in that class's table below.
    const std::string titleColumn = "A" + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.Section.title'");

    context->saveChanges();
    ASSERT_EQ(rowsOf("Chapter_sections"), 1);
    // The selected row is still the entry, so only the entry goes. The chapter has to be selected
    // before the second call can remove it.
    books->remove();
    EXPECT_TRUE(entriesOf(*methods).empty());
    outline.selectRow(outline.rowForItem(methods.get()), false);
    books->remove();
    EXPECT_TRUE(SDMSection::sortedMembers(*book, *text("chapters")).empty());
    // Until this save the removals exist in the context alone, and the file would still count one
    // chapter and one entry.
    context->saveChanges();
    EXPECT_EQ(rowsOf("Chapter"), 0);
    EXPECT_EQ(rowsOf("Chapter_sections"), 0);
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + tableOf("Section") + " WHERE " + titleColumn + " = 'Sampling'").c_str()), 1) << "the document stays";
    // No answer is left over, so every panel that the test prepared for was really asked.
    EXPECT_TRUE(windowAnswers.empty());
}

TEST_F(BookWindowTest, ADoubleClickOnASubsectionOpensItsDocumentAtThatSection)
{
    auto a = chapter("A", 0);
    auto document = insert("SDM_Document", "Report");
    auto part = insert("SDM_Section", "Results");
    // The section is a part of the document and not of the chapter, so in the outline it stands
    // two levels below the chapter: chapter, entry, subsection.
    document->addObjectToBothSidesOfRelationshipWithKey(part.get(), *text("subsections"));
    entry(*a, *document, 0);
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());
    Ref<Object> jumpedTo;
    // Registered before the double click, so that the notification is caught whether it comes
    // during the call or later, while the window opens.
    ObserverToken jump = NotificationCenter::defaultCenter().observe(&SDMJumpToSectionNotificationName, nullptr, [&](Notification& notification) {
        jumpedTo = notification.userInfo() ? notification.userInfo()->objectForKey("sectionID") : nullptr;
    });
    OutlineView& outline = *books->outlineView();
    // The rows were made in the context and not through the window, so the outline has to read
    // them again before it can expand the chapter.
    outline.reloadData();
    // Expands the levels below as well: the subsection has a row only when the entry above it is
    // open too.
    outline.expandItem(a.get(), true);
    const long row = outline.rowForItem(part.get());
    ASSERT_GE(row, 0) << "the subsection is a row";
    // itemDoubleClicked() acts on the selected row, so selecting it stands for the place of the
    // click.
    outline.selectRow(row, false);
    books->itemDoubleClicked();
    // The window has the document's title "Report" and not "Results": a subsection opens the whole
    // document, and the notification carries the place in it.
    EXPECT_TRUE(runUntil([] { return visibleWindowTitled("Report") != nullptr; }));
    ASSERT_TRUE(jumpedTo);
    // Object IDs are compared by value, as the notification need not carry the same instance.
    EXPECT_TRUE(jumpedTo->isEqual(part->objectID()));
}

TEST_F(BookWindowTest, PrintingWithUnsavedChangesReportsMessage18AndTheAbstractIsStoredInTheBook)
{
    // This unsaved chapter is the change that makes printLaTeX() report a message instead of
    // opening its form.
    chapter("unsaved", 0);
    books->printLaTeX();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not saved"), std::string::npos) << messages[0];

    books->showAbstract(nullptr);
    ASSERT_TRUE(books->abstractDrawer() && books->abstractTextView());
    // The text view edits the very storage that the controller holds. The cast to the base class
    // lets the two addresses be compared as the same type.
    EXPECT_EQ(&books->abstractTextView()->textStorage(), static_cast<TextStorage*>(books->abstractTextStorage()));
    books->abstractTextView()->insertText(*text("A short summary"));
    // The typed text reaches the book without a save or leaving the field. It is searched for and
    // not compared whole, as the stored value may hold more than the typed words.
    EXPECT_NE(textOfValue(book->valueForKey(*text("abstract")).get()).find("A short summary"), std::string::npos);
}

// Print opens the LaTeX form on the saved book: only the document classes of books are offered, and
// Start writes the chapters with their documents.
TEST_F(BookWindowTest, PrintOpensTheLaTeXFormOnTheBookOfferingTheClassesOfBooks)
{
    auto methods = chapter("Methods", 0);
    auto document = insert("SDM_Document", "Sampling");
    document->takeValueForKey(text("Every tenth tree was measured.\n").get(), *text("body"));
    entry(*methods, *document, 0);
    // Saved because printing is refused while the context has changes.
    context->saveChanges();
    ASSERT_FALSE(context->hasChanges());

    books->printLaTeX();
    EXPECT_TRUE(messages.empty());
    auto* latex = as<SDMPrintLateXController>(books->printFormOwner());
    ASSERT_TRUE(latex && latex->documentClassPopUp() && latex->textView());
    // The form works on the book object of this window itself, not on a copy fetched elsewhere.
    EXPECT_EQ(latex->subject(), book);
    Window* form = latex->textView()->window();
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_EQ(form->title()->utf8(), "Print with LaTeX");
    std::vector<std::string> classes;
    for (const Ref<String>& title : latex->documentClassPopUp()->itemTitles())
        classes.push_back(title->utf8());
    EXPECT_EQ(classes, (std::vector<std::string> {"Book"}));
    books->printLaTeX();
    EXPECT_EQ(books->printFormOwner(), latex) << "a second Print brings the same form forward";

    // The chapter and its document in the LaTeX text, typeset into the PDF that is opened.
    RecordingLauncher launcher;
    // The recording launcher takes the place of the one that opens files, so the finished PDF is
    // noted and no viewer starts.
    Workspace::setLauncher(&launcher);
    Button* start = buttonTitled(*form->contentView(), "Start");
    ASSERT_TRUE(start);
    start->performClick(nullptr);
    // Taken out again right after the click, before the checks below can leave the test, because
    // the launcher is a local object. The typesetting must therefore be done when performClick()
    // returns.
    Workspace::setLauncher(nullptr);
    const std::string tex = latex->latexText();
    EXPECT_NE(tex.find("\\documentclass"), std::string::npos) << tex;
    // The closing braces around the name show that "Methods" stands as a heading inside a command
    // and not merely somewhere in the text.
    EXPECT_NE(tex.find("}Methods}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("Every tenth tree was measured."), std::string::npos) << tex;
    // The chapter's heading has to come before the text of its document, so the two positions are
    // compared.
    EXPECT_LT(tex.find("Methods"), tex.find("Every tenth tree")) << tex;
    // The checks of the LaTeX text come before this line, so they count even where the typesetting
    // program is missing; only the PDF is left out there.
    if (!std::filesystem::exists("/usr/bin/pdflatex"))
        GTEST_SKIP() << "pdflatex does not run here";
    ASSERT_EQ(launcher.calls.size(), 1u) << latex->textView()->string()->utf8();
    // The path of the opened file is the last argument of the recorded call.
    const std::string pdf = launcher.calls.back().second.back();
    EXPECT_EQ(pdf, latex->latexPath()->utf8() + "/output.pdf");
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}
