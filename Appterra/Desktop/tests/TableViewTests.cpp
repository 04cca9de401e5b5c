/*
 * Checks how an FBTableView bound to a display group of articles answers clicks, drags, deletion,
 * stored column widths and drops. The mouse tests set a selection through the group, post input to
 * the window, end the event so that group and table agree, and then compare the selected rows.
 * Small recorders take the place of what surrounds the table: the action target, the drag handler,
 * the notification observer and the desktop's drag loop.
 */
#include "TableTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Receives the table's actions and records them by name.
class TableActionLog : public Object {
    OBJECT_CLASS(TableActionLog)
public:
    void shiftDouble(Object* sender) { calls.push_back(sender ? "shift" : "shift without sender"); }
    void controlShiftDouble(Object* sender) { calls.push_back(sender ? "controlShift" : "controlShift without sender"); }
    void commandShiftDouble(Object*) { calls.push_back("commandShift"); }
    // Takes no sender and is not set as an action by the tests: the table finds it by name on the
    // target after the Control-Shift action, which is why it comes second in the expected calls.
    void performControlShiftDoubleActions() { calls.push_back("performControlShiftDoubleActions"); }
    std::vector<std::string> calls;
};

// Answers whether a drag may start.
class TableDragGate : public Object, public FBTableViewDragHandlerProtocol {
    OBJECT_CLASS(TableDragGate)
public:
    bool beginDragOperationInTableView(TableView*) override
    {
        // Counts before it answers, so a refused drag can be told apart from one for which the
        // handler was never asked.
        ++asked;
        return allows;
    }
    bool allows = true;
    int asked = 0;
};

// The keys of each double-click notification of the table.
class DoubleClickLog {
public:
    // The observation is limited to this table and its block holds this object's address, so a log
    // has to stay where it was made while the token lives.
    explicit DoubleClickLog(TableView& table)
        : token_(NotificationCenter::defaultCenter().observe(&SRTableViewDoubleClickedNotificationName, &table, [this](Notification& notification) {
            std::set<std::string> keys;
            // Each key present has to carry "YES"; a modifier that was not held is expected to be
            // absent, not "NO". Collecting into a set makes the order of the keys irrelevant.
            for (const auto& [key, value] : *notification.userInfo()) {
                EXPECT_EQ(textOfValue(value.get()), "YES");
                keys.insert(textOfValue(key.get()));
            }
            posted.push_back(keys);
        }))
    {
    }
    std::vector<std::set<std::string>> posted;

private:
    ObserverToken token_;
};

// Records the drags handed to the desktop; none is carried out.
class DragSteps {
public:
    DragSteps()
    {
        // The installed step keeps this object's address, so the destructor has to take it out
        // again before a later drag could reach a dead counter. IgnoreAction reports that no
        // target took the drag.
        setSystemDragStep([this](QDrag&, Qt::DropActions) {
            ++drags;
            return Qt::IgnoreAction;
        });
    }
    ~DragSteps() { setSystemDragStep({}); }
    int drags = 0;
};

// A table of the form engine's kind: every click takes the second mouse-down entry.
class EveryClickTableView : public FBTableView {
    OBJECT_CLASS(EveryClickTableView)
public:
    using FBTableView::FBTableView;
    void mouseDown(Event* event) override { mouseDownForEveryClick(event); }
};

class TableViewTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        auto code = textColumn("code");
        // A double click in an editable column starts editing and sends no action, so the action
        // tests click this column, number 1, instead.
        code->setEditable(false);
        tableInWindow({textColumn("name"), code, textColumn("stock")}, madeTable());
        table->setAllowsMultipleSelection(true);
        bindToDisplayGroup(*table, articles.get());
        endOfEvent();
    }

    virtual Ref<FBTableView> madeTable() { return nullptr; }

    // Selects through the display group, not the table, so the rows reach the table by way of the
    // binding once endOfEvent has run. The row numbers become Number objects because the group
    // takes its indexes as an Array.
    void selectRows(std::initializer_list<long> rows)
    {
        Array::Elements indexes;
        for (long row : rows)
            indexes.push_back(Number::numberWithLongLong(row));
        articles->setSelectionIndexes(*Array::withElements(std::move(indexes)));
        endOfEvent();
    }
};

} // namespace

