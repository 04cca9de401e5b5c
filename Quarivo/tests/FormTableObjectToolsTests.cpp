// Double clicks in a form's table, as a person gives them: with Control, Shift and Command they
// open the object tools of the clicked object (resubmission, permissions, relations), the stored
// file itself or the viewer; without, the form's double actions run first.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"
#include "Quarivo/ObjectTools/SRRelationsOpener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A list of one entity; with a double action, Bookmark runs on a plain double click.
std::string listForm(const char* entity, bool doubleAction)
{
    // The numbers tie the parts together: the table 5 sits in the box 9 and shows the display
    // group 1, and -2 is the controller that owns the form. The group fetches on load, so rows
    // arrive without a further call.
    std::string form = std::string("{ identifier = F-DIRECTORY; name = Directory; title = Directory;")
        + " filesOwner = { identifier = -2; className = FBMarkupController; };"
        + " displayGroups = ({ identifier = 1; entityName = " + entity + "; fetchOnLoad = 1; });"
        + " elements = ({ identifier = 5; kind = TableView; rect = \"0,0,300,100\"; columns = ({ key = name; label = Name; }); },"
        + " { identifier = 9; kind = Box; boxType = 2; elements = (5); });"
        + " connections = ({ kind = TableView; owner = 5; target = 1; aspect = displayGroup; }";
    // Connects the table's action to the owner. The connection list is still open at this point,
    // and the return below closes it in both cases.
    if (doubleAction)
        form += ", { kind = Action; owner = 5; target = -2; aspect = action; outlet = \"bookmarkObject:\"; }";
    return form + "); }";
}

// The same list as an icon view.
std::string iconForm(const char* entity, bool doubleAction)
{
    // Apart from the kind of element 5 and its name key, the form matches listForm, so a different
    // outcome comes from the view and not from the form around it.
    std::string form = std::string("{ identifier = F-DIRECTORY; name = Directory; title = Directory;")
        + " filesOwner = { identifier = -2; className = FBMarkupController; };"
        + " displayGroups = ({ identifier = 1; entityName = " + entity + "; fetchOnLoad = 1; });"
        + " elements = ({ identifier = 5; kind = ContainerView; rect = \"0,0,300,100\"; nameKey = name; columns = ({ key = name; }); },"
        + " { identifier = 9; kind = Box; boxType = 2; elements = (5); });"
        + " connections = ({ kind = ContainerView; owner = 5; target = 1; aspect = displayGroup; }";
    if (doubleAction)
        form += ", { kind = Action; owner = 5; target = -2; aspect = action; outlet = \"bookmarkObject:\"; }";
    return form + "); }";
}

// Searches depth first and tries the view itself before its subviews, so the first match in
// subview order wins. Gives null when the tree holds no such view.
template <class Kind>
Kind* viewIn(View& view)
{
    if (auto* found = as<Kind>(&view))
        return found;
    for (const Ref<View>& subview : view.subviews())
        if (Kind* found = viewIn<Kind>(*subview))
            return found;
    return nullptr;
}

// The same walk as viewIn, for the form's table. It may give null, which openList checks before it
// hands out a window.
FormTableView* tableIn(View& view)
{
    if (auto* table = as<FormTableView>(&view))
        return table;
    for (const Ref<View>& subview : view.subviews())
        if (FormTableView* table = tableIn(*subview))
            return table;
    return nullptr;
}

// What one double click led to: the notifications posted (name and the object identity they
// carry), the viewers asked for and the files handed to the desktop.
struct Outcome {
    // An entry is the short name given in record() and the object's identity, such as "relations"
    // followed by the id of Carl. Viewers are listed by the identity alone.
    std::vector<std::string> posted;
    std::vector<std::string> viewers;
    // Local copies of stored files handed to the desktop to open.
    size_t launched = 0;
    // Compares all three members, and the lists in order, so an expected empty list also proves
    // that no other tool was opened.
    bool operator==(const Outcome&) const = default;
};

