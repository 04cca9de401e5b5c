// The documents list ("Open Document"): books and documents of the program's database restricted by
// dates, owner, categories and title, and the new, duplicate and open buttons.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDocumentsController.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"
#include "Tessarine/tests/TitlePanelAnswers.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Titles = std::set<std::string>;

// Fills the program's database with titles, days, owners and categories chosen to tell the
// restrictions apart, then drives the Document Manager window through its controller and compares
// the titles left in its display groups. SetUp saves the records through the program's editing
// context before it opens the window. Tests set the whole form with restrictTo, which ends in a
// fetch, and read the result with titlesOf. The form works on record objects of its own, so
// records made here are matched to listed ones by object ID. Answers to title panels have to be
// queued before the call that shows the panel.
class DocumentsListTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        collectMessages();
        // The user is written to the database file itself, and has to be there before the context
        // is asked for her record below.
        ASSERT_TRUE(addDatabaseUsers(*databaseFile(), {{"ANNA", "a"}}));
        context = controller->editingContext();
        ASSERT_TRUE(context);
        anna = context->userForUserName(*text("ANNA"));
        ASSERT_TRUE(anna);
        reports = record("SDM_DocumentCategory", "name", "Reports");
        drafts = record("SDM_DocumentCategory", "name", "Drafts");
        // Titles with the pattern characters of SQL and a quote, in mixed case.
        document("Growth of 100% in Q1", {reports, drafts}, 2026, 1, 10);
        // Taken as an SQL pattern, an underscore matches any one character and so every title
        // here; the underscore case therefore finds this title alone only when the character is
        // searched for literally.
        document("file_name notes", {reports}, 2026, 2, 10);
        document("O'Brien's letter", {drafts}, 2026, 3, 10);
        // Without a category this title has to stay in an unrestricted search and drop out as soon
        // as a category is selected.
        document("Plain notes", {}, 2026, 3, 20);
        document("Anna's plan", {}, 2026, 3, 12, anna.get());
        auto book = record("SDM_Book", "title", "Book of 50%");
        // In Reports but not in Drafts, so the book is found under "any of two categories" and not
        // under "all of two".
        book->addObjectToBothSidesOfRelationshipWithKey(reports.get(), *text("categories"));
        stamp(*book, 2026, 2, 1, nullptr);
        auto annasBook = record("SDM_Book", "title", "Anna's book");
        stamp(*annasBook, 2026, 3, 1, anna.get());
        // The form reads through another context, so unsaved records would not be found by its
        // fetch.
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());

        controller->openDocument(nullptr);
        // The window may come up only after further events have run, so it is waited for before
        // its delegate is used.
        ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Document Manager") != nullptr; }));
        window = visibleWindowTitled("Document Manager");
        auto* form = as<FBMarkupController>(window->delegate());
        ASSERT_TRUE(form);
        list = as<SDMDocumentsController>(form->filesOwner());
        // restrictTo and the tests use these outlets without asking again, so a form that lost a
        // connection stops here.
        ASSERT_TRUE(list && list->seekField() && list->fromField() && list->toField() && list->radioMatrix() && list->ownerSelRadio());
        ASSERT_TRUE(list->bookDisplayGroup() && list->documentDisplayGroup() && list->categoryDisplayGroup() && list->ownerDisplayGroup());
    }

    // Inserts the row but leaves saving to the caller. The check is an EXPECT because ASSERT can't
    // be used in a function that returns a value.
    Ref<OVObject> record(const char* entity, const char* key, const char* value)
    {
        auto row = context->createObjectForEntity(context->entityNamed(*text(entity), true).get());
        EXPECT_TRUE(row && context->insertObject(*row));
        row->takeValueForKey(text(value).get(), *text(key));
        return row;
    }

    // The creation day at noon and the owner (nil: the current user).
    void stamp(OVObject& row, int year, int month, int day, OVObject* owner)
    {
        // Noon shows whether an upper bound covers its whole day: with "to 2026-02-10", a limit at
        // that day's midnight would lose the document created on 2026-02-10 at 12:00.
        row.takeValueForKey(Date::dateWithYear(year, month, day, 12, 0, 0, nullptr).get(), *text("creation"));
        if (owner)
            row.takeValueForKey(owner->primaryKey().get(), *text("ownerId"));
    }

    void document(const char* title, std::vector<Ref<OVObject>> categories, int year, int month, int day, OVObject* owner = nullptr)
    {
        auto row = record("SDM_Document", "title", title);
        for (const auto& category : categories)
            row->addObjectToBothSidesOfRelationshipWithKey(category.get(), *text("categories"));
        stamp(*row, year, month, day, owner);
    }

    // A set ignores order and folds equal titles into one, so a test about duplicates has to count
    // the group's objects instead.
    static Titles titlesOf(OVDisplayGroup& group)
    {
        Titles titles;
        for (const auto& each : group.displayedObjects())
            titles.insert(textOfValue(as<OVObject>(each.get())->valueForKey(*text("title")).get()));
        return titles;
    }

    // The defaults restrict nothing. The numbers are the tags of the form's radio buttons:
    // categoriesRule 0 asks for any selected category and 1 for all of them; ownerRule 0 asks for
    // the current user's records and 1 leaves the owner to the selection in the owner list.
    // Designated initializers have to name the fields in this order.
    struct Restriction {
        const char* seek = "";
        const char* from = "";
        const char* to = "";
        std::vector<OVObject*> categories {};
        int categoriesRule = 0;
        OVObject* owner = nullptr;
        int ownerRule = 1;
    };

    // Sets every control, also those left at their defaults, so that nothing of the previous case
    // carries over into the fetch at the end.
    void restrictTo(const Restriction& restriction)
    {
        list->seekField()->setStringValue(*text(restriction.seek));
        list->fromField()->setStringValue(*text(restriction.from));
        list->toField()->setStringValue(*text(restriction.to));
        list->radioMatrix()->selectCellWithTag(restriction.categoriesRule);
        list->ownerSelRadio()->selectCellWithTag(restriction.ownerRule);
        // The form's lists hold the records of its own context.
        OVDisplayGroup& categories = *list->categoryDisplayGroup();
        Array::Elements chosen;
        // A pointer comparison would find nothing here; the object ID is what the two contexts'
        // copies of a category share.
        for (const auto& shown : categories.displayedObjects())
            for (OVObject* category : restriction.categories)
                if (as<OVObject>(shown.get())->objectID()->isEqual(category->objectID()))
                    chosen.push_back(shown);
        categories.selectObjects(*Array::withElements(std::move(chosen)));
        // A category missing from the list would otherwise just widen the search and make the case
        // mean something else.
        ASSERT_EQ(categories.numberOfSelectedObjects(), restriction.categories.size());
        // An owner selected by an earlier case would stay selected when this restriction names
        // none.
        list->ownerDisplayGroup()->clearSelection();
        if (restriction.owner)
            list->ownerDisplayGroup()->selectObjectWithObjectID(*restriction.owner->objectID());
        ASSERT_EQ(list->ownerDisplayGroup()->numberOfSelectedObjects(), restriction.owner ? 1u : 0u);
        list->fetch();
    }

    // The visible document window showing the document.
    static Window* windowShowing(OVObject& document)
    {
        for (const Ref<Window>& shown : Application::sharedApplication().windows()) {
            auto* viewer = shown->isVisible() ? as<FBMarkupController>(shown->delegate()) : nullptr;
            auto* owner = viewer ? as<SDMDocumentController>(viewer->filesOwner()) : nullptr;
            // Compares the object itself, so the document passed in has to come from the list's
            // context, as the selected object of its display group does.
            if (owner && owner->section() == &document)
                return shown.get();
        }
        return nullptr;
    }

    static std::string visibleTitles()
    {
        std::string titles;
        for (const Ref<Window>& shown : Application::sharedApplication().windows())
            if (shown->isVisible())
                titles += "[" + shown->title()->utf8() + "] ";
        return titles;
    }

    // The leading colons reach the free function; without them the name would mean this member,
    // which takes one argument.
    void answerTitlePanel(const char* typed) { ::answerTitlePanel(windowAnswers, typed); }

    OVEditingContext* context = nullptr;
    Ref<OVObject> anna;
    Ref<OVObject> reports;
    Ref<OVObject> drafts;
    Window* window = nullptr;
    SDMDocumentsController* list = nullptr;
};

} // namespace

