// The permissions editor of a person on the desktop of the SQLite file: the nine switches and the
// privileges they store, who may change owner and group, and that nothing is stored before Save.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/ObjectTools/EnterpriseObjectPermissionsController.h"

#include <string>
#include <vector>

namespace {

class PermissionsEditorTest : public DesktopTest {
protected:
    std::vector<int> switchStates(EnterpriseObjectPermissionsController& editor)
    {
        std::vector<int> states;
        for (int index = 0; index < PrivilegeSwitches::count; ++index)
            states.push_back(editor.privilegeSwitch(index) ? editor.privilegeSwitch(index)->state() : -1);
        return states;
    }
    // Clicks the switches whose state differs from the wanted one.
    void setSwitches(EnterpriseObjectPermissionsController& editor, const std::vector<int>& wanted)
    {
        for (int index = 0; index < PrivilegeSwitches::count; ++index)
            if (editor.privilegeSwitch(index)->state() != wanted[static_cast<size_t>(index)])
                editor.privilegeSwitch(index)->performClick(nullptr);
    }
    Ref<Object> storedPrivileges(OVObject& object) { return nilForNull(object.valueForKey("privileges"_key)); }

    // Another user's log-on; the desktop's new state row is saved first, or its open write keeps
    // the file from taking the user.
    Ref<OVDatabaseConnection> otherUser(const char* name)
    {
        save();
        return logOnAs(name);
    }
    Ref<EnterpriseObjectPermissionsController> editorOf(OVObject& object)
    {
        Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(object, desktop.get());
        desktop->placeItem(*item, makePoint(100, 100));
        item->controlShiftDoubleClicked();
        return Ref<EnterpriseObjectPermissionsController>(item->permissionsEditor());
    }
    // The group "Staff" of the users, saved.
    Ref<OVObject> staffOf(std::initializer_list<const char*> userNames)
    {
        auto& context = applicationContext();
        auto staff = TXBase::insertRow(context, "TXGroup");
        staff->takeValueForKey(String::withUTF8("Staff").get(), &"name"_key);
        for (const char* name : userNames) {
            auto membership = TXBase::insertRow(context, "TXGroup_users");
            membership->takeValueForKey(staff.get(), &"txgroup"_key);
            membership->takeValueForKey(context.userForUserName(*String::withUTF8(name))->valueForKey("userId"_key).get(), &"user_Id"_key);
        }
        save();
        return staff;
    }
    // Chooses the title in the combo box as the person does from its list.
    static void choose(ComboBox& comboBox, const char* title)
    {
        for (long index = 0; index < comboBox.numberOfItems(); ++index)
            if (textOfValue(comboBox.itemObjectValueAtIndex(index)) == title) {
                comboBox.nativeChose(index);
                return;
            }
        ADD_FAILURE() << title << " is not offered";
    }
    // The level's radio button clicked for the selected row.
    static void chooseLevel(EnterpriseObjectPermissionsController& editor, int level)
    {
        Matrix* radio = editor.privRadio();
        ASSERT_TRUE(radio->isEnabled());
        ASSERT_TRUE(radio->selectCellWithTag(level)) << "no button of level " << level;
        radio->sendAction(radio->action(), radio->target());
        endOfEvent();
    }
    std::string textOfKey(OVObject& object, const char* key) { return textOfValue(nilForNull(object.valueForKeyPath(*String::withUTF8(key))).get()); }
};

} // namespace