DEFINE_CLASS(TableActionLog, Object,
    c.method("shiftDouble:", &TableActionLog::shiftDouble);
    c.method("controlShiftDouble:", &TableActionLog::controlShiftDouble);
    c.method("commandShiftDouble:", &TableActionLog::commandShiftDouble);
    c.method("performControlShiftDoubleActions", &TableActionLog::performControlShiftDoubleActions););
DEFINE_CLASS(TableDragGate, Object, c.adopts<FBTableViewDragHandlerProtocol>(););
DEFINE_CLASS(EveryClickTableView, FBTableView);

namespace {

class EveryClickTableTest : public TableViewTest {
protected:
    Ref<FBTableView> madeTable() override { return make<EveryClickTableView>(makeRect(0, 0, 400, 100)); }
};

} // namespace

// Each case starts from rows 2, 5 and 8 and presses on row 5. A plain release leaves {5}, Shift
// takes 5 out and leaves {2, 8}, and a move while pressed starts one drag and keeps all three.
// With setSuppressAlteredDragBehaviour on, the same move starts no drag and the result is {5}.
TEST_F(EveryClickTableTest, EveryClickSelectsByItselfAndDragsOrReducesTheSelection)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool drag;
        bool suppressed;
        std::vector<long> selected;
        int drags;
    };
    const Case cases[] = {
        {"a release on a selected row keeps it alone", Qt::NoModifier, false, false, {5}, 0},
        {"Shift on a selected row deselects it", Qt::ShiftModifier, false, false, {2, 8}, 0},
        {"a drag needs no Control", Qt::NoModifier, true, false, {2, 5, 8}, 1},
        {"suppressed: the table's own click rules", Qt::NoModifier, true, true, {5}, 0},
    };
    Window& window = *windows.back();
    long column = 1;
    for (const auto& c : cases) {
        DragSteps steps;
        table->setSuppressAlteredDragBehaviour(c.suppressed);
        selectRows({2, 5, 8});
        // Alternate between two cells of row 5, so no press counts as a second click.
        auto [x, y] = cellPoint(column, 5);
        column = 3 - column;
        postMousePress(window, x, y, Qt::LeftButton, c.modifiers);
        if (c.drag)
            postMouseMove(window, x + 20, y + 10, Qt::LeftButton);
        postMouseRelease(window, x, y, Qt::LeftButton, c.modifiers);
        deliverPostedInput();
        endOfEvent();
        EXPECT_EQ(tableSelection(), c.selected) << c.name;
        EXPECT_EQ(steps.drags, c.drags) << c.name;
    }
}

// Each case double-clicks a fresh row and compares three results: whether that row is being
// edited, which modifier keys were posted, and which methods the target received. Posting and
// sending are separate: Control alone and Command with Shift post their keys but reach no method
// on the target.
TEST_F(TableViewTest, DoubleClicksWithModifiersEditPostAndSendTheirActions)
{
    auto receiver = make<TableActionLog>();
    table->setTarget(receiver.get());
    table->setShiftDoubleAction(Selector("shiftDouble:"));
    table->setControlShiftDoubleAction(Selector("controlShiftDouble:"));
    table->setCommandShiftDoubleAction(Selector("commandShiftDouble:"));
    // A selector the receiver does not answer.
    table->setDoubleAction(Selector("reloadData"));
    DoubleClickLog notifications(*table);
    LogCapture log;

    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        long column;
        bool edits;
        std::vector<std::set<std::string>> posted;
        std::vector<std::string> calls;
    };
    // Qt on macOS reports the Control key as MetaModifier and the Command key as ControlModifier,
    // and the case names follow the keys. The first and fourth cases hold the same modifiers: on
    // column 0 the double click edits and posts nothing, on column 1 it posts and sends.
    const Case cases[] = {
        {"an editable column edits, modifiers or not", Qt::MetaModifier | Qt::ShiftModifier, 0, true, {}, {}},
        {"Control posts and sends nothing", Qt::MetaModifier, 1, false, {{"controlPressed"}}, {}},
        {"Shift sends the shift action", Qt::ShiftModifier, 1, false, {{"shiftPressed"}}, {"shift"}},
        {"Control-Shift sends its action and asks the target", Qt::MetaModifier | Qt::ShiftModifier, 1, false,
            {{"controlPressed", "shiftPressed"}}, {"controlShift", "performControlShiftDoubleActions"}},
        {"Command-Shift posts two keys and sends nothing", Qt::ControlModifier | Qt::ShiftModifier, 1, false,
            {{"shiftPressed", "commandPressed"}}, {}},
        {"no modifier: the target does not answer the double action", Qt::NoModifier, 1, false, {}, {}},
    };
    long row = -1;
    for (const auto& c : cases) {
        notifications.posted.clear();
        receiver->calls.clear();
        table->cancelEditing();
        ++row; // another row, so the next press does not count as a third click
        clickCell(c.column, row, c.modifiers, 2);
        EXPECT_EQ(table->editedRow() == row, c.edits) << c.name;
        EXPECT_EQ(notifications.posted, c.posted) << c.name;
        EXPECT_EQ(receiver->calls, c.calls) << c.name;
    }
    // The last case leaves no call behind, so this logged line is the evidence that the double
    // action was tried.
    EXPECT_TRUE(log.containsText("does not answer the double action"));
}