// Lets a failed comparison print the two outcomes in readable form.
std::ostream& operator<<(std::ostream& stream, const Outcome& outcome)
{
    for (const auto& text : outcome.posted)
        stream << "posted " << text << "; ";
    for (const auto& text : outcome.viewers)
        stream << "viewer " << text << "; ";
    return stream << outcome.launched << " launched";
}

class FormTableObjectToolsTest : public DesktopTest {
protected:
    // The table cases click row 0 and expect Carl there, so the order of the rows must not be left
    // to chance.
    void extendContacts(OVDatabaseEditingContext& context) override { showObjectsByName(context); }

    void SetUp() override
    {
        DesktopTest::SetUp();
        // From here on, files meant for the desktop are recorded by the launcher instead of being
        // opened.
        Workspace::setLauncher(&launcher);
        report = insertObject("Contacts_File", "report.txt");
        report->takeValueForKey(text("report.txt").get(), &"filename"_key);
        // The file needs contents as well as a name, since the cases expect a local copy to be
        // opened. The length 5 is that of "draft".
        report->takeValueForKey(Data::withBytes("draft", 5).get(), &"data"_key);
        save();
    }

    void TearDown() override
    {
        // The launcher is a member of this fixture, so the workspace must let go of it before the
        // fixture is destroyed.
        Workspace::setLauncher(nullptr);
        DesktopTest::TearDown();
    }

    // A new window of the list form on its own form context, its table filled.
    Ref<FBMarkupController> openList(const char* entity, bool doubleAction)
    {
        // The description of one stored form row is replaced on each call, so the same identifier
        // serves all entities and variants. It has to be in place before the form is opened.
        formRow("F-DIRECTORY")->takeValueForKey(String::withUTF8(listForm(entity, doubleAction)).get(), &"propertyList"_key);
        Ref<FBMarkupController> list = openForm("F-DIRECTORY");
        if (!list || !list->mainWin())
            return nullptr;
        list->mainWin()->makeKeyAndOrderFront(nullptr);
        FormTableView* table = tableIn(*list->mainWin()->contentView());
        // The rows may arrive while events run, and a click before that would have no row to hit.
        // Null tells the caller that the window, the table or its rows did not come.
        if (!table || !runUntil([table] { return table->numberOfRows() > 0; }))
            return nullptr;
        return list;
    }

    // Double-clicks the first row of the list's table with the modifiers, as a person does.
    // What the action led to.
    void record(Outcome& outcome, const std::function<void()>& act)
    {
        // Makes one handler per notification, which differ in the name they write. The handlers
        // refer to the outcome, so they must not outlive this call; a notification without an
        // object identity is noted as "none".
        auto observed = [&outcome](const char* name) {
            return [&outcome, name](Notification& notification) {
                auto* objectID = notification.userInfo() ? as<OVObjectID>(notification.userInfo()->objectForKey("objectID")) : nullptr;
                outcome.posted.push_back(std::string(name) + " " + (objectID ? objectID->stringRepresentation()->utf8() : "none"));
            };
        };
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The tokens are locals, held until the action and the end of its event are over.
        ObserverToken resubmit = center.observe(&ObjectBrowserViewOpenResubmitNotification, nullptr, observed("resubmit"));
        ObserverToken permissions = center.observe(&ObjectBrowserViewOpenPermissionsNotification, nullptr, observed("permissions"));
        ObserverToken relations = center.observe(&ObjectBrowserViewOpenRelationsNotification, nullptr, observed("relations"));
        ObserverToken bookmark = center.observe(&FBMarkupControllerBookmarkObjectNotification, nullptr, observed("bookmark"));
        // Earlier actions must not count: the service calls are emptied, while the launcher's list
        // is kept and read from its present length on. With two launches before and one new, just
        // index 2 is looked at.
        services.calls.clear();
        const size_t launched = launcher.calls.size();
        act();
        // Work put off to the end of the event has to be done before the recorded calls are read.
        endOfEvent();
        // A call is kept as its name, a blank and its argument. Those that start with the viewer's
        // name are taken, and the text after the first blank is the object's identity.
        for (const std::string& call : services.calls)
            if (call.rfind("_openViewerForObjectID ", 0) == 0)
                outcome.viewers.push_back(call.substr(call.find(' ') + 1));
        // A launch counts when its last argument is a path ending in the name of the stored file,
        // so other launches are left out.
        for (size_t call = launched; call < launcher.calls.size(); ++call)
            if (const auto& arguments = launcher.calls[call].second; !arguments.empty() && arguments.back().ends_with("/report.txt"))
                ++outcome.launched;
    }

