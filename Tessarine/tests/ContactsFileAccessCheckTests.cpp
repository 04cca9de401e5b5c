// The access check on a real SQLite file: the files a chosen user may read, each once, found by
// owner, missing privileges, privilege rows and the others' or group's read bit.

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileAccessCheck.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Rows for users, groups, categories, files and privilege rows are saved to the database, then
// read back through the access check, first by calling contactsFilesReadableByUser directly and
// then through the form. The direct tests look at which files come back and at how many selects
// that costs. The form test carries one window through repeated checks, an export and a clear,
// where the name in the box and the selected category stay in force until they are changed.
// Results are compared by sorted name, so the order in which files are returned is left open.
class ContactsFileAccessCheck : public ContactsLoggedOnTest {};

TEST_F(ContactsFileAccessCheck, ListsEachReadableFileOnceByOwnerGrantAndReadBits)
{
    auto anna = insertRow(*context, "_User_", {{"username", text("ANNA")}});
    auto ben = insertRow(*context, "_User_", {{"username", text("BEN")}});
    auto annas = insertRow(*context, "TXGroup", {{"name", text("Annas")}});
    auto others = insertRow(*context, "TXGroup", {{"name", text("Others")}});
    // Anna joins Annas through a row of the join entity, while Others gets no members. That
    // difference decides between the two files with privileges 456.
    auto membership = insertRow(*context, "TXGroup_users", {{"_user_", anna}});
    annas->addObjectToBothSidesOfRelationshipWithKey(membership.get(), *text("txgroup_users"));
    auto letters = insertRow(*context, "Contacts_FileCategory", {{"denotation", text("Letters")}});
    auto bills = insertRow(*context, "Contacts_FileCategory", {{"denotation", text("Bills")}});

    struct File {
        const char* name;
        OVObject* owner;
        int privileges;  // -1: none
        OVObject* group;
        OVObject* category;
        bool grantedToAnna;
    };
    // The values build on 448, which opens a file to its owner alone: 448 + 1 = 449 adds reading
    // by others, 448 + 8 = 456 reading by the group, 448 + 16 = 464 updating by the group.
    // Own-and-others-read qualifies for Anna twice, as owner and by the read bit, so it shows
    // whether results are merged without repeats.
    const File files[] = {
        {"own", anna.get(), 448, nullptr, letters.get(), false},
        {"own-and-others-read", anna.get(), 449, nullptr, letters.get(), false},
        {"unguarded", ben.get(), -1, nullptr, letters.get(), false},
        {"granted", ben.get(), 448, nullptr, bills.get(), true},
        {"others-read", ben.get(), 449, nullptr, letters.get(), false},
        {"others-read-bill", ben.get(), 449, nullptr, bills.get(), false},
        {"group-read", ben.get(), 456, annas.get(), letters.get(), false},
        {"group-read-of-others", ben.get(), 456, others.get(), letters.get(), false},
        {"group-update-only", ben.get(), 464, annas.get(), letters.get(), false},
        {"bens", ben.get(), 448, nullptr, letters.get(), false},
    };
    for (const File& each : files) {
        auto file = insertRow(*context, "Contacts_File", {{"name", text(each.name)}, {"owner", Ref<Object>(each.owner)},
            {"category", Ref<Object>(each.category)}, {"group", Ref<Object>(each.group)}});
        // A negative number stores null, not -1: the unguarded file has no privileges at all and
        // is therefore readable by both users.
        file->takeValueForKey(each.privileges < 0 ? nullptr : Number::numberWithInt(each.privileges).get(), *text("privileges"));
        if (each.grantedToAnna) {
            auto row = insertRow(*context, "Contacts_FilePrivilege", {{"user", anna}, {"accesslevel", Number::numberWithInt(0)}});
            file->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("filePrivileges"));
        }
    }
    context->saveChanges();
    context->refetch();

    auto namesFor = [&](OVObject& user, OVQualifier* conditions) {
        std::vector<std::string> names;
        const Ref<Array> found = contactsFilesReadableByUser(*context, user, conditions);
        for (const auto& file : *found)
            names.push_back(textOfValue(file->valueForKey(*text("name")).get()));
        // Sorting also brings equal names together, which adjacent_find needs to notice a repeat.
        std::sort(names.begin(), names.end());
        EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end()) << "a file listed twice";
        return names;
    };
    // Seven of the ten files: Anna misses bens (448, no grant), group-read-of-others (not her
    // group) and group-update-only (464 lacks the group's read bit).
    EXPECT_EQ(namesFor(*anna, nullptr), (std::vector<std::string> {"granted", "group-read", "others-read", "others-read-bill", "own",
                                             "own-and-others-read", "unguarded"}));
    auto onlyLetters = OVKeyValueQualifier::qualifierWithKey(*text("categoryId"), Selector("isEqualTo:"), letters->primaryKey());
    // Both granted and others-read-bill are bills, but only the second drops out, which leaves six
    // of the seven.
    EXPECT_EQ(namesFor(*anna, onlyLetters.get()),
        (std::vector<std::string> {"granted", "group-read", "others-read", "own", "own-and-others-read", "unguarded"}))
        << "the category narrows all but the privilege rows' grants";
    // Ben is in neither group, so the files with 456 and 464 reach him by ownership. His two bills
    // are filtered out, since the grant on one of them is Anna's and not his.
    EXPECT_EQ(namesFor(*ben, onlyLetters.get()), (std::vector<std::string> {"bens", "group-read", "group-read-of-others", "group-update-only",
                                                     "others-read", "own-and-others-read", "unguarded"}))
        << "the owner sees his own files whatever their bits";
}

