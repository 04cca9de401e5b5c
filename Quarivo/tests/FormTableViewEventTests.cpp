/*
 * Posts mouse and key input to a form table in a shown window, or sends it actions by selector,
 * and compares what comes out: notifications, calls on targets and handlers, the display group's
 * selection and objects, and beeps. The fixture binds the table to the six persons sorted by key,
 * so at first row n shows the person with key n + 1. Input is queued, then delivered, and the
 * event is ended before results are read. Recorders are emptied before a new case. The markup test
 * at the end needs no database and builds its table from a tag instead.
 */
#include "Quarivo/tests/FormTableViewTestSupport.h"

#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <set>

namespace {

// Receives the table's modified double actions and records them by name.
class DoubleActionLog : public Object {
    OBJECT_CLASS(DoubleActionLog)
public:
    void shiftDouble(Object*) { calls.push_back("shift"); }
    void controlShiftDouble(Object*) { calls.push_back("controlShift"); }
    void commandShiftDouble(Object*) { calls.push_back("commandShift"); }
    std::vector<std::string> calls;
};

// A table tag that runs modified double clicks, as the desktop's does.
class ModifiedDoubleClickTag : public GSMarkupTagTableView, public FormTableViewModifiedDoubleClickTarget {
    OBJECT_CLASS(ModifiedDoubleClickTag)
public:
    // The parameter hides the member of the same name, so this-> is needed to reach the vector.
    void performDoubleActionsWithFlags(Number* flags) override { this->flags.push_back(flags->unsignedLongLongValue()); }
    std::vector<uint64_t> flags;
};

// The keys of each notification of that name from the table, "keyCode" with its value.
class PostedKeys {
public:
    // The callback writes to posted through this, so the object must stay where it was built while
    // it observes. As posted is declared before token_, it exists before the observer is
    // registered and outlives the token.
    PostedKeys(const Key& name, Object* table)
        : token_(NotificationCenter::defaultCenter().observe(&name, table, [this](Notification& notification) {
            // A sorted set makes the comparison independent of the dictionary's order: Command
            // with Shift gives {"commandPressed=YES", "shiftPressed=YES"}.
            std::set<std::string> keys;
            for (const auto& [key, value] : *notification.userInfo())
                keys.insert(textOfValue(key.get()) + "=" + textOfValue(value.get()));
            posted.push_back(keys);
        }))
    {
    }
    std::vector<std::set<std::string>> posted;

private:
    ObserverToken token_;
};

class FormTableEventTest : public FormTableTest {
protected:
    // The base comes first because it inserts the persons that the group then fetches, and the
    // table needs the finished group to bind to.
    void SetUp() override
    {
        FormTableTest::SetUp();
        persons = fetchedGroup("Test_Person");
        table = &tableInWindow(*persons);
    }

