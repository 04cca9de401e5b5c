// Element carriers on the design surface: the labelled layout, the label typed in place, and the
// value carrier's answers as a connection target.

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Quarivo/CarrierForms/ButtonElementCarrier.h"
#include "Quarivo/CarrierForms/ComboElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/ValueElementCarrier.h"
#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"
#include "Quarivo/tests/CarrierFormsTestSupport.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// What an action of the form reached: each call's name and arguments ("nil" for none).
class ActionRecorder : public Object {
    OBJECT_CLASS(ActionRecorder)
public:
    // Notes one entry per call, with null written as "nil": store("Anna", null) gives "store Anna
    // nil".
    void store(Object* first, Object* second) { calls.push_back("store " + textOf(first) + " " + textOf(second)); }
    // Throws without noting a call, so a failed action leaves the list of calls as it was.
    void fail(Object*) { throw InvalidArgumentException("No stock left"); }

    std::vector<std::string> calls;

private:
    static std::string textOf(Object* value) { return value ? value->description()->utf8() : "nil"; }
};

// The target of action connections that answers the recorder and the outlet as selector.
class RecorderTargetCarrier : public ElementCarrier, public UIActionConnectionTargetProtocol {
    OBJECT_CLASS(RecorderTargetCarrier)
public:
    // Takes the anchor unchanged, with no room for a label.
    void updateForDesign() override { setControlRect(anchorRect()); }
    Ref<Object> receiverForConnection(UIConnection*) override { return recorder(); }
    // The outlet is used as the selector itself, so a test picks the operation to run by naming it
    // as the outlet, for example "store:with:".
    Ref<String> selectorForConnection(UIConnection* connection) override { return Ref<String>(connection->outlet()); }
    static Ref<ActionRecorder>& recorder()
    {
        // One recorder lives for the whole process, so calls noted by an earlier test are still
        // there until a test clears them.
        static Ref<ActionRecorder> shared = make<ActionRecorder>();
        return shared;
    }
};

} // namespace

// These registered names are what a selector is matched against, not the C++ method names.
// "noSuchOperation:" has no entry here, which the action test relies on.
DEFINE_CLASS(ActionRecorder, Object, c.method("store:with:", &ActionRecorder::store); c.method("fail:", &ActionRecorder::fail););
DEFINE_CLASS(RecorderTargetCarrier, ElementCarrier, c.adopts<UIActionConnectionTargetProtocol>(););

namespace {

// The real carriers; browser elements stand for the recorder's carrier.
struct ValueCarrierSurface : RealCarrierSurface {
    // The base constructor has already installed the real browser carrier, so this replaces it.
    // The base destructor puts the earlier class back, as the browser kind is among those it
    // saved.
    ValueCarrierSurface() { registerElementCarrierClass(UIBrowserElement::staticClass(), &RecorderTargetCarrier::staticClass()); }

    UIValueElement& addLabelled(const Rect& anchor, const char* label)
    {
        // The temporary Ref is gone after this statement, so the returned reference relies on the
        // surface to keep the element alive.
        auto* element = as<UIValueElement>(addElement(anchor).get());
        element->setLabel(label ? String::withUTF8(label).get() : nullptr);
        // The label is set after the element was added, so a further layout is needed before the
        // frames reflect it.
        content().updateForDesign();
        return *element;
    }
    // This overload hides the base's carrier template, which is why the button and combo tests
    // below cast the result of carrierOf themselves.
    ValueElementCarrier& carrier(UIValueElement& element) const { return *as<ValueElementCarrier>(&carrierOf(&element)); }
};

// The connection is stored with its owner, so the owner's carrier is the one that runs it. The
// target only supplies the receiver, selector or argument value.
void connectAction(UIElement& owner, const char* aspect, UIElement& target, const char* outlet)
{
    Ref<UIConnection> made = connection(UIActionConnection::staticClass(), aspect, outlet);
    made->setOwner(&owner);
    made->setTarget(&target);
    owner.addConnection(made.get());
}

} // namespace

class ElementCarriers : public ::testing::Test {
protected:
    void SetUp() override { ensureQuarivo(); }
};

