// The CSV export of Forms → Files → Files: the selected files at the chosen path, read back by
// python3's csv reader and handed to the desktop; a path that cannot be written is named.

#include "Platform/Gui/Application/Workspace.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace {

// Notes the files the desktop is asked to open instead of opening them.
struct RecordingDesktop : WorkspaceLauncher {
    // The launcher is set through a static call, so it holds for the whole program until the
    // destructor puts null back; the object must therefore outlive each click that may open a
    // file.
    RecordingDesktop() { Workspace::setLauncher(this); }
    ~RecordingDesktop() override { Workspace::setLauncher(nullptr); }
    bool launch(const std::string&, const std::vector<std::string>& arguments) override
    {
        // The last argument alone is kept, which the test compares with the exported path. An
        // empty list records nothing and still reports success.
        if (!arguments.empty())
            opened.push_back(arguments.back());
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace

class ContactsFilesExport : public ContactsFormTest {};

TEST_F(ContactsFilesExport, TheSelectedFilesAreWrittenAndOpened)
{
    FBMarkupController* form = openContactsForm("Files", "CONTACTS-FILES", "Files");
    ASSERT_TRUE(form);
    OVEditingContext& context = *form->editingContext();
    // The first name carries an umlaut and a semicolon, and both must come back unchanged through
    // the csv reader.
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
    // Row 0 is the header. The text before the first "|" is the File column, so a row starting
    // "plan.pdf|" gives "plan.pdf".
    for (size_t row = 1; row < rows.size(); ++row)
        names.push_back(rows[row].substr(0, rows[row].find('|')));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"Müller; Söhne.pdf", "plan.pdf"}));
    EXPECT_EQ(desktop.opened, std::vector<std::string> {path});
    EXPECT_TRUE(messages.empty());

    // Nothing in the test makes missing-folder, so the second export has no directory to write
    // into.
    const std::string unwritable = scratch("missing-folder/files.csv");
    answerPanel(&unwritable);
    click("CSV");
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    EXPECT_EQ(messages, (std::vector<std::string> {"The file " + unwritable + " could not be written."}));
    // The count still holds the path of the first export, hence 1 and not 0.
    EXPECT_EQ(desktop.opened.size(), 1u) << "nothing more was opened";
    EXPECT_TRUE(panelAnswers.empty()) << "every panel was shown";
}
