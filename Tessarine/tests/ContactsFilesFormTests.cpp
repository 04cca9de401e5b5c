// Forms → Files → Files: the search by the selected employee's user before "My files only", by
// the files linked from the chosen company (as in Access Check), the CSV export of the selected
// files at the chosen path, read back by python3's csv reader and handed to the desktop (a path
// that cannot be written is named), and the viewer a double click opens.

#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>

// Drives the Files form, and for one test Access Check, through buttons, fields and selections,
// and compares the lists shown with the expected names. The search tests store their records
// through the connection's context before a form opens, then run a table of cases, each setting
// its filters anew. The export and viewer tests make their files in the form's own context and
// find them with Save and Search. What was found is sorted before it is compared by name, so the
// order of a search does not matter.
class ContactsFilesForm : public ContactsFormTest {};

TEST_F(ContactsFilesForm, TheSelectedEmployeesFilesComeBeforeMyFilesOnly)
{
    // The records go through the connection's context and are saved before the form opens, so the
    // form meets them as stored data.
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto anna = insertObject(elsewhere, "_User_", {{"username", text("ANNA")}});
    // Anna has a user record and Bert has none. The std::pair written out on the first entry
    // settles the element type, which the second entry then follows.
    for (auto [name, user] : {std::pair {"Anna", anna}, {"Bert", Ref<OVObject>()}}) {
        auto person = insertObject(elsewhere, "Contacts_Person", {{"name", text(name)}});
        insertObject(elsewhere, "Contacts_Employee", {{"person", person}, {"user", user}});
    }
    insertObject(elsewhere, "Contacts_File", {{"name", text("annas")}, {"owner", anna}});
    // No owner is given here, yet the cases below count this file among those of "My files only".
    insertObject(elsewhere, "Contacts_File", {{"name", text("mine")}});
    elsewhere.saveChanges();

    ASSERT_TRUE(openContactsForm("Files", "CONTACTS-FILES", "Files"));
    OVDisplayGroup* files = listOf("Contacts_File");
    OVDisplayGroup* employees = listOf("Contacts_Employee");
    Button* myOnly = buttonIn(*window, "My files only");
    ASSERT_TRUE(files && employees && myOnly);
    auto employeeNamed = [&](const char* name) {
        for (const auto& employee : employees->displayedObjects())
            if (textOfValue(employee->valueForKeyPath(*text("person.name")).get()) == name)
                return employee.get();
        // Null when no listed employee bears the name. The cast gives both returns the same type,
        // which a lambda without a written return type needs.
        return static_cast<Object*>(nullptr);
    };
    struct Case {
        const char* employee;
        bool myOnly;
        std::vector<std::string> expected;
    };
    // Without an employee the button decides: off lists both files, on leaves "mine". With Anna
    // her user's files are listed whichever way the button stands. Bert has no user to search by,
    // so "My files only" counts again and gives "mine".
    const Case cases[] = {
        {nullptr, false, {"annas", "mine"}},
        {nullptr, true, {"mine"}},
        {"Anna", true, {"annas"}},
        {"Anna", false, {"annas"}},
        {"Bert", true, {"mine"}},
    };
    // One form serves all the cases, so each sets both the selection and the button; otherwise
    // Anna would still be selected when a later case wants nobody.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.employee ? c.employee : "no employee") + (c.myOnly ? ", my files only" : ""));
        if (c.employee)
            ASSERT_TRUE(employees->selectObject(employeeNamed(c.employee)));
        else
            employees->clearSelection();
        myOnly->setState(c.myOnly ? OnState : OffState);
        click("Search");
        std::vector<std::string> shown = namesOf(files->displayedObjects());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.expected);
    }
}

