// The relations editor over the SQLite file: persons with an age, a birthday, an employer (to-one),
// a photo they own (owning to-one) and companies with their staff (to-many). The browser is driven
// by clicks into its columns; the input panel is answered as a person would.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"
#include "Quarivo/ObjectTools/LinkedObjectTableView.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Answers null for no row as well as for several, so a caller's single check covers a missing and
// an ambiguous name.
Ref<OVObject> metaRowNamed(OVEditingContext& context, const char* entity, const char* name)
{
    Ref<Array> rows = metaRows(context, entity, keyEquals("name", String::withUTF8(name)));
    return rows->count() == 1 ? Ref<OVObject>(as<OVObject>(rows->objectAtIndex(0))) : nullptr;
}

// A statement on the SQLite file itself, beside the program's connection.
void runOnFile(const String& file, const std::string& statement)
{
    // A connection of its own, so the program's contexts learn nothing of the change and keep the
    // values they have already read. The text may hold several statements separated by semicolons,
    // as the dangling key test uses.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(file.utf8().c_str(), &handle), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is set only on failure; freeing a null pointer does nothing.
    sqlite3_free(error);
    sqlite3_close(handle);
}

// Reads the first column of the first row. The answer -1 means that the file did not open, the
// statement was wrong or there was no row, and -2 that the value is NULL. Queries must therefore
// not have negative results of their own: a COUNT of nothing gives 0, a cleared class id gives -2.
long long numberFromFile(const String& file, const std::string& query)
{
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_open(file.utf8().c_str(), &handle) == SQLITE_OK && sqlite3_prepare_v2(handle, query.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_type(statement, 0) == SQLITE_NULL ? -2 : sqlite3_column_int64(statement, 0);
    // Finalized before the close, because SQLite does not close a connection that still has
    // statements. Both calls accept the null left by an early failure.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return value;
}

// Gives the opened object as text that can be compared and printed; "none" stands for a
// notification without user info or without an object ID.
std::string openedObjectOf(Notification& notification)
{
    auto* objectID = as<OVObjectID>(notification.userInfo() ? notification.userInfo()->objectForKey("objectID") : nullptr);
    return objectID ? objectID->stringRepresentation()->utf8() : "none";
}

// The application's service to the items: the objects of the application context.
class RelationsItemServices : public EnterpriseObjectServiceProtocol {
public:
    // The context is only pointed to, not owned. SetUp fills it in before the services are
    // registered.
    OVEditingContext* editingContext() const override { return context; }
    OVEditingContext* context = nullptr;
};

// The base class provides the desktop and the first objects; this fixture adds the properties the
// editor is to walk through. A test gets an editor from editorOf or editorIn, moves through its
// columns with choose and click, and reads them back with columnTitles. Messages of the error
// manager land in told, and opened editors stay in editors until TearDown.
class RelationsEditorTest : public DesktopTest {
protected:
    void extendContacts(OVDatabaseEditingContext& context) override
    {
        // The properties are added to rows that are already in the context. Each lookup must
        // succeed before any is used, as the code below dereferences them unchecked.
        auto contacts = metaRowNamed(context, "TXModule", "Contacts");
        auto person = metaRowNamed(context, "TXClass", "Person");
        auto company = metaRowNamed(context, "TXClass", "Firm");
        auto file = metaRowNamed(context, "TXClass", "File");
        ASSERT_TRUE(contacts && person && company && file);
        showObjectsByName(context);
        auto& module = *as<TXModule>(contacts.get());
        context.addAttribute(*"age"_s, *"Integer"_s, *as<TXClass>(person.get()), module);
        context.addAttribute(*"born"_s, *"DateTime"_s, *as<TXClass>(person.get()), module);
        // Three properties for the three kinds of relationship: employer only refers to a company,
        // photo owns its file, so that the file goes when it is removed, and staff is a to-many
        // with a way back from the person, read later as "backTo_Firm_staff".
        for (auto [owner, name, kind, destination] : {std::tuple {person, "employer", TXCategory::Reference, company},
                 {person, "photo", TXCategory::Attribute, file}, {company, "staff", TXCategory::ReferencesWithBack, person}}) {
            auto property = TXBase::insertRow(context, "TXProperty");
            property->takeValueForKey(String::withUTF8(name).get(), &"name"_key);
            // The type is that of the destination class; this is what makes the property lead to
            // objects of that class and not to a plain value.
            property->takeValueForKey(TXType::typeForClass(*destination, context).get(), &"type"_key);
            property->takeValueForKey(TXCategory::categoryForKind(kind, context).get(), &"category"_key);
            // The property belongs to two lists, that of its class and that of its module, and is
            // entered in both with its back reference.
            owner->addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
            module.addObjectToBothSidesOfRelationshipWithKey(property.get(), *"properties"_s);
        }
    }

    void SetUp() override
    {
        // The base class goes first, because the application context is asked for right after it.
        DesktopTest::SetUp();
        itemServices.context = &applicationContext();
        ObjectBrowserItem::setServiceProvider(&itemServices);
        // The step keeps a pointer to this fixture, so TearDown takes it away before anything
        // else.
        SRErrorManager::setOutputStep([this](const String& message) { told.push_back(message.utf8()); });
    }

    void TearDown() override
    {
        SRErrorManager::setOutputStep(nullptr);
        // The windows are closed and the editors let go before the base class does its own
        // teardown. An editor may have no window, hence the check.
        for (auto& editor : editors)
            if (editor->mainWin())
                editor->mainWin()->close();
        editors.clear();
        DesktopTest::TearDown();
    }

    // The editor of the object through its desktop item's Control double click, shown.
    Ref<EnterpriseObjectRelationsController> editorOf(OVObject& object)
    {
        // Goes the whole way a user takes, from the desktop item to its editor. The item refuses a
        // user who may not see relations and then has no editor; the result is null, and nothing
        // is kept for TearDown.
        Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(object, desktop.get());
        desktop->placeItem(*item, makePoint(100, 100));
        item->controlDoubleClicked();
        Ref<EnterpriseObjectRelationsController> editor(item->relationsEditor());
        if (editor)
            editors.push_back(editor);
        return editor;
    }

    // The editor of an object of another user's context, as a form view's request opens it.
    Ref<EnterpriseObjectRelationsController> editorIn(OVObject& object)
    {
        // The editor must work in the context the object belongs to. The creation can answer null;
        // otherwise the object is set first and the window shown after it.
        Ref<EnterpriseObjectRelationsController> editor = EnterpriseObjectRelationsController::initWithEditingContext(*object.editingContext());
        if (!editor)
            return nullptr;
        editor->setObject(&object);
        editor->showMainWin();
        editors.push_back(editor);
        return editor;
    }

    // Presses (and releases) the mouse on the row of the column as often as asked, after a press
    // elsewhere so that the clicks count from one.
    void click(EnterpriseObjectRelationsController& editor, long column, long row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int clicks = 1)
    {
        Window& window = *editor.mainWin();
        // A column that is not loaded has no matrix. The ASSERT leaves only this helper, so the
        // test itself goes on.
        Matrix* matrix = editor.browser()->matrixInColumn(column);
        ASSERT_TRUE(matrix) << "column " << column;
        const Rect cell = matrix->cellFrameAtRowColumn(row, 0);
        // The events go to a point of the window, so the row has to be scrolled into view first.
        // The wanted point is constrained so that a row near the end does not scroll the column
        // past its last row.
        if (auto* clip = as<ClipView>(matrix->superview()))
            clip->scrollToPoint(clip->constrainScrollPoint(makePoint(0, cell.origin.y)));
        // Converted after the scrolling, which changes where the cell lies in the window. The null
        // view stands for the window's own coordinates.
        const Point middle = matrix->convertPointToView(makePoint(cell.origin.x + cell.size.width / 2, cell.origin.y + cell.size.height / 2), nullptr);
        // The converted y and the y of a posted event run in opposite directions, so it is
        // subtracted from the height: with a height of 400, a middle at 350 is posted at 50.
        const double height = window.contentView()->frame().size.height;
        postMousePress(window, 1, 1);
        postMouseRelease(window, 1, 1);
        // With two clicks, press, release, press and release all wait in the queue and are
        // delivered together, so no other work comes between them and they count as a double
        // click.
        for (int each = 0; each < clicks; ++each) {
            postMousePress(window, middle.x, height - middle.y, Qt::LeftButton, modifiers);
            postMouseRelease(window, middle.x, height - middle.y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // Selects the titled cell of the column by a click.
    void choose(EnterpriseObjectRelationsController& editor, long column, const std::string& title)
    {
        ASSERT_GE(column, 0);
        // Looks the row up by its title, because the tests do not know the order of the rows. With
        // equal titles the first one is taken.
        std::vector<std::string> titles = columnTitles(editor, column);
        auto found = std::find(titles.begin(), titles.end(), title);
        ASSERT_NE(found, titles.end()) << title << " in column " << column;
        click(editor, column, found - titles.begin());
        // Shows that the click reached the intended cell, so a wrong point fails here and not in a
        // later expectation.
        ASSERT_EQ(editor.browser()->selectedRowInColumn(column), found - titles.begin()) << "the click selected " << title;
    }

    // Gives the titles from top to bottom, or an empty list for a column that is not there; the
    // loop's condition covers the missing matrix.
    std::vector<std::string> columnTitles(EnterpriseObjectRelationsController& editor, long column)
    {
        std::vector<std::string> titles;
        Matrix* matrix = editor.browser()->matrixInColumn(column);
        for (long row = 0; matrix && row < matrix->numberOfRows(); ++row)
            titles.push_back(matrix->cellAtRowColumn(row, 0)->stringValue()->utf8());
        return titles;
    }

    // Answers false for a title that is not in the column too. A test that expects false therefore
    // also needs a check that the title is there, as the searches and choose calls around these
    // expectations give.
    bool isLeaf(EnterpriseObjectRelationsController& editor, long column, const std::string& title)
    {
        std::vector<std::string> titles = columnTitles(editor, column);
        auto found = std::find(titles.begin(), titles.end(), title);
        auto* cell = found == titles.end() ? nullptr : as<BrowserCell>(editor.browser()->matrixInColumn(column)->cellAtRowColumn(found - titles.begin(), 0));
        return cell && cell->isLeaf();
    }

    // The person of the company's staff, saved.
    Ref<OVObject> staffMember(const char* name)
    {
        // Only inserts the person and ties both ends together in the application context; the
        // tests call save() themselves once their objects are complete.
        Ref<OVObject> person = insertObject("Contacts_Person", name);
        acme->addObjectToBothSidesOfRelationshipWithKey(person.get(), *"staff"_s);
        return person;
    }

    // The row an object has in a value column, class first: "[Person] Dora". The text after the
    // brackets is the object's own, so it is asked for and not written out.
    static std::string personText(OVObject& person) { return "[Person] " + person.stringRepresentation()->utf8(); }

    RelationsItemServices itemServices;
    // Filled by the output step set in SetUp. Tests that count messages rely on it being empty at
    // first or clear it themselves.
    std::vector<std::string> told;
    // Holds the editors until TearDown has closed their windows.
    std::vector<Ref<EnterpriseObjectRelationsController>> editors;
};

} // namespace

// Column by column the browser lists names and values: a to-many of three shows three rows, an
// empty one none and its name is a leaf below column 0; an object's value row reads "[class] text";
// navigation answers the object and key of each column; relationships to "_" entities do not count.
TEST_F(RelationsEditorTest, TheColumnsWalkFromNamesToValuesAndOn)
{
    // The columns then read, from 0 to 5: Carl's names, his employer, the names of Acme, its
    // staff, Emil's names and Emil's name as text.
    std::vector<Ref<OVObject>> staff = {staffMember("Dora"), staffMember("Emil"), staffMember("Fritz")};
    carl->takeValueForKey(acme.get(), &"employer"_key);
    save();

    Ref<EnterpriseObjectRelationsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor) << "Control double click opens the item's editor";
    EXPECT_EQ(editor->object(), carl.get());
    EXPECT_EQ(editor->mainWin()->title()->utf8(), carl->stringRepresentation()->utf8());
    EXPECT_TRUE(editor->mainWin()->isVisible());

    // The names are sorted, and those of the model's own relationships, such as owner and sources,
    // stand among the properties added by the fixture.
    std::vector<std::string> names = columnTitles(*editor, 0);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* name : {"age", "born", "employer", "name", "owner", "photo", "sources"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_FALSE(isLeaf(*editor, 0, "photo")) << "a name in column 0 is never a leaf";

    choose(*editor, 0, "employer");
    EXPECT_EQ(columnTitles(*editor, 1), std::vector<std::string> {"[Firm] Acme"});
    // With a name selected the place is the object that has the property, together with its key.
    // With an object selected in a value column it is that object itself, and the key is null.
    auto place = editor->objectForColumnKey(0);
    EXPECT_EQ(place.object.get(), carl.get());
    EXPECT_EQ(place.key->utf8(), "employer");

    choose(*editor, 1, "[Firm] Acme");
    place = editor->objectForColumnKey(1);
    EXPECT_EQ(place.object.get(), acme.get());
    EXPECT_FALSE(place.key) << "an object selected: no key";
    EXPECT_EQ(editor->objectForColumnRow(1, 0).get(), acme.get());

    EXPECT_FALSE(isLeaf(*editor, 2, "staff"));
    choose(*editor, 2, "staff");
    // Dora, Emil and Fritz were made in alphabetical order, so this list is sorted as it is. What
    // the browser shows is sorted before the comparison, as a to-many promises no order.
    std::vector<std::string> expected;
    for (auto& person : staff)
        expected.push_back(personText(*person));
    std::vector<std::string> shown = columnTitles(*editor, 3);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected) << "three rows for three staff members";
    EXPECT_FALSE(isLeaf(*editor, 3, personText(*staff[0]))) << "a person has values";

    // Goes on with Emil, who has neither an employer nor sources, to see names that lead nowhere.
    choose(*editor, 3, personText(*staff[1]));
    EXPECT_TRUE(isLeaf(*editor, 4, "sources")) << "the person's empty to-many is a leaf";
    EXPECT_TRUE(isLeaf(*editor, 4, "employer")) << "and so is an unset to-one";
    choose(*editor, 4, "name");
    place = editor->objectForColumnKey(4);
    EXPECT_EQ(place.key->utf8(), "name");
    // A plain value is shown as its text alone, without the class in brackets that objects get.
    EXPECT_EQ(columnTitles(*editor, 5), std::vector<std::string> {staff[1]->stringRepresentation()->utf8()});
    EXPECT_EQ(editor->browserNumberOfRowsInColumn(editor->browser(), 5), 1);

    // The owner (a user, entity "_User_") is set but does not count.
    ASSERT_TRUE(nilForNull(carl->valueForKey(*"owner"_s)));
    // Only relationships that are set are in the list. Carl has an employer but no photo, and his
    // owner is left out because of its entity's name although it is set.
    Ref<Array> relationships = EnterpriseObjectRelationsController::relationshipsForObject(*carl);
    std::vector<std::string> set;
    for (const Ref<Object>& name : *relationships)
        set.push_back(as<String>(name.get())->utf8());
    EXPECT_NE(std::find(set.begin(), set.end(), "employer"), set.end());
    EXPECT_EQ(std::find(set.begin(), set.end(), "owner"), set.end()) << "users do not count";
    EXPECT_EQ(std::find(set.begin(), set.end(), "photo"), set.end()) << "not set";
}

// Replacing values as a power user: a number, a date without and with a format, a text; an empty
// answer leaves no value; nothing is saved. A user who is not a power user replaces nothing.
TEST_F(RelationsEditorTest, APowerUserReplacesValuesThroughTheInputPanel)
{
    // The 41 is saved, so that a refetch at the end can tell a value that was only replaced from
    // one that was stored.
    carl->takeValueForKey(Number::numberWithInt(41).get(), &"age"_key);
    save();
    Ref<EnterpriseObjectRelationsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);
    GetObjectNameController& panel = GetObjectNameController::controller();
    // A day is read by the field's formatter, whose format is noted, as the field reads it when
    // the edit ends.
    std::string dayFormat;
    // Prepares an answer for a date. Setting the text alone would leave out the reading of the
    // day, so the field's formatter turns it into a date here. If the field has no formatter the
    // format is noted as "none" and the value stays null.
    auto answerDay = [&](const char* day) {
        return ModalAnswer([&panel, &dayFormat, day] {
            auto* formatter = as<DateFormatter>(panel.nameField()->cell()->formatter());
            dayFormat = formatter ? formatter->dateFormat()->utf8() : "none";
            Ref<Object> value;
            if (formatter)
                formatter->getObjectValue(&value, String::withUTF8(day).get(), nullptr);
            panel.setObjectValue(value.get());
            panel.okButton()->performClick(nullptr);
        });
    };
    // Prepares an answer typed as text. The field is emptied first, because it can hold the value
    // that is to be replaced.
    auto answer = [&](const char* typed) {
        return ModalAnswer([&panel, typed] {
            panel.nameField()->setStringValue(*""_s);
            typeIntoNameField(panel, typed);
            panel.okButton()->performClick(nullptr);
        });
    };

    choose(*editor, 0, "age");
    {
        // The answer has to wait before the double click, since the panel runs modally inside it
        // and would not return otherwise. The block ends the answer's life with the one panel it
        // is meant for.
        auto typed = answer("42");
        click(*editor, 0, editor->browser()->selectedRowInColumn(0), Qt::NoModifier, 2);
    }
    EXPECT_EQ(as<Number>(carl->valueForKey(*"age"_s).get())->intValue(), 42) << "a double click on the name replaces the value";
    EXPECT_EQ(textOfValue(panel.mainWin()->title().get()), "Replace value");

    // The dates below depend on the attribute being a date; the model must have made one from
    // "DateTime".
    OVAttribute& born = *carl->entity()->findAttributeNamed(*"born"_s);
    ASSERT_TRUE(born.valueClassName() && born.valueClassName()->hasSuffix(*"Date"_s)) << textOfValue(born.valueClassName().get());
    // The type's format first gives way to none, then to one of the attribute's own.
    Ref<Dictionary> kept = born.userInfo();
    // Without user info there is no format of its own, and the day is read as day, month and year:
    // "24.12.1990" becomes 1990-12-24.
    born.setUserInfo(nullptr);
    choose(*editor, 0, "born");
    {
        auto typed = answerDay("24.12.1990");
        // Calls the double click's action directly; it works on the current selection, so the name
        // must have been chosen before.
        editor->browserDoubleClicked();
    }
    auto* date = as<Date>(carl->valueForKey(*"born"_s).get());
    EXPECT_EQ(dayFormat, "%d.%m.%Y") << "without a format of the attribute";
    ASSERT_TRUE(date);
    EXPECT_EQ(date->descriptionWithCalendarFormat(*"%Y-%m-%d"_s)->utf8(), "1990-12-24");

    // Changed while the editor is open: the format is looked up each time the panel appears.
    // "2001/02/03" read this way is the third of February, 2001-02-03.
    born.setUserInfo(Dictionary::withEntries({{"format"_s, "%Y/%m/%d"_s}}));
    {
        auto typed = answerDay("2001/02/03");
        editor->browserDoubleClicked();
    }
    // The attribute is part of the model and not of this test's data, so its user info is put back
    // as soon as the panel has closed.
    born.setUserInfo(kept);
    date = as<Date>(carl->valueForKey(*"born"_s).get());
    EXPECT_EQ(dayFormat, "%Y/%m/%d") << "the attribute's format";
    ASSERT_TRUE(date);
    EXPECT_EQ(date->descriptionWithCalendarFormat(*"%Y-%m-%d"_s)->utf8(), "2001-02-03");

    // This time the value itself is selected in column 1, so the replacement starts from the
    // value's row and not from the name.
    choose(*editor, 0, "name");
    choose(*editor, 1, "Carl");
    {
        auto typed = answer("Carlo");
        click(*editor, 1, 0, Qt::NoModifier, 2);
    }
    EXPECT_EQ(carl->stringRepresentation()->utf8(), "Carlo") << "a double click on the value replaces it";
    EXPECT_EQ(columnTitles(*editor, 1), std::vector<std::string> {"Carlo"}) << "the column shows it";
    // The name is chosen again, so that the next replacement starts from column 0.
    choose(*editor, 0, "name");
    {
        auto typed = answer("");
        editor->browserDoubleClicked();
    }
    // nilForNull makes an explicit null value and a missing one the same, so either counts as no
    // value.
    EXPECT_FALSE(nilForNull(carl->valueForKey(*"name"_s))) << "an empty answer leaves no value";
    EXPECT_TRUE(editor->mainWin()->isDocumentEdited());

    // Drops everything that was not saved: the age goes from 42 back to 41, and the window loses
    // its edited mark.
    applicationContext().refetch();
    EXPECT_EQ(as<Number>(carl->valueForKey(*"age"_s).get())->intValue(), 41) << "nothing was saved";
    EXPECT_FALSE(editor->mainWin()->isDocumentEdited());

    auto clerk = logOnAs("SUPPORT");
    ASSERT_TRUE(clerk);
    // An object belongs to one context, so the clerk needs his own Carl, found by the same object
    // ID.
    Ref<OVObject> clerksCarl = clerk->editingContext()->objectForObjectID(*carl->objectID());
    ASSERT_TRUE(clerksCarl);
    Ref<EnterpriseObjectRelationsController> clerksEditor = editorIn(*clerksCarl);
    ASSERT_TRUE(clerksEditor) << "an advanced user opens the editor";
    choose(*clerksEditor, 0, "age");
    {
        // No panel is expected. The answer is there all the same: if one did open, it would be
        // given 7 and the expectation below would fail instead of the test waiting.
        auto typed = answer("7");
        clerksEditor->browserDoubleClicked();
    }
    EXPECT_EQ(as<Number>(clerksCarl->valueForKey(*"age"_s).get())->intValue(), 41) << "not a power user: nothing replaced";
}

// Shift double click on an object in a value column: out of an owning to-one it is deleted, out of
// a to-many it leaves both sides; a user who is not a super user removes nothing.
TEST_F(RelationsEditorTest, ASuperUserRemovesObjectsFromRelationships)
{
    // One object of each kind: a photo that Carl owns and a staff member that Acme only refers to.
    // The same gesture must delete the first and keep the second.
    Ref<OVObject> photo = insertObject("Contacts_File", "Portrait");
    carl->takeValueForKey(photo.get(), &"photo"_key);
    Ref<OVObject> dora = staffMember("Dora");
    save();

    Ref<EnterpriseObjectRelationsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);
    choose(*editor, 0, "photo");
    choose(*editor, 1, "[File] Portrait");
    // The Shift key is what turns the double click on a value from opening or replacing into
    // removing.
    click(*editor, 1, 0, Qt::ShiftModifier, 2);
    EXPECT_FALSE(nilForNull(carl->valueForKey(*"photo"_s)));
    // Exactly one message tells of the removal, naming the relationship as class and key, here
    // ending in "::photo".
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" was removed from "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("::photo"), std::string::npos) << told[0];

    Ref<EnterpriseObjectRelationsController> companyEditor = editorOf(*acme);
    ASSERT_TRUE(companyEditor);
    choose(*companyEditor, 0, "staff");
    choose(*companyEditor, 1, personText(*dora));
    click(*companyEditor, 1, 0, Qt::ShiftModifier, 2);
    // The relationship is empty in memory at once; the rows in the file change only with the save
    // further down.
    EXPECT_EQ(as<Array>(acme->valueForKey(*"staff"_s).get())->count(), 0u);
    // Counts the object's row in the table common to all classes, read through a second connection
    // that sees only what was committed. For the photo it gives 1 before the save and 0 after it,
    // for Dora 1 after it.
    const std::string rowsOfPhoto = "SELECT COUNT(*) FROM TXOBJECT WHERE TXOBJECTID = " + textOfValue(photo->valueForKey(*"txobjectId"_s).get());
    const std::string rowsOfDora = "SELECT COUNT(*) FROM TXOBJECT WHERE TXOBJECTID = " + textOfValue(dora->valueForKey(*"txobjectId"_s).get());
    EXPECT_EQ(numberFromFile(*file, rowsOfPhoto), 1) << "nothing saved";
    save();
    EXPECT_EQ(numberFromFile(*file, rowsOfPhoto), 0) << "the owned photo went with it";
    EXPECT_EQ(numberFromFile(*file, rowsOfDora), 1) << "a staff member is only removed";
    // Read again from the file, so that the expectations below test what was stored and not what
    // memory still held.
    applicationContext().refetch();
    EXPECT_FALSE(nilForNull(carl->valueForKey(*"photo"_s)));
    EXPECT_EQ(as<Array>(acme->valueForKey(*"staff"_s).get())->count(), 0u);
    EXPECT_FALSE(nilForNull(dora->valueForKey(*"backTo_Firm_staff"_s))) << "both sides saved apart";

    // Asked for again by its ID after the refetch, then put back into the staff, so that the
    // manager has something to remove.
    dora = applicationContext().objectForObjectID(*dora->objectID());
    acme->addObjectToBothSidesOfRelationshipWithKey(dora.get(), *"staff"_s);
    save();
    auto clerk = logOnAs("MANAGER");
    ASSERT_TRUE(clerk);
    Ref<OVObject> managersAcme = clerk->editingContext()->objectForObjectID(*acme->objectID());
    Ref<EnterpriseObjectRelationsController> managersEditor = editorIn(*managersAcme);
    ASSERT_TRUE(managersEditor);
    choose(*managersEditor, 0, "staff");
    choose(*managersEditor, 1, personText(*dora));
    click(*managersEditor, 1, 0, Qt::ShiftModifier, 2);
    // The manager's own copy of the company is checked, since a removal would show there first.
    EXPECT_EQ(as<Array>(managersAcme->valueForKey(*"staff"_s).get())->count(), 1u) << "not a super user: nothing removed";
}

