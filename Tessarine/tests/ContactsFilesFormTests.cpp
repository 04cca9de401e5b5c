// Forms → Files → Files: the search by the selected employee's user before "My files only", and
// the CSV export of the selected files at the chosen path, read back by python3's csv reader and
// handed to the desktop; a path that cannot be written is named.

#include "Platform/Gui/Application/Workspace.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace {

// Notes the files the desktop is asked to open instead of opening them.
struct RecordingDesktop : WorkspaceLauncher {
    RecordingDesktop() { Workspace::setLauncher(this); }
    ~RecordingDesktop() override { Workspace::setLauncher(nullptr); }
    bool launch(const std::string&, const std::vector<std::string>& arguments) override
    {
        if (!arguments.empty())
            opened.push_back(arguments.back());
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace

class ContactsFilesForm : public ContactsFormTest {};

TEST_F(ContactsFilesForm, TheSelectedEmployeesFilesComeBeforeMyFilesOnly)
{
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto anna = insertObject(elsewhere, "_User_", {{"username", text("ANNA")}});
    for (auto [name, user] : {std::pair {"Anna", anna}, {"Bert", Ref<OVObject>()}}) {
        auto person = insertObject(elsewhere, "Contacts_Person", {{"name", text(name)}});
        insertObject(elsewhere, "Contacts_Employee", {{"person", person}, {"user", user}});
    }
    insertObject(elsewhere, "Contacts_File", {{"name", text("annas")}, {"owner", anna}});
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
        return static_cast<Object*>(nullptr);
    };
    struct Case {
        const char* employee;
        bool myOnly;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, false, {"annas", "mine"}},
        {nullptr, true, {"mine"}},
        {"Anna", true, {"annas"}},
        {"Anna", false, {"annas"}},
        {"Bert", true, {"mine"}},
    };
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
    for (const auto& file : files->displayedObjects())
        if (textOfValue(static_cast<OVObject&>(*file).valueForKey(*text("name")).get()) != "left out")
            chosen->addObject(file.get());
    files->selectObjects(*chosen);
    ASSERT_EQ(files->selectedObjects()->count(), 2u);
    collectMessages();

    RecordingDesktop desktop;
    const std::string path = scratch("files.csv");
    answerPanel(&path);
    click("CSV");
    auto rows = csvRows(path);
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
