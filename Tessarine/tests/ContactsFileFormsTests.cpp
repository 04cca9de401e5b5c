// The file depot's viewers in the program: a stored file's and a folder's access switches, their
// privilege rows for users and groups, the renewed expiry date and a folder dropped on the file's
// folder field. The viewers open from the Files form of Forms → Files as a person opens them.

#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>

// Opens the Files form for each test and works in the editing context of its file list. The base
// fixture's helpers look into the current window, so openViewer switches that window to the viewer
// it opened, and clicks and lists then refer to the viewer until another one is opened.
class ContactsFileForms : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        form = openContactsForm("Files", "CONTACTS-FILES", "Files");
        ASSERT_TRUE(form);
        // Remembered because openViewer replaces the current window and has to return to this one
        // before it opens the next viewer.
        filesWindow = window;
        context = listOf("Contacts_File")->dataSource()->editingContext();
        ASSERT_TRUE(context);
    }

    Ref<OVObject> savedObject(const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values)
    {
        // Saved at once, so a viewer opens on a stored object and a later hasChanges tells about
        // the viewer's own work.
        auto object = insertObject(*context, entityName, values);
        context->saveChanges();
        return object;
    }

    // The object's viewer, opened by the Files form; its window becomes the one looked into.
    bool openViewer(OVObject& object)
    {
        // Goes back to the Files form first. If no viewer opens, the method returns false and the
        // Files window stays the current one.
        window = filesWindow;
        auto* viewer = as<FBMarkupController>(form->openViewerForObject(&object, nullptr, false));
        endOfEvent();
        if (!viewer || !viewer->mainWin())
            return false;
        window = viewer->mainWin();
        return true;
    }

    Button* switchTitled(const char* title) const { return buttonIn(*window, title); }

    // Nine states in a fixed order: reading, updating and deleting for the owner, then the group,
    // then the others. A missing switch counts as -1, so it cannot pass for one that is off.
    std::vector<int> switchStates() const
    {
        std::vector<int> states;
        for (const char* title : {"Owner read", "Owner update", "Owner delete", "Group read", "Group update", "Group delete", "Others read",
                 "Others update", "Others delete"})
            states.push_back(switchTitled(title) ? static_cast<int>(switchTitled(title)->state()) : -1);
        return states;
    }

    static std::string dayOf(OVObject& object, const char* key)
    {
        auto date = object.dateForKey(*text(key));
        return date ? std::to_string(date->yearOfCommonEra()) + "-" + std::to_string(date->monthOfYear()) + "-" + std::to_string(date->dayOfMonth()) : "none";
    }

    // Yields -1 when no privileges are stored, which keeps that case apart from a stored 0.
    static int privilegesOf(OVObject& object)
    {
        auto* value = as<Number>(nilForNull(object.valueForKey(*text("privileges")).get()));
        return value ? value->intValue() : -1;
    }

    FBMarkupController* form = nullptr;
    Window* filesWindow = nullptr;
    OVEditingContext* context = nullptr;
};

// A right of the file form takes the lower ones of its class along; the folder form sets each bit
// alone. The owner may always read.
TEST_F(ContactsFileForms, TheSwitchesStoreTheRightsOfTheFileWithTheLowerOnesAndOfTheFolderEachAlone)
{
    // The privileges expected after one click, starting from 64, for a file and for a folder.
    struct Case {
        const char* title;
        int file;
        int folder;
    };
    // Reading, updating and deleting are 64, 128 and 256 for the owner, 8, 16 and 32 for the
    // group, 1, 2 and 4 for the others. "Group delete" thus gives a file 64 + 8 + 16 + 32 = 120
    // and a folder 64 + 32 = 96. "Owner read" stays at 64, since the click cannot take it away.
    for (const Case& each : {Case {"Group delete", 64 + 56, 64 + 32}, {"Owner delete", 64 + 128 + 256, 64 + 256}, {"Others update", 64 + 3, 64 + 2},
             {"Group read", 64 + 8, 64 + 8}, {"Owner read", 64, 64}}) {
        SCOPED_TRACE(each.title);
        auto file = savedObject("Contacts_File", {{"name", text("report")}, {"privileges", Number::numberWithInt(64)}});
        auto folder = savedObject("Contacts_FileFolder", {{"name", text("2024")}, {"privileges", Number::numberWithInt(64)}});
        for (auto [object, expected] : {std::pair {file.get(), each.file}, {folder.get(), each.folder}}) {
            ASSERT_TRUE(openViewer(*object));
            // Checked before the click, so the sum afterwards is known to come from this one
            // switch.
            EXPECT_EQ(switchStates(), (std::vector<int> {1, 0, 0, 0, 0, 0, 0, 0, 0}));
            switchTitled(each.title)->performClick(nullptr);
            endOfEvent();
            EXPECT_EQ(privilegesOf(*object), expected);
        }
    }

    auto open = savedObject("Contacts_File", {{"name", text("open")}});
    // Cleared after the insertion, because a new file is given privileges of its own. Having none
    // is not the same as having no rights.
    open->takeValueForKey(nullptr, *text("privileges"));
    ASSERT_TRUE(openViewer(*open));
    EXPECT_EQ(switchStates(), std::vector<int>(9, 1)) << "a file without privileges shows every right";
}

