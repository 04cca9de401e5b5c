// The folders form of Forms → Files in the program: folders made, renamed and removed through the
// input panel and the question, the browser's columns computed from the folder list, the selection
// kept over a revert by object whatever a name holds, and the depot form's files of the selected
// folder and category.

#include "Platform/Gui/Lists/Browser.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>

// Drives the folders form and the depot form through their buttons, lists and browser, and
// compares what they show with what the database holds. The first fixture opens the folders form
// and keeps its controller and its single browser; its helpers put the answer to a panel or
// question in place before the click that asks for it, and turn the browser's columns into
// strings. The long test changes one folder tree step by step, so each expectation rests on the
// folders and the selection left by the steps before. The depot fixture adds nothing, and its test
// opens the form itself.
class ContactsFolderBrowser : public ContactsFormTest {
protected:
    // A failed assertion here keeps GoogleTest from running the test body, so the tests may use
    // form and browser without checking them.
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        form = openContactsForm("Folders", "CONTACTS-FILE-FOLDERS", "Files");
        ASSERT_TRUE(form);
        auto browsers = viewsIn<Browser>(*window);
        ASSERT_EQ(browsers.size(), 1u);
        browser = browsers.front();
        ASSERT_TRUE(browser->delegate()) << "the controller answers the browser";
    }

    OVEditingContext& editingContext() const { return *form->editingContext(); }

    // The name typed into the input panel, or Cancel for nil, as the button runs it.
    void answerName(const char* button, const char* name)
    {
        // Queued before the click, since the panel runs while the click is still going on. The
        // step must have run by the time click returns, which the check on windowAnswers at the
        // end proves.
        windowAnswers.push_back([name](Window&) {
            GetObjectNameController& panel = GetObjectNameController::controller();
            if (!name) {
                buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
                return;
            }
            // Emptied first, so that the typed name stands alone whatever text the panel offers.
            panel.nameField()->setStringValue(*String::string());
            typeIntoNameField(panel, name);
            pressKey(*panel.mainWin(), Qt::Key_Return);
        });
        click(button);
        EXPECT_TRUE(windowAnswers.empty()) << button << " ran the input panel";
    }

    // Each column's cell titles, "|" between them, "*" after the selected one.
    std::vector<std::string> columns() const
    {
        std::vector<std::string> shown;
        for (long column = 0; column < browser->numberOfColumns(); ++column) {
            std::string titles;
            const long selected = browser->selectedRowInColumn(column);
            // Cells are read until the first null one, so an empty column gives an empty string.
            // With row 1 selected, the titles 2023 and a#b/c become "2023|a#b/c*"; a column
            // without a selection gets no star.
            for (long row = 0;; ++row) {
                Cell* cell = browser->loadedCellAtRowColumn(row, column);
                if (!cell)
                    break;
                titles += (row ? "|" : "") + cell->stringValue()->utf8() + (row == selected ? "*" : "");
            }
            shown.push_back(titles);
        }
        return shown;
    }

    std::string askedAnswering(SRAlertPanel::Answer answer, const char* button)
    {
        std::string question;
        // The step refers to the local question and answer, so it must be taken off again before
        // this method returns. If the button asks nothing, the returned question is empty.
        SRAlertPanel::setAskStep([&](const String&, const String& message, const String&, const String&) {
            question = message.utf8();
            return answer;
        });
        click(button);
        SRAlertPanel::setAskStep(nullptr);
        return question;
    }

    // The expected lists stand in byte order, capitals before small letters, so "Invoices" comes
    // before "a#b/c" here but after it in the browser.
    std::vector<std::string> storedFolders() const { return storedTexts("FileFolder", "name"); }

    FBMarkupController* form = nullptr;
    Browser* browser = nullptr;
};