TEST_F(ElementCarriers, LabelledLayoutPlacesLabelLeftOfTheAnchor)
{
    // A label of 44 × 19 before the anchor (100, 50, 120, 22): surface frame, then label and
    // control in the carrier.
    struct Case {
        LabelledControlShape shape;
        Rect carrier, label, control;
    } cases[] = {
        {LabelledControlShape::Field, makeRect(56, 50, 164, 22), makeRect(0, 3, 44, 19), makeRect(44, 0, 120, 22)},
        {LabelledControlShape::Combo, makeRect(56, 48, 167, 26), makeRect(0, 5, 44, 19), makeRect(44, 0, 123, 26)},
        {LabelledControlShape::PopUp, makeRect(54, 48, 169, 26), makeRect(0, 3, 44, 19), makeRect(44, 0, 125, 26)},
    };
    // Field: the carrier starts at 100 - 44 = 56 and is 44 + 120 = 164 wide. Combo: the control
    // grows to 123 × 26 and starts 2 higher, so the carrier is 44 + 123 = 167 wide at y 48. PopUp:
    // the control grows to 125 wide and the carrier starts 2 further left, at 54, giving 44 + 125
    // = 169.
    for (const Case& c : cases) {
        // The shape's number goes into the messages, so a failure tells which case it came from.
        const std::string shape = std::to_string(static_cast<int>(c.shape));
        LabelledControlLayout layout = labelledControlLayout(c.shape, makeRect(100, 50, 120, 22), makeSize(44, 19));
        expectRect(layout.carrier, c.carrier, "carrier " + shape);
        expectRect(layout.label, c.label, "label " + shape);
        expectRect(layout.control, c.control, "control " + shape);
    }
}

TEST_F(ElementCarriers, AnAbsentOrEmptyLabelIsFourWide)
{
    // Null and the empty string have to agree, so that clearing a label gives the same layout as
    // never setting one.
    EXPECT_EQ(elementLabelSize(nullptr).width, 4);
    EXPECT_EQ(elementLabelSize(""_s.get()).width, 4);
    // Text widths depend on the font, so only their order is checked, not a figure.
    EXPECT_GT(elementLabelSize("Name:"_s.get()).width, elementLabelSize("N"_s.get()).width);
}

TEST_F(ElementCarriers, ValueCarrierShowsItsLabelBeforeTheField)
{
    ValueCarrierSurface surface;
    UIValueElement& element = surface.addLabelled(makeRect(100, 50, 120, 22), "Name:");
    ValueElementCarrier& carrier = surface.carrier(element);
    // Measured with the layout's own function, so the expected frames below hold whatever the
    // font's metrics are.
    const Size label = elementLabelSize("Name:"_s.get());

    expectRect(surface.frameOnForm(&element), makeRect(100 - label.width, 50, label.width + 120, 22), "carrier");
    expectRect(carrier.labelField()->frame(), makeRect(0, 3, label.width, label.height), "label field");
    expectRect(carrier.valueField()->frame(), makeRect(label.width, 0, 120, 22), "value field");
    EXPECT_EQ(carrier.labelField()->stringValue()->utf8(), "Name:");
    // Keyboard focus enters at the value, not at the label, although the label comes first.
    EXPECT_EQ(carrier.firstKeyView(), carrier.valueField());
    EXPECT_FALSE(carrier.verticallyResizable());

    // The label is editable just while its carrier is selected; the checks go through unselected,
    // selected and deselected in that order.
    EXPECT_FALSE(carrier.labelField()->isEditable());
    surface.view().selectObject(&carrier);
    EXPECT_TRUE(carrier.labelField()->isEditable()) << "a selected carrier's label is typed in place";
    surface.view().deselectAllObjects();
    EXPECT_FALSE(carrier.labelField()->isEditable());
}

TEST_F(ElementCarriers, TypingInTheLabelRenamesTheElementPerKeyAndRelaysOutAtTheEnd)
{
    ValueCarrierSurface surface;
    UIValueElement& element = surface.addLabelled(makeRect(100, 50, 120, 22), nullptr);
    ValueElementCarrier& carrier = surface.carrier(element);
    // Taken with the label still absent, to compare against once typing has changed it.
    const Rect before = surface.frameOnForm(&element);
    // Selecting comes first because it makes the label editable; only then can the label field
    // take the keyboard.
    surface.view().selectObject(&carrier);
    ASSERT_TRUE(surface.window->makeFirstResponder(carrier.labelField()));

    postText(*surface.window, "T");
    // Posted text waits in the queue until it is delivered, so the element's label can't be
    // checked before this call.
    deliverPostedInput();
    ASSERT_TRUE(element.label());
    EXPECT_EQ(element.label()->utf8(), "T");
    postText(*surface.window, "own:");
    deliverPostedInput();
    EXPECT_EQ(element.label()->utf8(), "Town:");
    // The element is already called "Town:" here, yet its carrier keeps the old frame. Moving the
    // field under the user at each key is what this rules out.
    expectRect(surface.frameOnForm(&element), before, "no layout while typing");

    int changes = 0;
    // Observing starts after the typing, so the count covers the end of the editing alone.
    Ref<Object> observer = NotificationCenter::defaultCenter().addObserverForName(
        &FBComponentDidChangeNotification, &element, [&changes](Notification&) { ++changes; });
    // Taking the keyboard away from the label ends its editing, which triggers both the layout and
    // the notification.
    ASSERT_TRUE(surface.window->makeFirstResponder(nullptr));
    // The block holds a reference to the local counter, so it must not stay registered beyond this
    // test.
    NotificationCenter::defaultCenter().removeObserver(observer.get());
    const double width = elementLabelSize("Town:"_s.get()).width;
    expectRect(surface.frameOnForm(&element), makeRect(100 - width, 50, width + 120, 22), "laid out at the end");
    EXPECT_EQ(changes, 1) << "the end of the editing tells the form that the element changed";
}