// Three files are stored and found, two of them selected, and the export runs twice: to a path
// that can be written, then to one that cannot. Messages are collected from before the first run,
// which must give none.
TEST_F(ContactsFilesForm, TheSelectedFilesAreWrittenAndOpened)
{
    FBMarkupController* form = openContactsForm("Files", "CONTACTS-FILES", "Files");
    ASSERT_TRUE(form);
    OVEditingContext& context = *form->editingContext();
    for (const char* name : {"Müller; Söhne", "plan", "left out"})
        insertObject(context, "Contacts_File", {{"name", text(name)}, {"extension", text("pdf")}});
    click("Save");
    click("Search");
    OVDisplayGroup* files = listOf("Contacts_File");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->displayedObjects().count(), 3u);
    auto chosen = MutableArray::array();
    // Files are chosen by name and not by row, since the order of the search result is not
    // assumed.
    for (const auto& file : files->displayedObjects())
        if (textOfValue(static_cast<OVObject&>(*file).valueForKey(*text("name")).get()) != "left out")
            chosen->addObject(file.get());
    files->selectObjects(*chosen);
    ASSERT_EQ(files->selectedObjects()->count(), 2u);
    collectMessages();

    RecordingDesktop desktop;
    const std::string path = scratch("files.csv");
    // The answer has to be in place before the click, because the panel asks for the path while
    // the click is still running.
    answerPanel(&path);
    click("CSV");
    auto rows = csvRows(path);
    // One header row and one row for each of the two selected files; a third file row would mean
    // that the selection was ignored.
    ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "File|Category|Owner|Expires|Folder");
    std::vector<std::string> names;
    for (size_t row = 1; row < rows.size(); ++row)
        names.push_back(rows[row].substr(0, rows[row].find('|')));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"Müller; Söhne.pdf", "plan.pdf"}));
    EXPECT_EQ(desktop.opened, std::vector<std::string> {path});
    EXPECT_TRUE(messages.empty());

    const std::string unwritable = scratch("missing-folder/files.csv");
    answerPanel(&unwritable);
    click("CSV");
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    EXPECT_EQ(messages, (std::vector<std::string> {"The file " + unwritable + " could not be written."}));
    EXPECT_EQ(desktop.opened.size(), 1u) << "nothing more was opened";
    EXPECT_TRUE(panelAnswers.empty()) << "every panel was shown";
}

// A company chosen in Files and in Access Check narrows both lists to the files linked from it; a
// company without links lists nothing, and another object's links do not count.
TEST_F(ContactsFilesForm, AChosenCompanyNarrowsTheSearchAndTheAccessCheckToItsLinkedFiles)
{
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto anna = insertObject(elsewhere, "_User_", {{"username", text("ANNA")}});
    auto acme = insertObject(elsewhere, "Contacts_Company", {{"name", text("Acme")}});
    insertObject(elsewhere, "Contacts_Company", {{"name", text("Empty")}});
    auto person = insertObject(elsewhere, "Contacts_Person", {{"name", text("Berger")}});
    // A null owner is left unset, while linkedFrom is dereferenced for each entry and must not be
    // null.
    struct File {
        const char* name;
        OVObject* owner;
        OVObject* linkedFrom;
    };
    // Each filter leaves out a different file: Acme is linked to offer and plan, Anna owns plan
    // and notes. The link of notes comes from a person, so it must not count for a company.
    for (const File& each : {File {"offer", nullptr, acme.get()}, {"plan", anna.get(), acme.get()}, {"notes", anna.get(), person.get()}}) {
        auto file = insertObject(elsewhere, "Contacts_File", {{"name", text(each.name)}, {"extension", text("txt")}});
        if (each.owner)
            file->takeValueForKey(each.owner, *text("owner"));
        file->takeValueForKey(Number::numberWithInt(448).get(), *text("privileges"));
        ASSERT_TRUE(each.linkedFrom->linkObject(*file, nullptr));
    }
    elsewhere.saveChanges();

    struct Case {
        const char* form;
        const char* company;
        const char* typed;
        std::vector<std::string> expected;
    };
    // In Files, Acme gives offer and plan, and typing "pla" leaves plan. In Access Check, ANNA
    // gives notes and plan, and adding Acme leaves plan, the one file that meets both conditions.
    // Empty has no links and must give an empty list, not an unfiltered one.
    const Case cases[] = {
        {"Files", nullptr, "", {"notes.txt", "offer.txt", "plan.txt"}},
        {"Files", "Acme", "", {"offer.txt", "plan.txt"}},
        {"Files", "Acme", "pla", {"plan.txt"}},
        {"Files", "Empty", "", {}},
        {"Access Check", nullptr, "ANNA", {"notes.txt", "plan.txt"}},
        {"Access Check", "Acme", "ANNA", {"plan.txt"}},
        {"Access Check", "Empty", "ANNA", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + ", " + (c.company ? c.company : "no company") + ", " + c.typed);
        const bool files = std::string(c.form) == "Files";
        // The form changes between cases, so the two lists are looked up again after each opening.
        ASSERT_TRUE(openContactsForm(c.form, files ? "CONTACTS-FILES" : "CONTACTS-FILE-ACCESS-CHECK", "Files"));
        OVDisplayGroup* companies = listOf("Contacts_Company");
        OVDisplayGroup* list = listOf("Contacts_File");
        ASSERT_TRUE(companies && list);
        // Cleared first, so that a case without a company runs with none, whatever the form
        // selected on opening.
        companies->clearSelection();
        for (const auto& company : companies->displayedObjects())
            if (c.company && textOfValue(company->valueForKey(*text("name")).get()) == c.company)
                companies->selectObject(company.get());
        if (files) {
            // Turned off so that ownership does not narrow the list: the three files differ in
            // owner, and this case is about links and typed text.
            buttonIn(*window, "My files only")->setState(OffState);
            fieldLabelled("Search:")->setStringValue(*text(c.typed));
            click("Search");
        } else {
            // The user name goes into the first combo box found in the window, so the test depends
            // on that order.
            viewsIn<ComboBox>(*window).front()->setStringValue(*text(c.typed));
            click("Check");
        }
        std::vector<std::string> shown;
        for (const auto& file : list->displayedObjects())
            shown.push_back(textOfValue(file->valueForKey(*text("filename")).get()));
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.expected);
    }
}