// Without a target of their own the modifier actions fall back to the table's target. Once one is
// set, "shift" arrives there and the ordinary target receives nothing. The handler is called
// directly with Control false and Shift true, so no mouse input is involved.
TEST_F(TableViewTest, TheModifierActionsGoToTheirOwnTargetWhenSet)
{
    auto target = make<TableActionLog>();
    auto modifierTarget = make<TableActionLog>();
    table->setTarget(target.get());
    EXPECT_EQ(table->modifierActionTarget(), target.get());
    table->setModifierActionTarget(modifierTarget.get());
    table->setShiftDoubleAction(Selector("shiftDouble:"));
    table->handleDoubleClickControlPressedShiftPressed(false, true);
    EXPECT_EQ(modifierTarget->calls, std::vector<std::string>({"shift"}));
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(TableViewTest, TheFirstClickIntoAnInactiveWindowSelectsTheRow)
{
    Window& tableWindow = *windows.back();
    auto other = makeShownWindow(makeRect(600, 100, 200, 100));
    // The other window becomes windows.back(), which is where clickCell would post, so this test
    // keeps its own reference and posts to the table's window by hand.
    windows.push_back(other);
    other->makeKeyWindow();
    ASSERT_FALSE(tableWindow.isKeyWindow());
    auto [x, y] = cellPoint(0, 3);
    postMousePress(tableWindow, x, y);
    postMouseRelease(tableWindow, x, y);
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(tableSelection(), std::vector<long>({3}));
    EXPECT_EQ(groupSelection(), std::vector<long>({3}));

    // Shift on the only selected row of a table that may not be empty keeps it.
    table->setAllowsEmptySelection(false);
    other->makeKeyWindow();
    postMousePress(tableWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
    postMouseRelease(tableWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(tableSelection(), std::vector<long>({3}));
}

// A Control-click on row 5 of {2, 5, 8} leaves {5}, whereas adding Shift or Command leaves all
// three rows. The group is compared as well as the table, since the change has to travel back
// through the binding.
TEST_F(TableViewTest, AControlClickWithoutDragReducesAMultipleSelectionUnlessExtending)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::vector<long> selected;
    };
    const Case cases[] = {
        {"Control alone", Qt::MetaModifier, {5}},
        {"Control with Shift", Qt::MetaModifier | Qt::ShiftModifier, {2, 5, 8}},
        {"Control with Command", Qt::MetaModifier | Qt::ControlModifier, {2, 5, 8}},
    };
    for (const auto& c : cases) {
        selectRows({2, 5, 8});
        ASSERT_EQ(tableSelection(), std::vector<long>({2, 5, 8}));
        clickCell(1, 5, c.modifiers);
        EXPECT_EQ(tableSelection(), c.selected) << c.name;
        EXPECT_EQ(groupSelection(), c.selected) << c.name;
    }
}

// The refused drag comes first and must leave rows 1 and 4 selected, because the drag that follows
// is expected to carry both. Pressing row 1 then puts two object IDs on the drag pasteboard in row
// order, although the recorded drag ends with IgnoreAction.
TEST_F(TableViewTest, AControlDragDragsTheSelectedObjectsUnlessTheHandlerSaysNo)
{
    selectRows({1, 4});
    auto gate = make<TableDragGate>();
    table->setDragHandler(gate.get());
    Window& window = *windows.back();
    // From another selected row each time, so the second press is no double click.
    auto controlDrag = [&](long row) {
        auto [x, y] = cellPoint(1, row);
        postMousePress(window, x, y, Qt::LeftButton, Qt::MetaModifier);
        postMouseMove(window, x + 20, y + 10, Qt::LeftButton);
        postMouseRelease(window, x + 20, y + 10, Qt::LeftButton, Qt::MetaModifier);
        deliverPostedInput();
        endOfEvent();
    };

    DragSteps steps;
    gate->allows = false;
    controlDrag(4);
    EXPECT_EQ(gate->asked, 1);
    EXPECT_EQ(steps.drags, 0);

    gate->allows = true;
    controlDrag(1);
    EXPECT_EQ(gate->asked, 2);
    ASSERT_EQ(steps.drags, 1);
    auto pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    Ref<Array> identities = objectIDsOnPasteboard(*pasteboard);
    ASSERT_NE(identities, nullptr);
    ASSERT_EQ(identities->count(), 2u);
    EXPECT_TRUE(identities->objectAtIndex(0)->isEqual(articleAt(1).objectID()));
    EXPECT_TRUE(identities->objectAtIndex(1)->isEqual(articleAt(4).objectID()));
    EXPECT_EQ(tableSelection(), std::vector<long>({1, 4}));
}

// Four calls to deleteRows run against the same two rows. The beep count rises by one when
// deletion is not allowed, stays there when the question gets its default answer, and rises once
// more when the group refuses. The last call takes the 1,000 displayed articles down to 998.
TEST_F(TableViewTest, DeleteAsksWhenToldAndRefusesWithoutTheRight)
{
    selectRows({0, 1});
    const auto beeps = Application::beepCount();
    const size_t count = articles->numberOfDisplayedObjects();

    // Deletion not allowed: a beep and nothing else.
    table->deleteRows(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(articles->numberOfDisplayedObjects(), count);

    // The question's default keeps the rows, without a beep.
    table->setAllowsDeletion(true);
    table->setConfirmDeletion(true);
    std::vector<std::string> questions;
    SRAlertPanel::Answer answer = SRAlertPanel::Answer::DefaultButton;
    // The step reads answer by reference, so assigning AlternateButton later changes the reply
    // without installing a new step.
    SRAlertPanel::setAskStep([&](const String& title, const String& message, const String&, const String&) {
        questions.push_back(title.utf8() + ": " + message.utf8());
        return answer;
    });
    // Declared after questions and answer, the guard runs before they are destroyed, so no step is
    // left pointing at them.
    ScopeGuard resetAsking([] { SRAlertPanel::setAskStep(nullptr); });
    table->deleteRows(nullptr);
    EXPECT_EQ(questions, std::vector<std::string>({"Warning: Delete the selected items?"}));
    EXPECT_EQ(articles->numberOfDisplayedObjects(), count);
    EXPECT_EQ(Application::beepCount(), beeps + 1);

    // No delete right: the group refuses, so the table beeps and nothing changes.
    CollectedErrors errors;
    context->setAccesslevel(1);
    answer = SRAlertPanel::Answer::AlternateButton;
    table->deleteRows(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 2);
    EXPECT_EQ(articles->numberOfDisplayedObjects(), count);
    EXPECT_FALSE(context->hasChanges());

    context->setAccesslevel(2);
    table->deleteRows(nullptr);
    EXPECT_EQ(articles->numberOfDisplayedObjects(), count - 2);
    EXPECT_TRUE(context->hasDeletedObjects());
}

// Without an autosave name, recordTableColumnWidths logs a warning. With one, powerdown writes one
// dictionary per column in column order, so the code column, widened from 90 to 120, is entry 1 of
// the three.
TEST_F(TableViewTest, ColumnWidthsAreStoredUnderTheAutosaveNameOnly)
{
    ScopedUserDefault stored("TableViewTestWidths", nullptr);
    ASSERT_EQ(UserDefaults::standardUserDefaults().objectForKey(*text("TableViewTestWidths")), nullptr);
    LogCapture log;
    table->recordTableColumnWidths();
    EXPECT_TRUE(log.containsText("Warning: No autosaveName for"));

    table->setAutosaveName(text("TableViewTestWidths").get());
    table->tableColumns()[1]->setWidth(120);
    table->powerdown();
    auto* entries = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*text("TableViewTestWidths")).get());
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count(), 3u);
    auto* second = as<Dictionary>(entries->objectAtIndex(1));
    EXPECT_EQ(textOfValue(second->objectForKey("key")), "code");
    EXPECT_EQ(as<String>(second->objectForKey("width"))->doubleValue(), 120);

    auto widths = FBTableView::storedTableColumnWidths(*text("TableViewTestWidths"));
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[1].first->utf8(), "code");
    EXPECT_EQ(widths[1].second, 120);
}