    // Double-clicks the first row of the list's table with the modifiers, as a person does.
    Outcome doubleClickFirstRow(FBMarkupController& list, Qt::KeyboardModifiers modifiers)
    {
        Outcome outcome;
        record(outcome, [&] {
            Window& window = *list.mainWin();
            FormTableView& table = *tableIn(*window.contentView());
            // The click is posted to the window, so the row's rectangle is first taken from the
            // table's coordinates to the window's.
            const Rect row = table.convertRectToView(table.rectOfRow(0), nullptr);
            const double x = row.midX();
            // The vertical axis is turned over for the posted event: with a content height of 100
            // and a row centre at 90, the press goes to 10.
            const double y = window.contentView()->bounds().size.height - row.midY();
            // Another button first, so that the left presses count from one again.
            postMousePress(window, x, y, Qt::MiddleButton);
            postMouseRelease(window, x, y, Qt::MiddleButton);
            // Two full press and release pairs with the same modifiers make the double click.
            for (int click = 0; click < 2; ++click) {
                postMousePress(window, x, y, Qt::LeftButton, modifiers);
                postMouseRelease(window, x, y, Qt::LeftButton, modifiers);
            }
            // The presses are merely queued until now. Delivering them inside the recorded action
            // makes sure the observers are still there when the tools are opened.
            deliverPostedInput();
        });
        return outcome;
    }

    // The icon view's double click with the modifier flags, as its item views send it, on the
    // object selected in its group.
    Outcome doubleClickIcon(const char* entity, bool doubleAction, OVObject& object, uint64_t flags)
    {
        formRow("F-DIRECTORY")->takeValueForKey(String::withUTF8(iconForm(entity, doubleAction)).get(), &"propertyList"_key);
        Ref<FBMarkupController> icons = openForm("F-DIRECTORY");
        Outcome outcome;
        // Any missing step, from the form to its window to the view, ends in null and is reported
        // once below.
        FormContainerView* view = icons && icons->mainWin() ? viewIn<FormContainerView>(*icons->mainWin()->contentView()) : nullptr;
        if (!view || !view->displayGroup()) {
            // The method returns a value, so the fatal ASSERT macros cannot be used; it records a
            // failure and returns an empty outcome.
            ADD_FAILURE() << "no icon view";
            return outcome;
        }
        icons->mainWin()->makeKeyAndOrderFront(nullptr);
        // The view's target is asked for the interface that takes double clicks with flags; a
        // target without it gives null and is reported below.
        auto* target = dynamic_cast<FBContainerViewDoubleClickTarget*>(view->target());
        if (target)
            view->displayGroup()->selectObjectWithObjectID(*object.objectID());
        // The double action works on the group's selected object, so the selection must have
        // succeeded before the click is sent.
        if (!target || !view->displayGroup()->selectedObject()) {
            ADD_FAILURE() << "nothing to double-click";
            return outcome;
        }
        record(outcome, [&] { target->performDoubleActionsWithFlags(Number::numberWithUnsignedLongLong(flags).get()); });
        // The window is closed after recording, so the next case opens the form with its own
        // description.
        icons->shutdown();
        return outcome;
    }