// The read filter asks the privilege rows of nearly every guarded file it checks: it reads them
// for the whole list in one select per kind of row, not a hundred files a select.
TEST_F(ContactsFileAccessCheck, ReadsThePrivilegeRowsOfManyFilesInFewSelects)
{
    auto anna = insertRow(*context, "_User_", {{"username", text("ANNA")}});
    auto ben = insertRow(*context, "_User_", {{"username", text("BEN")}});
    // At a hundred files a select, 450 files would need five selects per kind of row, enough for
    // batching to show in the fetch count.
    constexpr int fileCount = 450;
    std::vector<std::string> granted;
    for (int number = 0; number < fileCount; ++number) {
        const std::string name = "bens-" + std::to_string(number);
        auto file = insertRow(*context, "Contacts_File", {{"name", text(name.c_str())}, {"owner", ben}, {"privileges", Number::numberWithInt(448)}});
        // Every third file is granted, 150 of the 450. The rest have 448 and another owner, so a
        // privilege row is Anna's only way in.
        if (number % 3 == 0) {
            auto row = insertRow(*context, "Contacts_FilePrivilege", {{"user", anna}, {"accesslevel", Number::numberWithInt(0)}});
            file->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("filePrivileges"));
            granted.push_back(name);
        }
    }
    context->saveChanges();
    context->refetch();

    const uint32_t before = context->fetchCounter();
    const Ref<Array> found = contactsFilesReadableByUser(*context, *anna, nullptr);
    // The difference is taken before the names are read below, so fetches caused by reading the
    // results are not counted.
    const uint32_t fetches = context->fetchCounter() - before;
    std::vector<std::string> names;
    for (const auto& file : *found)
        names.push_back(textOfValue(file->valueForKey(*text("name")).get()));
    std::sort(names.begin(), names.end());
    // The granted names were collected in numeric order, but as text bens-12 comes before bens-3,
    // so both lists need the same sort.
    std::sort(granted.begin(), granted.end());
    EXPECT_EQ(names, granted);
    // Twenty when the file and object privilege rows were read for a hundred files a select.
    EXPECT_LE(fetches, 12u);
}

// Forms → Files → Access Check: the chosen user's files of the selected category, exported as
// CSV (read back by python3's csv reader) while one is selected, a beep without.
class ContactsFileAccessCheckForm : public ContactsFormTest {};