TEST_F(ElementCarriers, ValueCarrierAnswersAsConnectionTarget)
{
    ValueCarrierSurface surface;
    UIValueElement& element = surface.addLabelled(makeRect(100, 50, 120, 22), "Age:");
    ValueElementCarrier& carrier = surface.carrier(element);

    // The combined mask yields two outlets, while the value mask alone yields three. The bits
    // therefore don't add up: with the action bit set, the larger value list is not returned.
    Ref<Array> actions = carrier.outletsForMask(UIConnection::actionMask | UIConnection::valueKeyMask, nullptr, nullptr);
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->count(), 2u);
    Ref<Array> values = carrier.outletsForMask(UIConnection::valueKeyMask, nullptr, nullptr);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->count(), 3u);
    // A mask the carrier has nothing for gives null, not an empty array, so callers have to check
    // before counting.
    EXPECT_FALSE(carrier.outletsForMask(UIConnection::relationshipMask, nullptr, nullptr));

    // Empty, then holding "42": the enabled states of each outlet.
    struct Case {
        const char* outlet;
        bool emptyEnabled, filledEnabled;
    } cases[] = {{"string", false, true}, {"number", false, true}};
    for (const Case& c : cases) {
        Ref<UIConnection> value = connection(UIEnabledConnection::staticClass(), "enabled", c.outlet);
        // The round before left "42" in the field, so each outlet has to start from a cleared one.
        carrier.clear();
        EXPECT_EQ(carrier.enabledForConnection(value.get()), c.emptyEnabled) << c.outlet;
        carrier.valueField()->setStringValue(*"42"_s);
        EXPECT_EQ(carrier.enabledForConnection(value.get()), c.filledEnabled) << c.outlet;
    }
    Ref<UIConnection> object = connection(UIEnabledConnection::staticClass(), "enabled", "object");
    // The "object" outlet follows whether the field holds an object at all: null disables, the
    // number 7 enables.
    carrier.valueField()->setObjectValue(nullptr);
    EXPECT_FALSE(carrier.enabledForConnection(object.get()));
    carrier.valueField()->setObjectValue(Number::numberWithInt(7).get());
    EXPECT_TRUE(carrier.enabledForConnection(object.get()));
    // For "number" a zero counts as disabled although the field isn't empty: "42" enables, "0"
    // does not. Reading the value is a separate matter and still returns a Number holding 0, not
    // null.
    carrier.valueField()->setStringValue(*"0"_s);
    EXPECT_FALSE(carrier.enabledForConnection(connection(UIEnabledConnection::staticClass(), "enabled", "number").get()));
    Ref<Object> number = carrier.valueForConnection(connection(UIValueConnection::staticClass(), "value", "number").get());
    ASSERT_TRUE(as<Number>(number.get()));
    EXPECT_EQ(as<Number>(number.get())->intValue(), 0);

    Ref<UIConnection> setObject = connection(UIActionConnection::staticClass(), "action", "setObject");
    // Actions go to the text field itself, not to the carrier, so the outlet name has to be
    // translated into one of the field's setters: "setObject" becomes setObjectValue:.
    EXPECT_EQ(carrier.receiverForConnection(setObject.get()).get(), carrier.valueField());
    EXPECT_EQ(carrier.selectorForConnection(setObject.get())->utf8(), "setObjectValue:");
    EXPECT_EQ(carrier.selectorForConnection(connection(UIActionConnection::staticClass(), "action", "setString").get())->utf8(), "setStringValue:");
    // "string" can be read but not set, so as an action it has no selector.
    EXPECT_FALSE(carrier.selectorForConnection(connection(UIActionConnection::staticClass(), "action", "string").get()));
    // The kind of connection matters as well as the outlet: "setObject" has a receiver for an
    // action connection but none for a value connection.
    EXPECT_FALSE(carrier.receiverForConnection(connection(UIValueConnection::staticClass(), "value", "setObject").get()));
}