// A double click on a relationship name fetches the object's values again; one on an object opens
// it as a desktop item would; one on a foreign key whose object cannot be reached repairs the
// missing class id (super users only), showing the statement.
TEST_F(RelationsEditorTest, NamesRefreshObjectsOpenAndDanglingKeysAreRepaired)
{
    carl->takeValueForKey(acme.get(), &"employer"_key);
    save();
    Ref<EnterpriseObjectRelationsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);

    auto other = logOnAs("OTHER");
    ASSERT_TRUE(other);
    // Saved by another user's context. Carl in the application context keeps the old name until he
    // is fetched again.
    other->editingContext()->objectForObjectID(*carl->objectID())->takeValueForKey(String::withUTF8("Carlos").get(), &"name"_key);
    other->editingContext()->saveChanges();
    EXPECT_EQ(carl->stringRepresentation()->utf8(), "Carl") << "another client changed the name";
    // Choosing the name is a single click and only opens its column; the double click that follows
    // is what fetches.
    choose(*editor, 0, "employer");
    click(*editor, 0, editor->browser()->selectedRowInColumn(0), Qt::NoModifier, 2);
    EXPECT_EQ(carl->stringRepresentation()->utf8(), "Carlos") << "the name's double click fetched the person again";
    EXPECT_EQ(editor->browser()->lastColumn(), 0) << "the columns start again from column 0";

    // Declared outside the block, as the observer writes into it; the token lives only inside, so
    // later openings are not recorded.
    std::vector<std::string> opened;
    {
        ObserverToken token = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenViewerNotification, nullptr,
            [&opened](Notification& notification) { opened.push_back(openedObjectOf(notification)); });
        choose(*editor, 0, "employer");
        choose(*editor, 1, "[Firm] Acme");
        // The object is opened twice, by the double click and by a direct call, and each must post
        // one request for Acme: hence the two equal entries expected below.
        click(*editor, 1, 0, Qt::NoModifier, 2);
        editor->createControllerForObject(acme.get());
    }
    EXPECT_EQ(opened, std::vector<std::string>(2, acme->objectID()->stringRepresentation()->utf8())) << "opened through one item";

    // The company's row is gone and its object row lost its class id: the person's key leads nowhere.
    const std::string acmesKey = textOfValue(acme->valueForKey(*"txobjectId"_s).get());
    const std::string classOfAcme = "SELECT CLASSID FROM TXOBJECT WHERE TXOBJECTID = " + acmesKey;
    // Remembered before the damage, because the repair has to bring back exactly this id. It must
    // be above 0, so that it cannot be mistaken for the -1 or -2 of a failed or empty reading.
    const long long firmClass = numberFromFile(*file, classOfAcme);
    ASSERT_GT(firmClass, 0);
    // The objects of a class have a table named C and the class id; an id of 12 would give "C12".
    const std::string firmTable = "C" + textOfValue(acme->entity()->txclass()->row().valueForKey(*"txclassId"_s).get());
    // The object's row stays while its class id is cleared, so the key still finds a row but no
    // class to load it by.
    runOnFile(*file, "DELETE FROM " + firmTable + " WHERE TXOBJECTID = " + acmesKey + "; UPDATE TXOBJECT SET CLASSID = NULL WHERE TXOBJECTID = " + acmesKey);
    // The order matters: the manager must be refused while the damage is still there, then the
    // administrator repairs it. The other way round there would be nothing left to refuse.
    for (const char* user : {"MANAGER", "SYSADMIN"}) {
        // A new user brings a context that has not yet loaded the company, so the employer is
        // looked for in the damaged rows.
        auto other = logOnAs(user);
        ASSERT_TRUE(other);
        Ref<OVObject> othersCarl = other->editingContext()->objectForObjectID(*carl->objectID());
        ASSERT_TRUE(othersCarl);
        ASSERT_FALSE(nilForNull(othersCarl->valueForKey(*"employer"_s))) << "the company cannot be reached";
        Ref<OVAttribute> foreignKey;
        // The foreign key's name is not assumed: it is the attribute whose relationship is called
        // "employer".
        for (const Ref<OVAttribute>& attribute : othersCarl->entity()->allAttributes()) {
            Ref<OVRelationship> relationship = attribute->isForeignKey() ? othersCarl->entity()->relationshipForForeignKeyAttribute(attribute.get()) : nullptr;
            if (relationship && relationship->name()->isEqualToString("employer"_s.get()))
                foreignKey = attribute;
        }
        ASSERT_TRUE(foreignKey);
        Ref<EnterpriseObjectRelationsController> othersEditor = editorIn(*othersCarl);
        ASSERT_TRUE(othersEditor);
        choose(*othersEditor, 0, foreignKey->name()->utf8());
        // Cleared in each round, so that after the loop it holds the administrator's messages
        // alone.
        told.clear();
        // The repair asks nothing. Should an input panel open, it is aborted, so that the test
        // fails and does not hang.
        ModalAnswer unexpected([] { GetObjectNameController::controller().abortModal(); });
        othersEditor->browserDoubleClicked();
        if (std::string(user) == "MANAGER") {
            EXPECT_EQ(numberFromFile(*file, classOfAcme), -2) << "refused to a user who is not a super user";
        }
    }
    // Read from the file without a save by the test: the repair writes on its own.
    EXPECT_EQ(numberFromFile(*file, classOfAcme), firmClass) << "repaired and kept";
    // The statement is compared word for word. Its condition on the null class id keeps it from
    // changing a row that has a class.
    EXPECT_EQ(told, std::vector<std::string> {"UPDATE TXObject set classId = " + std::to_string(firmClass) + " where txobjectId = " + acmesKey
                                                   + " AND classId is null;"});
}