TEST_F(ContactsFileAccessCheckForm, ListsTheChosenUsersFilesAndExportsThem)
{
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto anna = insertObject(elsewhere, "_User_", {{"username", text("ANNA")}});
    auto ben = insertObject(elsewhere, "_User_", {{"username", text("BEN")}});
    auto letters = insertObject(elsewhere, "Contacts_FileCategory", {{"denotation", text("Letters")}});
    struct File {
        const char* name;
        OVObject* owner;
        int privileges;
        OVObject* category;
    };
    // The semicolon is a common CSV separator, so this name comes back whole only if the export
    // keeps it within one field. The file named open has no category, which makes it drop out once
    // one is selected.
    for (const File& each : {File {"Anna; notes", anna.get(), 448, letters.get()}, {"open", ben.get(), 449, nullptr},
             {"bens", ben.get(), 448, letters.get()}}) {
        auto file = insertObject(elsewhere, "Contacts_File",
            {{"name", text(each.name)}, {"extension", text("txt")}, {"owner", Ref<Object>(each.owner)}, {"category", Ref<Object>(each.category)}});
        file->takeValueForKey(Number::numberWithInt(each.privileges).get(), *text("privileges"));
    }
    // Saved before the form opens, because the category is picked from the form's list by index.
    elsewhere.saveChanges();

    ASSERT_TRUE(openContactsForm("Access Check", "CONTACTS-FILE-ACCESS-CHECK", "Files"));
    OVDisplayGroup* files = listOf("Contacts_File");
    OVDisplayGroup* categories = listOf("Contacts_FileCategory");
    auto boxes = viewsIn<ComboBox>(*window);
    ASSERT_TRUE(files && categories);
    ASSERT_EQ(boxes.size(), 1u);
    auto shown = [&] {
        std::vector<std::string> names;
        for (const auto& file : files->displayedObjects())
            names.push_back(textOfValue(static_cast<OVObject&>(*file).valueForKey(*text("filename")).get()));
        std::sort(names.begin(), names.end());
        return names;
    };
    // The stored names are in capitals; anna here and Ben further down show that letter case does
    // not matter.
    boxes.front()->setStringValue(*text("anna"));
    click("Check");
    EXPECT_EQ(shown(), (std::vector<std::string> {"Anna; notes.txt", "open.txt"}));
    ASSERT_TRUE(categories->selectObjectAtIndex(0));
    click("Check");
    EXPECT_EQ(shown(), (std::vector<std::string> {"Anna; notes.txt"})) << "of the selected category";
    boxes.front()->setStringValue(*text("Ben"));
    click("Check");
    EXPECT_EQ(shown(), (std::vector<std::string> {"bens.txt"}));

    // The count is static and may already be above zero, so the test compares against its value
    // before the click.
    const unsigned long beeps = Application::beepCount();
    files->clearSelection();
    click("Export");
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "nothing selected";
    boxes.front()->setStringValue(*text("ANNA"));
    categories->clearSelection();
    click("Check");
    // One of the two listed files is selected, yet the export below holds both: the selection
    // permits the export but does not limit it.
    ASSERT_TRUE(files->selectObjectAtIndex(0));
    const std::string path = scratch("access.csv");
    // The path is supplied before the click, as the panel asks for it while Export runs.
    answerPanel(&path);
    click("Export");
    auto rows = csvRows(path);
    // One heading and two files; the indexing below relies on this size.
    ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "File|Category|Owner|Expires|Folder");
    std::vector<std::string> fileRows(rows.begin() + 1, rows.end());
    std::sort(fileRows.begin(), fileRows.end());
    ASSERT_EQ(fileRows.size(), 2u);
    // The inner find gives the first bar and the outer one the second, so the text is cut to the
    // first two columns, file and category.
    EXPECT_EQ(fileRows[0].substr(0, fileRows[0].find('|', fileRows[0].find('|') + 1)), "Anna; notes.txt|Letters") << "every listed file";
    EXPECT_EQ(fileRows[1].substr(0, fileRows[1].find('|')), "open.txt");
    click("Clear");
    EXPECT_EQ(shown(), (std::vector<std::string> {}));
}