TEST_F(ContactsFolderBrowser, FoldersAreMadeRenamedKeptOverARevertAndRemoved)
{
    // The slash and the hash are there to show that folders are not told apart by a path joined
    // from their titles.
    answerName("New Folder", "a#b/c");
    answerName("New Subfolder", "Invoices");
    EXPECT_EQ(columns(), (std::vector<std::string> {"a#b/c*", "Invoices*"}));
    answerName("New Folder", nullptr);
    EXPECT_EQ(columns(), (std::vector<std::string> {"a#b/c*", "Invoices*"})) << "a cancelled name makes nothing";
    // Invoices is still selected, so the new folder becomes its sibling under a#b/c.
    answerName("New Folder", "2024");
    EXPECT_EQ(columns(), (std::vector<std::string> {"a#b/c*", "2024*|Invoices"})) << "a sibling of a sub-folder lies beside it";
    // Selecting in the first column makes the top folder the innermost selection, so the next new
    // folder is a top one. It has no sub-folders, and the second column goes.
    browser->selectRowInColumn(0, 0);
    answerName("New Folder", "2023");
    EXPECT_EQ(columns(), (std::vector<std::string> {"2023*|a#b/c"})) << "a sibling of a top folder is a top folder";
    click("Save");
    EXPECT_EQ(storedFolders(), (std::vector<std::string> {"2023", "2024", "Invoices", "a#b/c"}));

    // The second column lists the sub-folders of the row selected in the first, so the parent has
    // to be selected before Invoices, which is row 1 after 2024.
    browser->selectRowInColumn(1, 0);
    browser->selectRowInColumn(1, 1);
    answerName("Rename", "Quotes");
    EXPECT_EQ(columns(), (std::vector<std::string> {"2023|a#b/c*", "2024|Quotes*"}));
    // The rename was not saved, so the refetch brings back the name Invoices. The star must stay
    // on that folder although its title has changed.
    editingContext().refetch();
    endOfEvent();
    EXPECT_EQ(columns(), (std::vector<std::string> {"2023|a#b/c*", "2024|Invoices*"})) << "the revert keeps the folder selected";

    browser->selectRowInColumn(0, 0);
    // DefaultButton stands for No and AlternateButton for the answer that removes.
    EXPECT_EQ(askedAnswering(SRAlertPanel::Answer::DefaultButton, "Remove"), "Remove the folder 2023?");
    EXPECT_EQ(columns().front(), "2023*|a#b/c") << "No keeps it";
    EXPECT_EQ(askedAnswering(SRAlertPanel::Answer::AlternateButton, "Remove"), "Remove the folder 2023?");
    EXPECT_EQ(columns(), (std::vector<std::string> {"a#b/c"}));

    browser->selectRowInColumn(0, 0);
    // With 2023 gone, a#b/c is row 0 and Invoices row 1 beside 2024. As it has a parent, Remove
    // takes it out of that folder and does not delete it.
    browser->selectRowInColumn(1, 1);
    askedAnswering(SRAlertPanel::Answer::AlternateButton, "Remove");
    EXPECT_EQ(columns(), (std::vector<std::string> {"a#b/c*|Invoices", "2024"}))
        << "a sub-folder taken out becomes a top folder (names sort ignoring case) and its parent is selected";
    click("Save");
    EXPECT_EQ(storedFolders(), (std::vector<std::string> {"2024", "Invoices", "a#b/c"}));

    answerName("New Subfolder", "Drafts");
    // The new sub-folder Drafts would be the innermost selection, so its parent is selected again
    // for Remove to act on a#b/c. Its sub-folders 2024 and Drafts then join Invoices in the first
    // column.
    browser->selectRowInColumn(0, 0);
    askedAnswering(SRAlertPanel::Answer::AlternateButton, "Remove");
    EXPECT_EQ(columns(), (std::vector<std::string> {"2024|Drafts|Invoices"})) << "the sub-folders of a deleted top folder become top folders";
    click("Save");
    EXPECT_EQ(storedFolders(), (std::vector<std::string> {"2024", "Drafts", "Invoices"}));
}

// A top folder holding a file stays; its profit centre shows in brackets.
TEST_F(ContactsFolderBrowser, AFolderWithFilesStaysAndItsProfitCentreIsShown)
{
    auto center = insertObject(editingContext(), "Contacts_ProfitCenter", {{"name", text("Sales")}});
    auto folder = insertObject(editingContext(), "Contacts_FileFolder", {{"name", text("Offers")}, {"profitCenter", center}});
    auto file = insertObject(editingContext(), "Contacts_File", {{"name", text("offer")}});
    ASSERT_TRUE(folder && file);
    folder->addObjectToBothSidesOfRelationshipWithKey(file.get(), *text("files"));
    click("Save");
    editingContext().refetch();
    endOfEvent();
    EXPECT_EQ(columns(), (std::vector<std::string> {"Offers [Sales]"}));
    browser->selectRowInColumn(0, 0);
    // The question is answered with the removing button, so only the file in the folder can keep
    // it. Both the database and the browser are checked after the save.
    askedAnswering(SRAlertPanel::Answer::AlternateButton, "Remove");
    click("Save");
    EXPECT_EQ(storedFolders(), (std::vector<std::string> {"Offers"}));
    EXPECT_EQ(columns(), (std::vector<std::string> {"Offers [Sales]"})) << "the refused folder is shown again";
}