    // Both clicks are queued at the same point before anything is delivered, so they arrive
    // together as one double click on the row.
    void doubleClickRow(long row, Qt::KeyboardModifiers modifiers)
    {
        auto [x, y] = rowPoint(row);
        for (int click = 0; click < 2; ++click) {
            postMousePress(windowOf(*table), x, y, Qt::LeftButton, modifiers);
            postMouseRelease(windowOf(*table), x, y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
        endOfEvent();
    }

    Ref<OVDisplayGroup> persons;
    // Borrowed: the fixture's list of tables holds the reference until TearDown.
    FormTableView* table = nullptr;
};

} // namespace

// The registered names, colon included, must match the selectors the test gives the table, which
// finds these methods by name.
DEFINE_CLASS(DoubleActionLog, Object,
    c.method("shiftDouble:", &DoubleActionLog::shiftDouble);
    c.method("controlShiftDouble:", &DoubleActionLog::controlShiftDouble);
    c.method("commandShiftDouble:", &DoubleActionLog::commandShiftDouble););
DEFINE_CLASS(ModifiedDoubleClickTag, GSMarkupTagTableView, c.adopts<FormTableViewModifiedDoubleClickTarget>(););

TEST_F(FormTableEventTest, ModifiedDoubleClicksArePostedAndRunTheirActionOrTheTagsActions)
{
    auto receiver = make<DoubleActionLog>();
    // Two receivers are in play: this one takes the three Shift actions, while the table's
    // ordinary target, set for each case below, takes double clicks with Control or Command alone.
    table->setModifierActionTarget(receiver.get());
    table->setShiftDoubleAction(Selector("shiftDouble:"));
    table->setControlShiftDoubleAction(Selector("controlShiftDouble:"));
    table->setCommandShiftDoubleAction(Selector("commandShiftDouble:"));
    auto tag = make<ModifiedDoubleClickTag>();
    PostedKeys notifications(SRTableViewDoubleClickedNotificationName, table);

    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool tagTarget;
        std::set<std::string> posted;
        std::vector<std::string> calls;
        std::vector<uint64_t> tagFlags;
        unsigned long beeps;
    };
    // Qt::MetaModifier is the Control key here and Qt::ControlModifier is Command, as Qt reports
    // them on a Mac. The Shift cases keep the tag as target and still expect no flags from it,
    // which shows that a matching action is run instead of the tag's.
    const Case cases[] = {
        {"Shift alone", Qt::ShiftModifier, true, {"shiftPressed=YES"}, {"shift"}, {}, 0},
        {"Control and Shift", Qt::MetaModifier | Qt::ShiftModifier, true, {"controlPressed=YES", "shiftPressed=YES"}, {"controlShift"}, {}, 0},
        {"Command and Shift", Qt::ControlModifier | Qt::ShiftModifier, true, {"commandPressed=YES", "shiftPressed=YES"}, {"commandShift"}, {},
            0},
        {"Control alone goes to the tag", Qt::MetaModifier, true, {"controlPressed=YES"}, {}, {ControlKeyMask}, 0},
        {"Command alone without a tag beeps", Qt::ControlModifier, false, {"commandPressed=YES"}, {}, {}, 1},
    };
    long row = 0;
    for (const auto& c : cases) {
        table->setTarget(c.tagTarget ? tag.get() : nullptr);
        notifications.posted.clear();
        receiver->calls.clear();
        tag->flags.clear();
        // The count keeps running across cases, so only the difference from here belongs to this
        // one.
        const unsigned long beeps = Application::beepCount();
        // The rows run 0, 1, 2, 3, 0, so a case never clicks the row of the one before it and its
        // first press cannot continue that double click.
        doubleClickRow(row++ % 4, c.modifiers);
        // The expected list has a single entry: two clicks must give exactly one notification.
        EXPECT_EQ(notifications.posted, std::vector<std::set<std::string>> {c.posted}) << c.name;
        EXPECT_EQ(receiver->calls, c.calls) << c.name;
        // This must stop the test on a mismatch, because the loop below indexes the recorded flags
        // by the expected size.
        ASSERT_EQ(tag->flags.size(), c.tagFlags.size()) << c.name;
        // The mask leaves just the modifier bits that do not depend on the device, so other bits
        // in the event's flags do not disturb the comparison.
        for (size_t i = 0; i < c.tagFlags.size(); ++i)
            EXPECT_EQ(tag->flags[i] & DeviceIndependentModifierFlagsMask, c.tagFlags[i]) << c.name;
        EXPECT_EQ(Application::beepCount() - beeps, c.beeps) << c.name;
    }
}

TEST_F(FormTableEventTest, SpaceGoesToTheDataSourceAndCommandWithAnArrowIsPosted)
{
    // A check-box column bound to the age: space turns it over for the selected person.
    auto column = make<TableColumn>(text("age").get());
    auto box = make<ButtonCell>();
    box->setButtonType(SwitchButton);
    column->setDataCell(box.get());
    column->setEditable(true);
    // The bindings made by the fixture end before the column is added, and new ones are made with
    // both columns in place.
    destroyAssociations(*table);
    table->addTableColumn(*column);
    bindToDisplayGroup(*table, persons.get());
    endOfEvent();
    // Row 2 is the person with key 3, the selection that the Command cases must leave alone.
    selectRows(*persons, {2});
    windowOf(*table).makeFirstResponder(table);
    PostedKeys posted(FBFormTableViewKeyDownNotification, table);

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::vector<std::set<std::string>> posted;
        std::vector<long long> selected;
    };
    // Order matters: the last case moves the selection from key 3 up to key 2, and the space key
    // afterwards acts on that person.
    const Case cases[] = {
        {"Command Up is posted, the selection stays", Qt::Key_Up, Qt::ControlModifier, {}, {{"keyCode=126"}}, {3}},
        {"Command Left", Qt::Key_Left, Qt::ControlModifier, {}, {{"keyCode=123"}}, {3}},
        {"Command Down", Qt::Key_Down, Qt::ControlModifier, {}, {{"keyCode=125"}}, {3}},
        {"Up without Command goes to the base", Qt::Key_Up, Qt::NoModifier, {}, {}, {2}},
    };
    for (const auto& c : cases) {
        posted.posted.clear();
        postKey(windowOf(*table), c.key, c.modifiers, c.text);
        // The stroke is posted as two calls that differ in the last argument, yet one notification
        // at most is expected from the pair.
        postKey(windowOf(*table), c.key, c.modifiers, c.text, true);
        deliverPostedInput();
        endOfEvent();
        EXPECT_EQ(posted.posted, c.posted) << c.name;
        EXPECT_EQ(selectedKeys(*persons), c.selected) << c.name;
    }