TEST_F(DocumentsListTest, TheRestrictionsOfTheFormFindExactlyTheMatchingBooksAndDocuments)
{
    const Titles everyDocument {"Growth of 100% in Q1", "file_name notes", "O'Brien's letter", "Plain notes", "Anna's plan"};
    const Titles everyBook {"Book of 50%", "Anna's book"};
    struct Case {
        const char* name;
        Restriction restriction;
        Titles documents;
        Titles books;
    };
    // The owner rule and the owner selection apply together: the current user's records that are
    // also ANNA's are none. In the last case NOTES fits "file_name notes" and "Plain notes", the
    // dates keep both (February 10 and March 20), and the Reports category leaves the first.
    const std::vector<Case> cases {
        {"nothing restricts", {}, everyDocument, everyBook},
        {"only mine, and ANNA selected", {.owner = anna.get(), .ownerRule = 0}, {}, {}},
        {"ANNA selected", {.owner = anna.get()}, {"Anna's plan"}, {"Anna's book"}},
        {"only mine", {.ownerRule = 0}, {"Growth of 100% in Q1", "file_name notes", "O'Brien's letter", "Plain notes"}, {"Book of 50%"}},
        {"a percent sign is a character", {.seek = "%"}, {"Growth of 100% in Q1"}, {"Book of 50%"}},
        {"an underscore is a character", {.seek = "_"}, {"file_name notes"}, {}},
        {"a quote is a character", {.seek = "'"}, {"O'Brien's letter", "Anna's plan"}, {"Anna's book"}},
        {"lower case finds upper case", {.seek = "growth OF"}, {"Growth of 100% in Q1"}, {}},
        {"any of two categories", {.categories = {reports.get(), drafts.get()}}, {"Growth of 100% in Q1", "file_name notes", "O'Brien's letter"},
            {"Book of 50%"}},
        {"all of two categories", {.categories = {reports.get(), drafts.get()}, .categoriesRule = 1}, {"Growth of 100% in Q1"}, {}},
        {"from a day", {.from = "2026-03-10"}, {"O'Brien's letter", "Plain notes", "Anna's plan"}, {}},
        {"to a day, the whole day", {.to = "2026-02-10"}, {"Growth of 100% in Q1", "file_name notes"}, {"Book of 50%"}},
        {"everything at once", {.seek = "NOTES", .from = "2026-02-01", .to = "2026-03-31", .categories = {reports.get()}, .ownerRule = 0},
            {"file_name notes"}, {}},
    };
    for (const Case& each : cases) {
        restrictTo(each.restriction);
        EXPECT_EQ(titlesOf(*list->documentDisplayGroup()), each.documents) << each.name;
        EXPECT_EQ(titlesOf(*list->bookDisplayGroup()), each.books) << each.name;
    }
}