// The links table: a link row shows its object's icon (made once per entity, or per extension for
// files), a double click opens the linked object, and the rows carry nothing when dragged.
TEST_F(RelationsEditorTest, TheLinksTableShowsIconsAndOpensTheLinkedObject)
{
    // Two files with the same extension, to be shown by one icon, beside two companies of
    // different entities, which need one each.
    Ref<OVObject> letter = insertObject("Contacts_File", "Letter");
    letter->takeValueForKey(String::withUTF8("letter.pdf").get(), &"filename"_key);
    Ref<OVObject> offer = insertObject("Contacts_File", "Offer");
    offer->takeValueForKey(String::withUTF8("offer.pdf").get(), &"filename"_key);
    for (OVObject* linked : {acme.get(), partner.get(), letter.get(), offer.get()})
        carl->linkObject(*linked);
    save();

    Ref<EnterpriseObjectRelationsController> editor = editorOf(*carl);
    ASSERT_TRUE(editor);
    OVDisplayGroup& links = *editor->relationsDisplayGroup();
    ASSERT_EQ(links.displayedObjects().count(), 4u) << "one row per link";
    // Lets the current event finish, so that the table has taken over the rows the display group
    // already holds.
    endOfEvent();
    auto* table = as<LinkedObjectTableView>(editor->tableView());
    ASSERT_TRUE(table);
    ASSERT_TRUE(as<LinkedObjectCell>(table->tableColumns().front()->dataCell()));
    EXPECT_EQ(table->numberOfRows(), 4);

    Ref<Image> firm = editor->cellImageForObjectCell(acme.get(), table->tableColumns().front()->dataCell());
    ASSERT_TRUE(firm);
    EXPECT_EQ(firm->size().width, firm->size().height) << "square";
    // The same pointer, and not just an equal picture, shows that the icon was kept. The cell may
    // be null here.
    EXPECT_EQ(editor->cellImageForObjectCell(acme.get(), nullptr).get(), firm.get()) << "kept for the entity";
    Ref<Image> pdf = editor->cellImageForObjectCell(letter.get(), nullptr);
    EXPECT_EQ(editor->cellImageForObjectCell(offer.get(), nullptr).get(), pdf.get()) << "one icon per extension";
    EXPECT_NE(pdf.get(), firm.get());
    EXPECT_NE(editor->cellImageForObjectCell(partner.get(), nullptr).get(), firm.get()) << "another entity, another icon";
    // Three for four objects: one each for the entities of the two companies and one shared by the
    // PDF files. The null object asked for next gives no icon.
    EXPECT_EQ(editor->cachedIconCount(), 3u);
    EXPECT_FALSE(editor->cellImageForObjectCell(nullptr, nullptr));

    LinkedObjectCell empty;
    empty.setImage(nullptr);
    EXPECT_EQ(empty.iconImage(), LinkedObjectCell::dirtyImage().get()) << "the cell falls back to DocumentImageDirty";
    // The table is its own drag handler, so a drag does reach it and is turned down by the answer
    // false.
    EXPECT_FALSE(table->beginDragOperationInTableView(table)) << "link rows are not dragged";
    EXPECT_EQ(table->dragHandler(), table);

    std::vector<std::string> opened;
    {
        ObserverToken token = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenViewerNotification, nullptr,
            [&opened](Notification& notification) { opened.push_back(openedObjectOf(notification)); });
        // The rows are links and not the linked objects. The object at the other end is read from
        // each link, and the row leading to the partner is selected for the double click.
        for (const Ref<Object>& row : links.displayedObjects())
            if (row->valueForKey(*"backTo_TXObject_destinations"_s).get() == partner.get())
                links.selectObject(row.get());
        editor->tableViewDoubleClicked();
    }
    EXPECT_EQ(opened, std::vector<std::string> {partner->objectID()->stringRepresentation()->utf8()});

    // A new link appears at the next ask.
    carl->linkObject(*insertObject("Contacts_Firm", "Gamma"));
    // The open editor is not told of the new link; updateDisplay asks for the links again, and
    // four become five.
    editor->updateDisplay();
    EXPECT_EQ(links.displayedObjects().count(), 5u);
}