// A double click on a listed file and Properties open its viewer, Properties without a selection
// beeps, and Clear empties the list.
TEST_F(ContactsFilesForm, ADoubleClickAndPropertiesOpenTheViewerAndClearEmptiesTheList)
{
    FBMarkupController* form = openContactsForm("Files", "CONTACTS-FILES", "Files");
    ASSERT_TRUE(form);
    insertObject(*form->editingContext(), "Contacts_File", {{"name", text("minutes")}, {"extension", text("txt")}});
    click("Save");
    click("Search");
    OVDisplayGroup* files = listOf("Contacts_File");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->displayedObjects().count(), 1u);
    Window* filesWindow = window;
    // Windows on screen are counted, not all that the application holds, since a window can exist
    // without being shown.
    auto visibleWindows = [] {
        std::vector<Window*> shown;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible())
                shown.push_back(each.get());
        return shown;
    };
    auto visibleCount = [&] { return visibleWindows().size(); };
    // Taken once the list is filled and before a viewer opens; closeOthers closes whatever has
    // appeared since and spares the form itself.
    const std::vector<Window*> beforeWindows = visibleWindows();
    auto closeOthers = [&] {
        for (Window* each : visibleWindows())
            if (std::find(beforeWindows.begin(), beforeWindows.end(), each) == beforeWindows.end())
                each->close();
        endOfEvent();
    };
    const size_t before = beforeWindows.size();

    FormTableView* table = nullptr;
    // The table is recognised by its display group, as the window may hold tables of other lists.
    for (FormTableView* each : viewsIn<FormTableView>(*filesWindow))
        if (each->displayGroup() == files)
            table = each;
    ASSERT_TRUE(table);
    const Rect row = table->convertRectToView(table->rectOfRow(0), nullptr);
    // The view's y runs upward and that of the posted mouse events downward, so it is turned over:
    // in a content view 400 high, a row whose middle lies at 300 is clicked at 100.
    const double x = row.midX(), y = filesWindow->contentView()->bounds().size.height - row.midY();
    // A middle click on the same row comes first and must open nothing: the count below may grow
    // by one viewer only.
    postMousePress(*filesWindow, x, y, Qt::MiddleButton);
    postMouseRelease(*filesWindow, x, y, Qt::MiddleButton);
    for (int click = 0; click < 2; ++click) {
        postMousePress(*filesWindow, x, y);
        postMouseRelease(*filesWindow, x, y);
    }
    // The clicks are posted first and delivered together here, so that the two left ones can count
    // as a double click.
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(visibleCount(), before + 1) << "the file's viewer";
    closeOthers();

    click("Properties");
    EXPECT_EQ(visibleCount(), before + 1) << "the viewer again";
    closeOthers();
    // Points the fixture back at the form, so that Clear is pressed there and not looked for in a
    // closed viewer.
    window = filesWindow;
    click("Clear");
    EXPECT_EQ(files->displayedObjects().count(), 0u);
    // The count is compared with its value before the click, so beeps from earlier steps do not
    // matter.
    const unsigned long beeps = Application::beepCount();
    click("Properties");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(visibleCount(), before);
}