// Without a value all nine switches are on; all off stores 64 (the owner keeps reading); owner
// update and group read store 200. Nothing is saved before Save, and Save stores it.
TEST_F(PermissionsEditorTest, TheSwitchesStoreTheirBitsAndTheOwnerAlwaysReads)
{
    ASSERT_EQ(storedPrivileges(*carl), nullptr);
    Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(*carl, desktop.get());
    desktop->placeItem(*item, makePoint(100, 100));
    item->controlShiftDoubleClicked();
    Ref<EnterpriseObjectPermissionsController> editor(item->permissionsEditor());
    ASSERT_TRUE(editor) << "Control and Shift on the icon open the item's editor";
    EXPECT_EQ(editor->object(), carl.get());
    editor->showMainWin();
    EXPECT_EQ(editor->mainWin()->title()->utf8(), carl->stringRepresentation()->utf8());
    EXPECT_EQ(editor->classField()->stringValue()->utf8(), "Person");
    EXPECT_EQ(switchStates(*editor), std::vector<int>(9, 1)) << "a missing value shows all nine";

    setSwitches(*editor, std::vector<int>(9, 0));
    ASSERT_NE(storedPrivileges(*carl), nullptr);
    EXPECT_EQ(as<Number>(storedPrivileges(*carl).get())->intValue(), 64);
    EXPECT_EQ(switchStates(*editor), (std::vector<int> {1, 0, 0, 0, 0, 0, 0, 0, 0})) << "shown as stored";

    setSwitches(*editor, {1, 1, 0, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(as<Number>(storedPrivileges(*carl).get())->intValue(), 200);
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());

    applicationContext().refetch();
    EXPECT_EQ(storedPrivileges(*carl), nullptr) << "nothing was saved before Save";
    editor->displayProperties();
    setSwitches(*editor, {1, 1, 0, 1, 0, 0, 0, 0, 0});
    editor->save(nullptr);
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());
    applicationContext().refetch();
    ASSERT_NE(storedPrivileges(*carl), nullptr);
    EXPECT_EQ(as<Number>(storedPrivileges(*carl).get())->intValue(), 200) << "saved";
}

// Owner and group are offered from the users and groups, changeable by super users only; the
// extra privilege list is there for every object of the common base.
TEST_F(PermissionsEditorTest, OwnerAndGroupAreForSuperUsersAndEveryObjectHasItsRows)
{
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(carl->objectID())}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenPermissionsNotification, nullptr, userInfo.get());
    Ref<EnterpriseObjectPermissionsController> editor(desktop->permissionsEditor());
    ASSERT_TRUE(editor) << "the desktop opens its editor for a form view's request";
    EXPECT_EQ(editor->object(), carl.get());
    Ref<String> user = applicationContext().currentUserName();
    const bool super = user && applicationContext().isSuperUser(*user);
    EXPECT_EQ(editor->ownerComboBox()->isEnabled(), super);
    EXPECT_EQ(editor->groupComboBox()->isEnabled(), super);
    EXPECT_TRUE(editor->addUserComboBox()->isEnabled());
    EXPECT_GT(editor->usersDisplayGroup()->displayedObjects().count(), 0u) << "the users to choose from";
    ASSERT_NE(editor->privilegesDisplayGroup(), nullptr);
    EXPECT_EQ(editor->addUserButton()->isEnabled(), super);
    EXPECT_EQ(editor->addGroupButton()->isEnabled(), super);
}