TEST_F(DocumentsListTest, ADateThatIsNoDayFetchesNothingAndBeeps)
{
    // Leaves three of the five documents. If the bad date were ignored, five would be listed; if
    // it matched nothing, none. An unchanged list differs from both.
    restrictTo({.from = "2026-03-10"});
    const Titles before = titlesOf(*list->documentDisplayGroup());
    restrictTo({.to = "next week"});
    EXPECT_EQ(titlesOf(*list->documentDisplayGroup()), before) << "the lists stay as they were";
    EXPECT_TRUE(log.containsText("not year-month-day"));
}

TEST_F(DocumentsListTest, NewDocumentsAndBooksAreTitledInThePanelAndOpenAtOnceUnlessCancelled)
{
    // Lists one document, and neither title made below contains "letter", so a search applied
    // again would hide them.
    restrictTo({.seek = "letter"});
    const size_t documents = list->documentDisplayGroup()->numberOfObjects();
    // A null answer stands for Cancel, an empty string for OK without a title. It is queued first
    // because newSection runs the panel before it returns.
    answerTitlePanel(nullptr);
    list->newSection();
    answerTitlePanel("");
    list->newSection();
    EXPECT_EQ(list->documentDisplayGroup()->numberOfObjects(), documents) << "Cancel and an empty answer make none";

    // Angle brackets would be lost or changed if the title were read as markup on its way to the
    // record or the window.
    answerTitlePanel("<title>");
    list->newSection();
    auto* made = as<OVObject>(list->documentDisplayGroup()->selectedObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(textOfValue(made->valueForKey(*text("title")).get()), "<title>");
    EXPECT_TRUE(made->isInsertedObject()) << "not saved yet";
    EXPECT_TRUE(runUntil([] { return visibleWindowTitled("<title>") != nullptr; })) << "its window opens before it is saved" << visibleTitles();
    EXPECT_TRUE(titlesOf(*list->documentDisplayGroup()).count("<title>")) << "the search does not hide it";

    answerTitlePanel("Collected Papers");
    list->newBook();
    auto* book = as<OVObject>(list->bookDisplayGroup()->selectedObject());
    ASSERT_TRUE(book);
    EXPECT_EQ(textOfValue(book->valueForKey(*text("title")).get()), "Collected Papers");
    EXPECT_TRUE(runUntil([] { return visibleWindowTitled("Collected Papers") != nullptr; }));
    // An answer left over would mean that one of the panels was not shown.
    EXPECT_TRUE(windowAnswers.empty());
}

TEST_F(DocumentsListTest, ADuplicatedDocumentJoinsTheListAndTheSelectedDocumentOpens)
{
    // Lower case finds "Plain notes" alone, so index 0 is certain below and the count goes from
    // one to two.
    restrictTo({.seek = "plain"});
    ASSERT_TRUE(list->documentDisplayGroup()->selectObjectAtIndex(0));
    list->duplicateDocument();
    EXPECT_EQ(list->documentDisplayGroup()->numberOfObjects(), 2u);
    EXPECT_TRUE(log.containsText("duplicated document"));
    // The duplicate is inserted and selected, and so opened.
    auto* duplicate = as<OVObject>(list->documentDisplayGroup()->selectedObject());
    ASSERT_TRUE(duplicate && duplicate->isInsertedObject());
    EXPECT_EQ(textOfValue(duplicate->valueForKey(*text("title")).get()), "Plain notes") << "the copy keeps its title";
    // The original has the same title, so the window is looked up by the record it shows; a title
    // alone could not tell the two apart.
    EXPECT_TRUE(runUntil([duplicate] { return windowShowing(*duplicate) != nullptr; })) << visibleTitles();
    EXPECT_TRUE(visibleWindowTitled("Plain notes")) << "its window is titled so" << visibleTitles();
}