// Add User takes the selected employee's user, Add Group the selected group; each once, as reading
// rows; without a choice or for a listed one the form beeps.
TEST_F(ContactsFileForms, UsersAndGroupsAreAddedOnceAsReadingRows)
{
    Ref<OVObject> root = context->currentUser();
    ASSERT_TRUE(root);
    // The file's viewer offers employees and takes the user from the chosen one, so an employee
    // with a user must exist; the folder's viewer offers the users themselves.
    savedObject("Contacts_Employee", {{"user", root}});
    auto file = savedObject("Contacts_File", {{"name", text("contract")}, {"extension", text("pdf")}});
    auto folder = savedObject("Contacts_FileFolder", {{"name", text("Contracts")}});

    // What differs between the two viewers: the object shown, the entity users are chosen from and
    // the entity of the privilege rows.
    struct Viewer {
        OVObject* object;
        const char* candidates;
        const char* rows;
    };
    for (const Viewer& viewer : {Viewer {file.get(), "Contacts_Employee", "Contacts_FilePrivilege"}, {folder.get(), "_User_", "Contacts_FolderPrivilege"}}) {
        SCOPED_TRACE(viewer.rows);
        ASSERT_TRUE(openViewer(*viewer.object));
        OVDisplayGroup* candidates = listOf(viewer.candidates);
        OVDisplayGroup* groups = listOf("TXGroup");
        OVDisplayGroup* rows = listOf(viewer.rows);
        ASSERT_TRUE(candidates && groups && rows);
        // With a single candidate, index 0 below is certain to be the logged-on user.
        ASSERT_EQ(candidates->displayedObjects().count(), 1u);

        // The counter belongs to the application and keeps running, so the beeps are compared with
        // the count at the start of this viewer.
        const unsigned long beeps = Application::beepCount();
        click("Add User");
        EXPECT_EQ(Application::beepCount(), beeps + 1) << "nobody chosen";
        ASSERT_TRUE(candidates->selectObjectAtIndex(0));
        click("Add User");
        EXPECT_FALSE(candidates->selectedObject()) << "the choice is cleared";
        // The same user is chosen again, since the first adding cleared the choice; without this
        // the beep would only show that nobody was chosen.
        ASSERT_TRUE(candidates->selectObjectAtIndex(0));
        click("Add User");
        EXPECT_EQ(Application::beepCount(), beeps + 2) << "listed already";

        ASSERT_TRUE(groups->selectObjectAtIndex(0));
        // With a row selected, adding the group must still make a new row and leave the user's row
        // as it is; the two rows expected below show it.
        ASSERT_TRUE(rows->selectObjectAtIndex(0)) << "the user's row is selected when the group is added";
        click("Add Group");
        ASSERT_TRUE(groups->selectObjectAtIndex(0));
        click("Add Group");
        EXPECT_EQ(Application::beepCount(), beeps + 3);

        // Five clicks on the two buttons made three beeps, which leaves two rows: one for the user
        // and one for the group, both at level 0, reading.
        ASSERT_EQ(rows->displayedObjects().count(), 2u);
        std::vector<std::string> shown;
        for (const auto& row : rows->displayedObjects())
            shown.push_back(textOfValue(row->valueForKey(*text("beneficiaryString")).get()) + " " + textOfValue(row->valueForKey(*text("accesslevel")).get()));
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::string> {"All 0", "ROOT 0"}));
        click("Save");
        EXPECT_FALSE(context->hasChanges()) << "the rows are saved";
    }
}

// A viewer lists the privilege rows of its own file or folder, not those of the others.
TEST_F(ContactsFileForms, EachViewerListsTheRowsOfItsOwnObjectOnly)
{
    Ref<OVObject> root = context->currentUser();
    ASSERT_TRUE(root);
    // The entity shown, the entity of its privilege rows and the relationship that ties the two
    // together.
    struct Kind {
        const char* entity;
        const char* rowEntity;
        const char* rowsKey;
    };
    for (const Kind& kind : {Kind {"Contacts_File", "Contacts_FilePrivilege", "filePrivileges"}, {"Contacts_FileFolder", "Contacts_FolderPrivilege", "folderPrivileges"}}) {
        SCOPED_TRACE(kind.entity);
        auto granted = insertObject(*context, kind.entity, {{"name", text("granted")}});
        auto other = insertObject(*context, kind.entity, {{"name", text("other")}});
        auto row = insertObject(*context, kind.rowEntity, {{"user", root}, {"accesslevel", Number::numberWithInt(1)}});
        granted->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text(kind.rowsKey));
        context->saveChanges();
        // The object without rows comes first. The row is in the same context and database by
        // then, so a list that did not filter by its object would show it here.
        for (auto [object, expected] : {std::pair {other.get(), 0u}, {granted.get(), 1u}}) {
            ASSERT_TRUE(openViewer(*object));
            OVDisplayGroup* rows = listOf(kind.rowEntity);
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->displayedObjects().count(), expected) << textOfValue(object->valueForKey(*text("name")).get());
        }
    }
}