// Add User and Add Group give the chosen user or group a row of level 0 (a second time, or with
// nothing chosen, they beep); the radio buttons set the selected row's level; the first row
// protects an object that had no privileges with all of them; Save writes the rows.
TEST_F(PermissionsEditorTest, UsersAndGroupsGetRowsOfLevelZeroThatSaveWrites)
{
    ASSERT_TRUE(otherUser("CLERK"));
    Ref<OVObject> staff = staffOf({"CLERK"});
    Ref<EnterpriseObjectPermissionsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);
    editor->showMainWin();
    OVDisplayGroup* rows = editor->privilegesDisplayGroup();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->displayedObjects().count(), 0u);
    ASSERT_TRUE(editor->addUserButton()->isEnabled());

    auto beeps = Application::beepCount();
    editor->addUserButton()->performClick(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "nobody chosen";
    EXPECT_EQ(rows->displayedObjects().count(), 0u);

    choose(*editor->addUserComboBox(), "CLERK");
    editor->addUserButton()->performClick(nullptr);
    ASSERT_EQ(rows->displayedObjects().count(), 1u);
    auto* clerksRow = as<OVObject>(rows->displayedObjects().objectAtIndex(0));
    EXPECT_EQ(textOfKey(*clerksRow, "user.username"), "CLERK");
    EXPECT_EQ(textOfKey(*clerksRow, "accesslevel"), "0");
    EXPECT_EQ(editor->usersDisplayGroup()->selectedObject(), nullptr) << "the choice is used up";
    EXPECT_EQ(textOfKey(*carl, "privileges"), "511") << "rows protect the object, with every privilege to start with";

    choose(*editor->addUserComboBox(), "CLERK");
    beeps = Application::beepCount();
    editor->addUserButton()->performClick(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "listed already";
    EXPECT_EQ(rows->displayedObjects().count(), 1u);

    choose(*editor->addGroupComboBox(), "Staff");
    editor->addGroupButton()->performClick(nullptr);
    ASSERT_EQ(rows->displayedObjects().count(), 2u);
    auto* staffRow = as<OVObject>(rows->selectedObject());
    ASSERT_TRUE(staffRow);
    EXPECT_EQ(staffRow->valueForKey("txgroup"_key).get(), staff.get());
    EXPECT_EQ(textOfKey(*staffRow, "user"), "(nil)");
    EXPECT_EQ(textOfKey(*staffRow, "accesslevel"), "0");

    rows->selectObject(clerksRow);
    endOfEvent();
    chooseLevel(*editor, 1);
    EXPECT_EQ(textOfKey(*clerksRow, "accesslevel"), "1");
    EXPECT_EQ(textOfKey(*staffRow, "accesslevel"), "0");
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXOBJECTPRIVILEGE"), (std::vector<std::vector<std::string>> {{"0"}})) << "nothing before Save";

    editor->save(nullptr);
    const std::string carlsId = textOfKey(*carl, "txobjectId");
    const std::string clerksId = textOfKey(*clerksRow, "user.userId");
    const std::string staffId = textOfKey(*staff, "txgroupId");
    EXPECT_EQ(rowsInFile(*file, "SELECT BACKTOTXOBJECTOBJECTPRIVILEGESID, USERID, TXGROUPID, ACCESSLEVEL FROM TXOBJECTPRIVILEGE ORDER BY ACCESSLEVEL"),
        (std::vector<std::vector<std::string>> {{carlsId, "NULL", staffId, "0"}, {carlsId, clerksId, "NULL", "1"}}));
    EXPECT_EQ(rowsInFile(*file, ("SELECT PRIVILEGES FROM TXOBJECT WHERE TXOBJECTID = " + carlsId).c_str()),
        (std::vector<std::vector<std::string>> {{"511"}}));
}

// The rows are rights: with privileges that give group and others nothing, a user or a member of a
// group whose row has level 0 reads the object, 1 changes it too, 2 deletes it too; without a row
// or with a level below 0 the object is not even fetched. A user who may not change the object
// may not change or remove its rows either.
TEST_F(PermissionsEditorTest, TheRowsGrantReadingChangingAndDeletingByTheirLevel)
{
    auto clerk = otherUser("CLERK");
    auto member = otherUser("MEMBER");
    ASSERT_TRUE(clerk && member);
    Ref<OVObject> staff = staffOf({"MEMBER"});
    Ref<EnterpriseObjectPermissionsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);
    setSwitches(*editor, std::vector<int>(9, 0));
    editor->save(nullptr);
    const std::string carlsId = textOfKey(*carl, "txobjectId");

    // Read, change, delete, in the connection's own context.
    auto rightsIn = [&](OVDatabaseConnection& connection) {
        auto& context = *connection.editingContext();
        context.refetch();
        auto persons = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Person"_s, nullptr, nullptr));
        Ref<OVObject> person;
        for (const auto& element : persons->elements())
            if (textOfKey(*as<OVObject>(element.get()), "txobjectId") == carlsId)
                person = as<OVObject>(element.get());
        if (!person)
            return std::vector<bool> {false, false, false};
        person->takeValueForKey(String::withUTF8("Carlos").get(), &"name"_key);
        const bool changed = textOfKey(*person, "name") == "Carlos";
        const bool removable = context.shouldDeleteObject(*person);
        context.refetch();
        return std::vector<bool> {true, changed, removable};
    };
    const std::vector<bool> nothing {false, false, false};
    EXPECT_EQ(rightsIn(*clerk), nothing) << "no rows";
    EXPECT_EQ(rightsIn(*member), nothing) << "no rows";

    choose(*editor->addUserComboBox(), "CLERK");
    editor->addUserButton()->performClick(nullptr);
    choose(*editor->addGroupComboBox(), "Staff");
    editor->addGroupButton()->performClick(nullptr);
    OVDisplayGroup* rows = editor->privilegesDisplayGroup();
    ASSERT_EQ(rows->displayedObjects().count(), 2u);
    Ref<OVObject> clerksRow = as<OVObject>(rows->displayedObjects().objectAtIndex(0));
    Ref<OVObject> staffRow = as<OVObject>(rows->displayedObjects().objectAtIndex(1));
    struct Case {
        int clerksLevel, staffLevel;
        std::vector<bool> clerks, members;
    };
    const Case cases[] = {
        {-1, -1, nothing, nothing},
        {0, -1, {true, false, false}, nothing},
        {1, 0, {true, true, false}, {true, false, false}},
        {2, 1, {true, true, true}, {true, true, false}},
        {-1, 2, nothing, {true, true, true}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE("clerk's level " + std::to_string(each.clerksLevel) + ", staff's level " + std::to_string(each.staffLevel));
        clerksRow->takeValueForKey(Number::numberWithInt(each.clerksLevel).get(), &"accesslevel"_key);
        staffRow->takeValueForKey(Number::numberWithInt(each.staffLevel).get(), &"accesslevel"_key);
        editor->save(nullptr);
        ASSERT_EQ(textOfKey(*carl, "privileges"), "64");
        EXPECT_EQ(rightsIn(*clerk), each.clerks);
        EXPECT_EQ(rightsIn(*member), each.members);
    }

    // Level 0: the clerk reads the person and its rows, but neither raises nor removes a row.
    clerksRow->takeValueForKey(Number::numberWithInt(0).get(), &"accesslevel"_key);
    staffRow->takeValueForKey(Number::numberWithInt(0).get(), &"accesslevel"_key);
    editor->save(nullptr);
    auto& clerksContext = *clerk->editingContext();
    clerksContext.refetch();
    Ref<OVObject> clerksCarl = clerksContext.objectForObjectID(*carl->objectID());
    ASSERT_TRUE(clerksCarl);
    auto* clerksRows = as<Array>(clerksCarl->valueForKey("objectPrivileges"_key).get());
    ASSERT_TRUE(clerksRows);
    ASSERT_EQ(clerksRows->count(), 2u);
    for (const auto& element : clerksRows->elements()) {
        auto* row = as<OVObject>(element.get());
        row->takeValueForKey(Number::numberWithInt(2).get(), &"accesslevel"_key);
        EXPECT_NE(textOfKey(*row, "accesslevel"), "2");
        EXPECT_FALSE(clerksContext.shouldDeleteObject(*row));
    }
    Ref<EnterpriseObjectPermissionsController> clerksEditor = EnterpriseObjectPermissionsController::initWithEditingContext(clerksContext);
    ASSERT_TRUE(clerksEditor);
    clerksEditor->setObject(clerksCarl.get());
    EXPECT_FALSE(clerksEditor->addUserButton()->isEnabled()) << "neither owner nor super user";
    EXPECT_FALSE(clerksEditor->addGroupButton()->isEnabled());
    EXPECT_FALSE(clerksEditor->privRadio()->isEnabled()) << "no levels to set either";
    choose(*clerksEditor->addUserComboBox(), "MEMBER");
    const auto beeps = Application::beepCount();
    clerksEditor->addUser();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    clerksContext.saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT ACCESSLEVEL FROM TXOBJECTPRIVILEGE ORDER BY ACCESSLEVEL"),
        (std::vector<std::vector<std::string>> {{"0"}, {"0"}}));
}