// The desktop's editor answers the form views' request, for advanced users only.
TEST_F(RelationsEditorTest, TheDesktopOpensItsEditorForAdvancedUsers)
{
    // Acme gets one link and Carl none, so the number of rows shows which of the two the editor
    // displays.
    acme->linkObject(*partner);
    save();
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(acme->objectID())}});
    // The request names the object by its ID in the user info and comes from the application
    // context, the one the desktop works in.
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenRelationsNotification, &applicationContext(), userInfo.get());
    Ref<EnterpriseObjectRelationsController> editor(desktop->relationsEditor());
    ASSERT_TRUE(editor);
    // Kept with the others so that TearDown closes its window; the desktop opened it, not one of
    // the helpers.
    editors.push_back(editor);
    EXPECT_EQ(editor->object(), acme.get());
    EXPECT_EQ(editor->mainWin()->title()->utf8(), "Acme");
    EXPECT_EQ(editor->relationsDisplayGroup()->displayedObjects().count(), 1u) << "the company's link";
    userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(carl->objectID())}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenRelationsNotification, &applicationContext(), userInfo.get());
    // The second request must give the same controller with the new object and not a second
    // window. Title, links and columns have to follow the object.
    EXPECT_EQ(desktop->relationsEditor(), editor.get()) << "one editor, retargeted";
    EXPECT_EQ(editor->object(), carl.get());
    EXPECT_EQ(editor->relationsDisplayGroup()->displayedObjects().count(), 0u) << "the person has none";
    EXPECT_EQ(columnTitles(*editor, 0).size(), EnterpriseObjectRelationsController::propertyNamesForObject(*carl)->count());
    EXPECT_EQ(editor->browser()->lastColumn(), 0) << "the columns start again";

    auto plain = logOnAs("plain");
    ASSERT_TRUE(plain);
    // The user gets a desktop over his own context, so that the item below belongs to him and his
    // rights decide.
    auto plainDesktop = ObjectBrowserController::initWithEditingContext(*plain->editingContext());
    ASSERT_TRUE(plainDesktop);
    // Kept with the fixture's other desktops, so it lives longer than this test's local variables.
    desktops.push_back(plainDesktop);
    Ref<OVObject> plainsCarl = plain->editingContext()->objectForObjectID(*carl->objectID());
    Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(*plainsCarl, plainDesktop.get());
    // Begins right before the double click, so the text searched for can only come from the
    // refusal.
    LogCapture log;
    item->controlDoubleClicked();
    EXPECT_FALSE(item->relationsEditor()) << "no relations for a user who is not advanced";
    EXPECT_TRUE(log.containsText("are shown only to advanced users"));
}