// Renew: the category's rule, else one year after the expiry date, else one year from now.
TEST_F(ContactsFileForms, RenewTakesTheCategoryElseAddsAYear)
{
    // The fixed day from which "one year from now" and the day of the review are reckoned.
    auto today = Date::dateWithYear(2024, 3, 5, 10, 0, 0, nullptr);
    ContactsClock::Fixed fixed(*today);
    auto category = savedObject("Contacts_FileCategory", {{"denotation", text("Invoices")}, {"expiresAfterYears", Number::numberWithInt(6)},
                                                             {"expirationMode", Number::numberWithInt(0)}});
    // An empty renewed stands for a date that has to be worked out from the file's real creation.
    struct Case {
        const char* name;
        Ref<Object> category;
        Ref<Date> expiry;
        std::string renewed;
    };
    // Without a date 2024-3-5 becomes 2025-3-5; with one 2026-12-31 becomes 2027-12-31. In the
    // last case the category's rule replaces 2099 although its result is earlier, so the old date
    // plays no part there.
    const Case cases[] = {
        {"no category, no date", nullptr, nullptr, "2025-3-5"},
        {"no category, a date", nullptr, Date::dateWithYear(2026, 12, 31, 0, 0, 0, nullptr), "2027-12-31"},
        {"a category counting from the creation", category, Date::dateWithYear(2099, 1, 1, 0, 0, 0, nullptr), ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto file = savedObject("Contacts_File", {{"name", text(each.name)}});
        // The category is set before the date, since setting a category can work out an expiry
        // date; the date given afterwards is the one the viewer starts from.
        file->takeValueForKey(each.category.get(), *text("category"));
        file->takeValueForKey(each.expiry.get(), *text("dateOfExpiry"));
        ASSERT_TRUE(openViewer(*file));
        click("Renew");
        // The creation is the framework's moment of the insertion, not the fixed one.
        auto created = file->dateForKey(*text("creation"));
        ASSERT_TRUE(created);
        // The category runs six years from the creation to the end of the year: a file created in
        // 2024 would get 2030-12-31.
        EXPECT_EQ(dayOf(*file, "dateOfExpiry"), each.renewed.empty() ? std::to_string(created->yearOfCommonEra() + 6) + "-12-31" : each.renewed);
        click("Reviewed");
        EXPECT_EQ(dayOf(*file, "dateOfContemplation"), "2024-3-5");
    }
}

// A folder dropped on the folder field moves the file into it; a company beeps and moves nothing.
TEST_F(ContactsFileForms, AFolderDroppedOnTheFolderFieldMovesTheFile)
{
    auto file = savedObject("Contacts_File", {{"name", text("minutes")}});
    auto folder = savedObject("Contacts_FileFolder", {{"name", text("Board")}});
    auto company = savedObject("Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    ASSERT_TRUE(openViewer(*file));
    TextField* field = nullptr;
    // The folder field is recognised by its drag and drop handler, not by a title or a position.
    for (TextField* each : viewsIn<TextField>(*window))
        if (as<GSTextField>(each) && as<GSTextField>(each)->dragAndDropHandler())
            field = each;
    ASSERT_TRUE(field) << "the folder field takes drops";
    Object* handler = as<GSTextField>(field)->dragAndDropHandler();

    // Plays the end of a drag without a mouse: the object's ID goes onto a pasteboard as text, and
    // the field's handler is told to conclude the drop. The type is declared before the contents
    // are set, as a pasteboard requires.
    auto drop = [&](OVObject& dropped) {
        auto pasteboard = Pasteboard::pasteboardWithName(*text("folder-field-drop"));
        auto type = text("OVObjectsPboardType");
        pasteboard->declareTypes(*Array::withObjects({type}), nullptr);
        pasteboard->setPropertyList(Array::withObjects({dropped.objectID()->stringRepresentation()}).get(), *type);
        handler->perform(Selector("textField:concludeDragWithPasteboard:forPboardType:"), {Ref<Object>(field), pasteboard, type});
        endOfEvent();
    };
    const unsigned long beeps = Application::beepCount();
    // The company goes first, while the file has no folder yet, so an empty relationship
    // afterwards shows that the drop changed nothing.
    drop(*company);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_FALSE(nilForNull(file->valueForKey(*text("backTo_FileFolder_files")).get()));
    drop(*folder);
    // Compares the objects themselves: the ID on the pasteboard must lead back to the folder in
    // the form's context, not to a copy of it.
    EXPECT_EQ(nilForNull(file->valueForKey(*text("backTo_FileFolder_files")).get()), folder.get());
    EXPECT_EQ(field->stringValue()->utf8(), "Board");
    click("Save");
    EXPECT_FALSE(context->hasChanges());
}