// Of eight entries two survive, in their order: the text "80.5" and the Number 44. Negative, zero,
// non-numeric, missing and "nan" widths drop their entry, and so does an element that is no
// dictionary at all.
TEST(FBTableView, StoredWidthsThatAreNoPositiveNumbersAreIgnored)
{
    auto entry = [](const char* key, Ref<Object> width) {
        auto dictionary = MutableDictionary::dictionary();
        dictionary->setObjectForKey(text(key).get(), "key");
        if (width)
            dictionary->setObjectForKey(width.get(), "width");
        return Ref<Object>(dictionary);
    };
    auto list = Array::withObjects({entry("a", text("80.5")), entry("b", text("-3")), entry("c", text("0")), entry("d", text("wide")),
        entry("e", nullptr), entry("f", Number::numberWithDouble(44)), entry("g", text("nan")), Ref<Object>(text("junk"))});
    ScopedUserDefault stored("FBTableViewOddWidths", list);
    auto widths = FBTableView::storedTableColumnWidths(*text("FBTableViewOddWidths"));
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].first->utf8(), "a");
    EXPECT_EQ(widths[0].second, 80.5);
    EXPECT_EQ(widths[1].first->utf8(), "f");
    EXPECT_EQ(widths[1].second, 44);
}

// The types come from the table's delegate, the association made by the binding. A table without
// one still reports dropping as enabled but registers nothing.
TEST_F(TableViewTest, DroppingRegistersTheDelegatesTypesOnly)
{
    table->setDroppingEnabled(true);
    ASSERT_EQ(table->registeredDraggedTypes().size(), 1u);
    EXPECT_EQ(table->registeredDraggedTypes().front(), OVObjectIDPboardType);
    table->setDroppingEnabled(false);
    EXPECT_TRUE(table->registeredDraggedTypes().empty());

    auto bare = make<FBTableView>(makeRect(0, 0, 100, 100));
    bare->setDroppingEnabled(true);
    EXPECT_TRUE(bare->droppingEnabled());
    EXPECT_TRUE(bare->registeredDraggedTypes().empty());
    EXPECT_EQ(tableAssociation()->tableViewValidateDropProposedRowProposedDropOperation(table.get(), nullptr, 0, TableViewDropOn), 15u);
    EXPECT_FALSE(tableAssociation()->tableViewAcceptDropRowDropOperation(table.get(), nullptr, 0, TableViewDropOn));
}

// The right press replaces the selection of rows 1 and 2 with row 6 and posts 6 under
// "selectedRow"; the release posts its own notification once. The group's selection is checked, so
// the change has gone through the binding.
TEST_F(TableViewTest, ARightClickSelectsTheRowAndPostsIt)
{
    selectRows({1, 2});
    std::vector<long> rows;
    int ups = 0;
    auto downToken = NotificationCenter::defaultCenter().observe(&SRTableViewRightMouseDownNotificationName, table.get(),
        [&](Notification& notification) { rows.push_back(as<Number>(notification.userInfo()->objectForKey("selectedRow"))->longLongValue()); });
    auto upToken = NotificationCenter::defaultCenter().observe(&SRTableViewRightMouseUpNotificationName, table.get(), [&](Notification&) { ++ups; });
    auto [x, y] = cellPoint(0, 6);
    postMousePress(*windows.back(), x, y, Qt::RightButton);
    postMouseRelease(*windows.back(), x, y, Qt::RightButton);
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(rows, std::vector<long>({6}));
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(groupSelection(), std::vector<long>({6}));
}