class ContactsFileDepotForm : public ContactsFormTest {};

// The depot form lists the selected folder's files, of the selected category only when one is;
// Take Out takes a file out of the folder; Delete is kept by the save while no file service answers.
TEST_F(ContactsFileDepotForm, ListsTheFolderFilesOfTheCategoryAndTakesOneOut)
{
    FBMarkupController* form = openContactsForm("File Depot", "CONTACTS-FILE-DEPOT", "Files");
    ASSERT_TRUE(form);
    OVEditingContext& context = *form->editingContext();
    auto invoices = insertObject(context, "Contacts_FileCategory", {{"denotation", text("Invoices")}});
    auto letters = insertObject(context, "Contacts_FileCategory", {{"denotation", text("Letters")}});
    auto folder = insertObject(context, "Contacts_FileFolder", {{"name", text("2024")}});
    for (auto [name, category] : {std::pair {"bill", invoices}, {"reply", letters}}) {
        auto file = insertObject(context, "Contacts_File", {{"name", text(name)}, {"category", category}});
        folder->addObjectToBothSidesOfRelationshipWithKey(file.get(), *text("files"));
    }
    // This file lies in no folder: it must never show in the list below but has to be in the
    // database at the end.
    insertObject(context, "Contacts_File", {{"name", text("loose")}});
    click("Save");
    context.refetch();
    endOfEvent();

    auto browsers = viewsIn<Browser>(*window);
    ASSERT_EQ(browsers.size(), 1u);
    Browser* browser = browsers.front();
    browser->selectRowInColumn(0, 0);
    // Selecting a row from code is followed by sending the browser's action by hand, as a click
    // would, so that the form takes up the folder.
    browser->sendAction(browser->action(), browser->target());
    endOfEvent();
    OVDisplayGroup* files = listOf("Contacts_File");
    OVDisplayGroup* categories = listOf("Contacts_FileCategory");
    ASSERT_TRUE(files && categories);
    auto shown = [&] {
        std::vector<std::string> names = namesOf(files->displayedObjects());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(shown(), (std::vector<std::string> {"bill", "reply"}));
    // The order of the two categories is not assumed: if row 0 is not Letters, row 1 is.
    ASSERT_TRUE(categories->selectObject(categories->displayedObjects().objectAtIndex(
        textOfValue(categories->displayedObjects().objectAtIndex(0)->valueForKey(*text("denotation")).get()) == "Letters" ? 0 : 1)));
    endOfEvent();
    EXPECT_EQ(shown(), (std::vector<std::string> {"reply"}));
    categories->clearSelection();
    endOfEvent();
    EXPECT_EQ(shown(), (std::vector<std::string> {"bill", "reply"}));

    collectMessages();
    ASSERT_TRUE(files->selectObject(files->displayedObjects().objectAtIndex(namesOf(files->displayedObjects()).front() == "bill" ? 0 : 1)));
    click("Take Out");
    EXPECT_EQ(messages, (std::vector<std::string> {"bill was taken out of the folder 2024."}));
    click("Save");
    EXPECT_EQ(shown(), (std::vector<std::string> {"reply"}));
    EXPECT_EQ(storedTexts("File", "name"), (std::vector<std::string> {"bill", "loose", "reply"})) << "taken out, not deleted";
    context.refetch();
    endOfEvent();
    EXPECT_EQ(shown(), (std::vector<std::string> {"reply"})) << "the folder kept after the refetch holds the other file alone";

    // Delete takes the file from the form; the save, which would remove its contents, is refused
    // while no file service answers, and the file is kept.
    messages.clear();
    // After bill was taken out, reply is the one file listed, so index 0 is certain to be it.
    ASSERT_TRUE(files->selectObjectAtIndex(0));
    click("Delete");
    EXPECT_EQ(messages, (std::vector<std::string> {"reply was deleted."}));
    EXPECT_EQ(shown(), (std::vector<std::string> {}));
    click("Save");
    // The first message came from Delete, so the refusal is the second; the assertion guards the
    // index and allows for further messages.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[1], "The contents of reply could not be removed from the file service; the file is kept.");
    EXPECT_EQ(storedTexts("File", "name"), (std::vector<std::string> {"bill", "loose", "reply"}));
}