TEST_F(ElementCarriers, ReadOnlyValueFieldIsGreyWhilePoweredAndWhiteAfter)
{
    ValueCarrierSurface surface;
    // Never made editable, so it shows what an element does by default.
    UIValueElement& readOnly = surface.addLabelled(makeRect(100, 20, 120, 22), "Id:");
    UIValueElement& editable = surface.addLabelled(makeRect(100, 60, 120, 22), "Name:");
    editable.setEditable(true);
    editable.setAlignment(1);
    ValueElementCarrier& grey = surface.carrier(readOnly);
    ValueElementCarrier& plain = surface.carrier(editable);

    // Powering up is what carries the element's settings over to its field; the alignment and
    // editable state set above are checked after it.
    grey.powerup();
    plain.powerup();
    ASSERT_TRUE(grey.valueField()->backgroundColor());
    EXPECT_DOUBLE_EQ(grey.valueField()->backgroundColor()->whiteComponent(), 0.9);
    EXPECT_FALSE(grey.valueField()->isEditable());
    EXPECT_TRUE(plain.valueField()->isEditable());
    EXPECT_EQ(plain.valueField()->alignment(), 1);

    // Gives powerdown something to empty; without a value the empty string expected below would
    // prove nothing.
    grey.setValue("7"_s.get());
    grey.powerdown();
    plain.powerdown();
    // Powerdown takes the field back to its design state: white, empty and enabled, whatever it
    // showed while powered.
    EXPECT_TRUE(Color::whiteColor()->isEqual(grey.valueField()->backgroundColor()));
    EXPECT_EQ(grey.valueField()->stringValue()->utf8(), "");
    EXPECT_TRUE(grey.valueField()->isEnabled());
}

TEST_F(ElementCarriers, AButtonGrowsToItsTitleAndNeverShrinks)
{
    ValueCarrierSurface surface;
    Ref<UIButtonElement> button = surface.add<UIButtonElement>(makeRect(10, 10, 60, 30));
    expectRect(button->anchorRect(), makeRect(10, 10, 60, 30), "no title: the anchor stays");
    // Setting the title doesn't resize anything by itself; the layout that follows does, and it
    // writes the new width into the element's anchor.
    button->setTitle("Delete the selected record"_s.get());
    surface.content().updateForDesign();
    // A copy, so it still holds the grown size after the next layout.
    const Rect grown = button->anchorRect();
    EXPECT_GT(grown.size.width, 60);
    EXPECT_EQ(grown.size.height, 30);
    expectRect(surface.frameOnForm(button.get()), grown, "carrier at the grown anchor");
    // The layout treats the anchor as a minimum. Were it to shrink, a width chosen by hand in the
    // designer would be lost with a short title.
    button->setTitle("X"_s.get());
    surface.content().updateForDesign();
    expectRect(button->anchorRect(), grown, "a shorter title leaves the anchor");
}