    // The same text form that record() writes for a notification, so expected and recorded
    // identities can be compared directly.
    static std::string idOf(OVObject& object) { return object.objectID()->stringRepresentation()->utf8(); }

    // The order matters: home is built from the path of homeFolder, so the folder must be declared
    // first, and it is destroyed last of the two.
    ScratchFolder homeFolder;
    ScopedHome home {*homeFolder.path};
    RecordingLauncher launcher;
    Ref<OVObject> report;
};

} // namespace

// Qt's Meta is the platform's Control, Qt's Control its Command, Alt its Option.
TEST_F(FormTableObjectToolsTest, ModifiersPickTheToolForTheClickedObject)
{
    const Qt::KeyboardModifiers control = Qt::MetaModifier, command = Qt::ControlModifier, shift = Qt::ShiftModifier, option = Qt::AltModifier;
    const std::string carlId = idOf(*carl), reportId = idOf(*report);
    struct Case {
        const char* name;
        const char* entity;
        bool doubleAction;
        Qt::KeyboardModifiers modifiers;
        Outcome expected;
    };
    // An outcome lists posted notifications, viewers and launched files in that order. With a
    // double action set, Option still runs it, while Control goes past it to the relations. Files
    // differ from persons: a plain click opens them, and Shift with Control shows the viewer
    // instead of the permissions.
    const std::vector<Case> cases = {
        {"plain on a person: its viewer", "Contacts_Person", false, {}, {{}, {carlId}, 0}},
        {"plain with a double action: the action alone", "Contacts_Person", true, {}, {{"bookmark " + carlId}, {}, 0}},
        {"Option is ignored", "Contacts_Person", true, option, {{"bookmark " + carlId}, {}, 0}},
        {"Control with a double action: relations", "Contacts_Person", true, control, {{"relations " + carlId}, {}, 0}},
        {"Control and Command: resubmission", "Contacts_Person", false, control | command, {{"resubmit " + carlId}, {}, 0}},
        {"Shift and Control: permissions", "Contacts_Person", false, shift | control, {{"permissions " + carlId}, {}, 0}},
        {"Shift and Control on a file: its viewer", "Contacts_File", false, shift | control, {{}, {reportId}, 0}},
        {"plain on a file: opened", "Contacts_File", false, {}, {{}, {}, 1}},
        {"Option alone on a file: opened", "Contacts_File", false, option, {{}, {}, 1}},
        {"Shift and Command on a file: a copy opened", "Contacts_File", false, shift | command, {{}, {}, 1}},
        {"Control and Command on a file: resubmission", "Contacts_File", false, control | command, {{"resubmit " + reportId}, {}, 0}},
        {"Shift, Control and Command on a person: its viewer", "Contacts_Person", false, shift | control | command, {{}, {carlId}, 0}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Ref<FBMarkupController> list = openList(each.entity, each.doubleAction);
        ASSERT_TRUE(list);
        // The count runs for the whole process, so it is compared with its value before the click;
        // a beep would mean the click was turned down.
        const unsigned long beeps = Application::beepCount();
        EXPECT_EQ(doubleClickFirstRow(*list, each.modifiers), each.expected);
        EXPECT_EQ(Application::beepCount(), beeps);
        list->shutdown();
    }
}

// An icon view runs its double actions whatever modifiers are held, and otherwise picks the tool
// as a table does.
TEST_F(FormTableObjectToolsTest, AnIconViewPicksTheToolLikeATableButAlwaysRunsItsDoubleActions)
{
    // The target takes the platform's own key masks, so the translation from Qt's modifiers used
    // for the table does not apply here.
    const uint64_t control = ControlKeyMask, command = CommandKeyMask, shift = ShiftKeyMask;
    const std::string carlId = idOf(*carl), reportId = idOf(*report);
    struct Case {
        const char* name;
        const char* entity;
        bool doubleAction;
        uint64_t flags;
        Outcome expected;
    };
    // The second case is where the two views part: Control with a double action gives the bookmark
    // here, but the relations in a table.
    const std::vector<Case> cases = {
        {"plain on a person: its viewer", "Contacts_Person", false, 0, {{}, {carlId}, 0}},
        {"Control with a double action: the action", "Contacts_Person", true, control, {{"bookmark " + carlId}, {}, 0}},
        {"Control: relations", "Contacts_Person", false, control, {{"relations " + carlId}, {}, 0}},
        {"Control and Command: resubmission", "Contacts_Person", false, control | command, {{"resubmit " + carlId}, {}, 0}},
        {"Shift and Control: permissions", "Contacts_Person", false, shift | control, {{"permissions " + carlId}, {}, 0}},
        {"plain on a file: opened", "Contacts_File", false, 0, {{}, {}, 1}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const unsigned long beeps = Application::beepCount();
        // The object to select must belong to the entity that the view shows, otherwise the group
        // has nothing to select.
        OVObject& object = std::string(each.entity) == "Contacts_File" ? *report : *carl;
        EXPECT_EQ(doubleClickIcon(each.entity, each.doubleAction, object, each.flags), each.expected);
        EXPECT_EQ(Application::beepCount(), beeps);
    }
}

// Every form asks the one relations window of the process, which works on the asking form's
// context, also after an earlier form closed; a user who is not advanced gets none.
TEST_F(FormTableObjectToolsTest, ControlDoubleClicksShowTheRelationsOfTheFormsOwnObject)
{
    Ref<FBMarkupController> first = openList("Contacts_Person", false);
    ASSERT_TRUE(first);
    doubleClickFirstRow(*first, Qt::MetaModifier);
    // The reference keeps the controller alive over the closing of the first form, so comparing
    // its address later is meaningful.
    Ref<EnterpriseObjectRelationsController> editor(SRRelationsOpener::shared().relationsEditor());
    ASSERT_TRUE(editor);
    OVEditingContext* firstContext = first->editingContext();
    EXPECT_TRUE(as<OVFormContext>(firstContext));
    EXPECT_EQ(editor->editingContext(), firstContext);
    ASSERT_TRUE(editor->object());
    // The object shown must be the copy in the form's context, not the one the fixture holds in
    // another context.
    EXPECT_EQ(editor->object()->editingContext(), firstContext);
    EXPECT_EQ(editor->mainWin()->title()->utf8(), "Carl");
    // The first form goes before the second opens, so the window cannot go on with the old context
    // and has to be turned to the new one.
    first->shutdown();

    Ref<FBMarkupController> second = openList("Contacts_Person", false);
    ASSERT_TRUE(second);
    // The click is the same as before, so the differing context must come from the form that asks.
    doubleClickFirstRow(*second, Qt::MetaModifier);
    EXPECT_EQ(SRRelationsOpener::shared().relationsEditor(), editor.get()) << "one window for the process";
    EXPECT_EQ(editor->editingContext(), second->editingContext());
    ASSERT_TRUE(editor->object());
    EXPECT_EQ(editor->object()->editingContext(), second->editingContext());
    editor->mainWin()->close();

    auto plain = logOnAs("plain");
    ASSERT_TRUE(plain);
    // The window is hidden first; that it is still hidden afterwards then proves the refused call
    // did not bring it up.
    editor->mainWin()->orderOut(nullptr);
    LogCapture log;
    // The request comes with the plain user's context. It must leave the window on the second
    // form's context and write the reason to the log.
    SRRelationsOpener::shared().openRelationsForObjectID(*plain->editingContext(), *carl->objectID());
    EXPECT_EQ(editor->editingContext(), second->editingContext()) << "not turned to the plain user's context";
    EXPECT_FALSE(editor->mainWin()->isVisible());
    EXPECT_TRUE(log.containsText("are shown only to advanced users"));
}