    // Person 2 was inserted with age 20 + 2. Checking it first proves that the missing value found
    // below is the work of the space key.
    ASSERT_EQ(person(2).valueForKey(*text("age"))->description()->utf8(), "22");
    // Taken once for both strokes of the space key, with and without a data source: neither may
    // beep.
    const unsigned long beeps = Application::beepCount();
    postKey(windowOf(*table), Qt::Key_Space, Qt::NoModifier, " ");
    postKey(windowOf(*table), Qt::Key_Space, Qt::NoModifier, " ", true);
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(nilForNull(person(2).valueForKey(*text("age"))), nullptr) << "the data source turned the box off";

    // Without a data source the key is taken all the same: the base never hears it.
    destroyAssociations(*table);
    table->setDataSource(nullptr);
    postKey(windowOf(*table), Qt::Key_Space, Qt::NoModifier, " ");
    postKey(windowOf(*table), Qt::Key_Space, Qt::NoModifier, " ", true);
    deliverPostedInput();
    EXPECT_EQ(Application::beepCount(), beeps);
}

TEST_F(FormTableEventTest, DeletingAsksAndOnlyAnExplicitYesDeletes)
{
    table->setAllowsDeletion(true);
    table->setConfirmDeletion(true);
    std::vector<std::string> questions;
    SRAlertPanel::Answer answer = SRAlertPanel::Answer::DefaultButton;
    // The step reads answer when the question is asked, so a case only has to assign the variable.
    // TearDown removes the step again.
    SRAlertPanel::setAskStep([&](const String& title, const String& message, const String& defaultButton, const String& alternate) {
        questions.push_back(title.utf8() + "|" + message.utf8() + "|" + defaultButton.utf8() + "|" + alternate.utf8());
        return answer;
    });
    struct Case {
        const char* name;
        bool allows;
        SRAlertPanel::Answer answer;
        size_t questions;
        std::vector<long long> shown;
        unsigned long beeps;
    };
    // The first case would answer Yes if it were asked, so its untouched list shows that
    // permission is checked before the question. The deleting case stands last because the others
    // expect six persons.
    const Case cases[] = {
        {"not allowed: a beep, no question", false, SRAlertPanel::Answer::AlternateButton, 0, {1, 2, 3, 4, 5, 6}, 1},
        {"No, or the alert dismissed: nothing deleted", true, SRAlertPanel::Answer::DefaultButton, 1, {1, 2, 3, 4, 5, 6}, 0},
        {"Yes deletes the selection", true, SRAlertPanel::Answer::AlternateButton, 1, {1, 2, 4, 6}, 0},
    };
    for (const auto& c : cases) {
        table->setAllowsDeletion(c.allows);
        answer = c.answer;
        questions.clear();
        // Rows 2 and 4 are the keys 3 and 5, which leaves 1, 2, 4 and 6 after a Yes.
        selectRows(*persons, {2, 4});
        const unsigned long beeps = Application::beepCount();
        table->perform(Selector("delete:"), {Ref<Object>(table)});
        endOfEvent();
        EXPECT_EQ(questions.size(), c.questions) << c.name;
        EXPECT_EQ(shownKeys(*persons), c.shown) << c.name;
        EXPECT_EQ(Application::beepCount() - beeps, c.beeps) << c.name;
    }
    // The list was emptied at the start of the last case, so this is its question. "No" is the
    // default button and "Yes" the alternate, which is why DefaultButton deletes nothing above.
    EXPECT_EQ(questions.front(), "Warning|Really delete the selected objects?|No|Yes");
    EXPECT_TRUE(context->hasDeletedObjects());
}