TEST_F(ElementCarriers, ActionsRunAndEmptyTheirArgumentFieldsOnlyWhenTheySucceed)
{
    ValueCarrierSurface surface;
    Ref<UIButtonElement> button = surface.add<UIButtonElement>(makeRect(10, 10, 80, 24));
    Ref<UIBrowserElement> recorderElement = surface.add<UIBrowserElement>(makeRect(10, 150, 40, 20));
    UIValueElement& name = surface.addLabelled(makeRect(100, 50, 120, 22), "Name:");
    UIValueElement& other = surface.addLabelled(makeRect(100, 90, 120, 22), "Other:");
    auto& buttonCarrier = *as<ButtonElementCarrier>(&surface.carrierOf(button.get()));
    TextField& nameField = *surface.carrier(name).valueField();
    TextField& otherField = *surface.carrier(other).valueField();
    Ref<ActionRecorder> recorder = RecorderTargetCarrier::recorder();
    // The recorder is shared by the process, and the exact lists compared below need it empty.
    recorder->calls.clear();
    auto runWith = [&](const char* outlet, UIElement& target) {
        // Drops the connections of the previous run, so each run has exactly one action and one
        // first argument. Taking the front one until none is left avoids iterating over a list
        // that is being changed.
        while (!button->connections().empty())
            button->removeConnection(button->connections().front().get());
        connectAction(*button, "action", target, outlet);
        // Feeds the name field's text in as the first argument, which also makes that field the
        // one emptied after a successful action.
        connectAction(*button, "argument1", name, "string");
        buttonCarrier.performActions(nullptr);
    };

    // "setObject" names no argument: setObjectValue: receives nil, and the field is emptied.
    otherField.setStringValue(*"old"_s);
    runWith("setObject", other);
    EXPECT_EQ(otherField.stringValue()->utf8(), "");

    // Two arguments, one connected: the second is nil; the argument field is emptied after.
    nameField.setStringValue(*"Anna"_s);
    runWith("store:with:", *recorderElement);
    EXPECT_EQ(recorder->calls, std::vector<std::string> {"store Anna nil"});
    EXPECT_EQ(nameField.stringValue()->utf8(), "");

    // A raising action shows its reason once and keeps what the user typed.
    nameField.setStringValue(*"Bert"_s);
    {
        // The driver has to be in place before the action runs, so that it can answer the alert
        // with "OK". Its block ends with the checks, ahead of the next run.
        AlertDriver alerts({"OK"});
        runWith("fail:", *recorderElement);
        // Asserted because the next line reads the first alert.
        ASSERT_EQ(alerts.alerts.size(), 1u);
        // Looks through the alert's texts for the reason, wherever it stands among them.
        EXPECT_NE(std::find(alerts.alerts[0].begin(), alerts.alerts[0].end(), "No stock left"), alerts.alerts[0].end());
    }
    EXPECT_EQ(nameField.stringValue()->utf8(), "Bert");

    // A name the receiver registers no operation for runs nothing.
    runWith("noSuchOperation:", *recorderElement);
    // Still the single "store Anna nil" entry: fail: noted nothing and the unknown name reached
    // nothing.
    EXPECT_EQ(recorder->calls.size(), 1u);
    // An action that didn't run counts like one that failed: the typed text stays.
    EXPECT_EQ(nameField.stringValue()->utf8(), "Bert");
}

TEST_F(ElementCarriers, ComboCarrierListsItsItemsBesideItsLabel)
{
    ValueCarrierSurface surface;
    // Built by hand instead of through add, so that label and items are there at the first layout.
    auto combo = make<UIComboElement>();
    combo->setAnchorRect(makeRect(100, 50, 120, 22));
    combo->setLabel("City:"_s.get());
    combo->items().addObject("Berlin"_s.get());
    combo->items().addObject("Hamburg"_s.get());
    surface.form->addControl(combo.get());
    surface.content().updateForDesign();
    auto& carrier = *as<ComboElementCarrier>(&surface.carrierOf(combo.get()));
    const Size label = elementLabelSize("City:"_s.get());

    // The Combo shape again: the 120 × 22 anchor becomes a 123 × 26 control, and the carrier
    // starts at 50 - 2 = 48.
    expectRect(surface.frameOnForm(combo.get()), makeRect(100 - label.width, 48, label.width + 123, 26), "carrier");
    expectRect(carrier.comboBox()->frame(), makeRect(label.width, 0, 123, 26), "combo box");
    expectRect(carrier.labelField()->frame(), makeRect(0, 5, label.width, label.height), "label");
    ASSERT_EQ(carrier.comboBox()->objectValues().size(), 2u);

    Ref<UIConnection> titles = connection(UIValueConnection::staticClass(), "value", "titles");
    // Kept in a Ref of its own, since the cast below yields a plain pointer that doesn't keep the
    // array alive.
    Ref<Object> listedValue = carrier.valueForConnection(titles.get());
    auto listed = as<Array>(listedValue.get());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->count(), 2u);
    // Sets the value directly and sends no action, so this part checks reading the choice, apart
    // from announcing it.
    carrier.comboBox()->setObjectValue("Hamburg"_s.get());
    Ref<Object> chosen = carrier.valueForConnection(connection(UIValueConnection::staticClass(), "value", "selectedTitle").get());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->description()->utf8(), "Hamburg");

    // Without an action connection a chosen item only announces the carrier's new state.
    PostedNotifications changes(ControlCarrierDidChangeStateNotification);
    // Powering up gives the combo box its action and target; sending that action by hand then
    // stands for a user picking an item.
    carrier.powerup();
    ASSERT_TRUE(carrier.comboBox()->action());
    Application::sharedApplication().sendAction(*carrier.comboBox()->action(), carrier.comboBox()->target(), carrier.comboBox());
    EXPECT_EQ(changes.count(), 1u);
    carrier.powerdown();
    // With the target gone, a powered-down combo box no longer points at its carrier.
    EXPECT_FALSE(carrier.comboBox()->target());
}