TEST_F(FormTableEventTest, CopyAndPasteGoThroughTheHandlerAndCutCopiesThenDeletes)
{
    auto handler = make<RecordingTableHandler>();
    table->setDragAndDropHandler(handler.get());
    table->setAllowsDeletion(true);
    selectRows(*persons, {0});
    struct Case {
        const char* action;
        std::vector<std::string> calls;
        std::vector<long long> shown;
    };
    // The handler records "copy" only for the general pasteboard and "copy elsewhere" for another.
    // Cut comes last, as it removes person 1, the selected row 0, and it must reach the handler as
    // a plain copy.
    const Case cases[] = {
        {"copy:", {"copy"}, {1, 2, 3, 4, 5, 6}},
        {"paste:", {"paste"}, {1, 2, 3, 4, 5, 6}},
        {"cut:", {"copy"}, {2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        handler->calls.clear();
        table->perform(Selector(c.action), {Ref<Object>(table)});
        endOfEvent();
        EXPECT_EQ(handler->calls, c.calls) << c.action;
        EXPECT_EQ(shownKeys(*persons), c.shown) << c.action;
    }
}

TEST_F(FormTableEventTest, InDesignModeClicksGoToTheCarrierAndTheTableTakesNoFocus)
{
    // The same size as the fixture's window, so that rowPoint still hits the rows once the table
    // has moved here.
    auto window = make<DesignModeTestWindow>(makeRect(500, 100, FormTableTest::Width, FormTableTest::Height),
        TitledWindowMask | ClosableWindowMask);
    window->makeKeyAndOrderFront(nullptr);
    QWidget* top = topLevelWidgetOfWindow(*window);
    ASSERT_TRUE(runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); }));
    // Registered with the fixture so that TearDown closes it.
    windows.push_back(window);
    auto carrier = make<ComponentCarrierTestView>(makeRect(0, 0, FormTableTest::Width, FormTableTest::Height));
    window->contentView()->addSubview(*carrier);
    // The scroll view is two levels above the table. The reference keeps it alive between leaving
    // its old parent and joining the carrier.
    Ref<View> scrollView(table->superview()->superview());
    ASSERT_TRUE(as<ScrollView>(scrollView.get()));
    scrollView->removeFromSuperview();
    carrier->addSubview(*scrollView);
    endOfEvent();

    for (bool designing : {true, false}) {
        // Another row each time, so that the second press is no double click.
        auto [x, y] = rowPoint(designing ? 3 : 1);
        window->designing = designing;
        // Selection and focus are reset for both rounds, so what is found afterwards comes from
        // this round's click.
        persons->clearSelection();
        window->makeFirstResponder(nullptr);
        carrier->clicks = 0;
        postMousePress(*window, x, y);
        postMouseRelease(*window, x, y);
        deliverPostedInput();
        endOfEvent();
        EXPECT_EQ(carrier->clicks, designing ? 1 : 0);
        EXPECT_EQ(selectedKeys(*persons), designing ? std::vector<long long> {} : std::vector<long long> {2});
        // The result tells whether the table accepted the focus: refused while designing, granted
        // otherwise.
        EXPECT_EQ(window->makeFirstResponder(table), !designing);
    }
}

// Runs without the fixture, so it has to set up the frameworks itself.
TEST(FormTableViewMarkup, ATableTagNamingFormTableViewMakesOneThatDragsWithoutAlteredBehaviour)
{
    ensureQuarivo();
    auto owner = make<Object>();
    Ref<GSMarkupCarrier> carrier = loadGSMarkupFromStringTable(
        *text("<markup><objects><tableView id=\"list\" instanceOf=\"FormTableView\"><tableColumn identifier=\"name\"/></tableView>"
              "</objects></markup>"),
        owner.get(), nullptr);
    ASSERT_TRUE(carrier);
    // The object is looked up under the id given in the markup.
    auto* table = as<FormTableView>(carrier->platformObjectForKey(text("list").get()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfColumns(), 1);
    EXPECT_TRUE(as<GSMarkupTagTableView>(table->target())) << "the tag is the table's target";
    EXPECT_EQ(table->markupTagTableView(), table->target());
    // Sent by selector with a null event, so the answer comes back boxed in a Number.
    EXPECT_TRUE(as<Number>(table->perform(Selector("shouldDelayWindowOrderingForEvent:"), {Ref<Object>()}).get())->boolValue());
    EXPECT_EQ(table->draggingSourceOperationMaskForLocal(false), 15u);
    // Comes last because the table was obtained from the carrier as a plain pointer.
    carrier->shutdown();
}
