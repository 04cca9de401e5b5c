#include "Quarivo/FormViews/FormControls.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a combo box's delegate or a pop-up's target is: one that clears the choice on a modifier
// click, or one that does not know that message.
class ChoiceClearer : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(ChoiceClearer)
public:
    void mouseDownWithCommandAndControl() { ++cleared; }
    int cleared = 0;
};

class PlainDelegate : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(PlainDelegate)
};

// The target of a button: notes whether the field was still being edited when the action came,
// and what its cell held.
class EditingWitness : public Object {
    OBJECT_CLASS(EditingWitness)
public:
    void pressed(Object*)
    {
        ++actions;
        stillEditing = field->isEditing();
        takenText = field->cell()->stringValue()->utf8();
    }
    TextField* field = nullptr;
    int actions = 0;
    bool stillEditing = true;
    std::string takenText;
};

// A table-like view that answers the combo cell's modifier click.
class CellClickView : public View {
    OBJECT_CLASS(CellClickView)
public:
    using View::View;
    void mouseDownWithCommandAndControlAtPoint(Value* point) { points.push_back(point->pointValue()); }
    std::vector<Point> points;
};

} // namespace

DEFINE_CLASS(ChoiceClearer, Object, c.adopts<ControlTextEditingDelegate>();
    c.method("mouseDownWithCommandAndControl", &ChoiceClearer::mouseDownWithCommandAndControl););
DEFINE_CLASS(PlainDelegate, Object, c.adopts<ControlTextEditingDelegate>(););
DEFINE_CLASS(EditingWitness, Object, c.method("pressed:", &EditingWitness::pressed););
DEFINE_CLASS(CellClickView, View,
    c.method("mouseDownWithCommandAndControlAtPoint:", &CellClickView::mouseDownWithCommandAndControlAtPoint););

namespace {

constexpr double contentHeight = 240;

// A design-mode window (content 320 by 240) whose content is one component carrier.
class FormControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuarivo();
        window = makeShownDesignModeWindow(makeRect(100, 100, 320, contentHeight));
        carrier = make<ComponentCarrierTestView>(makeRect(0, 0, 300, contentHeight));
        window->contentView()->addSubview(*carrier);
    }

    void TearDown() override
    {
        window->close();
        deliverPostedInput();
    }

    // Clicks (clicks times) at the point of the control (points from its bottom left), after a
    // press outside the carrier so that earlier presses do not count as clicks of these.
    void click(const View& control, Point at, int clicks = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        postMousePress(*window, 315, 5);
        postMouseRelease(*window, 315, 5);
        const QPointF point = inContent(control, at);
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
            postMouseRelease(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // Presses at one point of the control and lets go at the other, moving there with the button held.
    void drag(const View& control, Point from, Point to)
    {
        const QPointF start = inContent(control, from);
        const QPointF end = inContent(control, to);
        postMousePress(*window, start.x(), start.y());
        postMouseMove(*window, (start.x() + end.x()) / 2, end.y(), Qt::LeftButton);
        postMouseMove(*window, end.x(), end.y(), Qt::LeftButton);
        postMouseRelease(*window, end.x(), end.y());
        deliverPostedInput();
    }

    // A point of the control (points from its bottom left) in the content, as the input is posted.
    static QPointF inContent(const View& control, Point at)
    {
        const Rect frame = control.frame();
        return QPointF(frame.origin.x + at.x, contentHeight - frame.origin.y - at.y);
    }

    QWidget* top() const { return topLevelWidgetOfWindow(*window); }

    Ref<DesignModeTestWindow> window;
    Ref<ComponentCarrierTestView> carrier;
};

Ref<FormMatrix> radioMatrix()
{
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    auto matrix = make<FormMatrix>(makeRect(20, 40, 120, 60), RadioModeMatrix, prototype.get(), 3, 1);
    matrix->setCellSize(Size {120, 20});
    for (long row = 0; row < 3; ++row)
        matrix->cellAtRowColumn(row, 0)->setTitle(*String::format("Option %ld", row + 1));
    matrix->selectCellAtRowColumn(0, 0);
    return matrix;
}

Ref<FormButton> switchButton()
{
    auto button = make<FormButton>(makeRect(20, 150, 120, 24));
    button->setButtonType(SwitchButton);
    button->setTitle(*String::withUTF8("Aktiv"));
    return button;
}

Ref<FormSlider> slider()
{
    auto control = make<FormSlider>(makeRect(20, 150, 200, 24));
    control->setMinValue(0);
    control->setMaxValue(100);
    control->setDoubleValue(0);
    return control;
}

Ref<FormTextField> textField()
{
    auto field = make<FormTextField>(makeRect(20, 150, 200, 24));
    field->setStringValue(*String::withUTF8("Meier"));
    return field;
}

Ref<FormCombo> combo()
{
    auto box = make<FormCombo>(makeRect(20, 150, 200, 26));
    box->addItemsWithObjectValues({String::withUTF8("rot"), String::withUTF8("grün")});
    box->setStringValue(*String::withUTF8("rot"));
    return box;
}

Ref<FormPopUp> popUp()
{
    auto button = make<FormPopUp>(makeRect(20, 150, 200, 26), false);
    button->addItemsWithTitles({String::withUTF8("Herr"), String::withUTF8("Frau")});
    button->selectItemAtIndex(0);
    return button;
}

std::string textOf(View& view) { return as<Control>(&view)->stringValue()->utf8(); }

} // namespace

// While the form is designed no control of the family takes the focus and no click changes a
// value: the click selects the element (its carrier, or for a text field the view holding it,
// here the same carrier, gets it). In a running form the same clicks reach the controls.
TEST_F(FormControlTest, InDesignModeClicksSelectTheElementAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<Ref<View>()> make;
        Point at;
        std::function<std::string(View&)> value;
        bool clickActsInDataMode;
        std::optional<Point> dragTo = std::nullopt;
    };
    const std::vector<Case> cases {
        {"switch button", [] { return Ref<View>(switchButton()); }, {8, 12},
            [](View& view) { return std::to_string(as<Button>(&view)->state()); }, true},
        {"slider", [] { return Ref<View>(slider()); }, {6, 12},
            [](View& view) { return std::to_string(as<Slider>(&view)->doubleValue()); }, true, Point {190, 12}},
        {"radio matrix", [] { return Ref<View>(radioMatrix()); }, {8, 10},
            [](View& view) { return std::to_string(as<Matrix>(&view)->selectedRow()); }, true},
        {"text field", [] { return Ref<View>(textField()); }, {100, 12}, textOf, false},
        {"combo box", [] { return Ref<View>(combo()); }, {100, 13}, textOf, false},
        {"pop-up button", [] { return Ref<View>(popUp()); }, {100, 13},
            [](View& view) { return std::to_string(as<PopUpButton>(&view)->indexOfSelectedItem()); }, false},
        {"text view", [] { return Ref<View>(make<FormTextView>(makeRect(20, 40, 200, 100))); }, {50, 50},
            [](View& view) { return as<TextView>(&view)->string()->utf8(); }, false},
        {"browser", [] { return Ref<View>(make<FormBrowser>(makeRect(20, 40, 200, 100))); }, {50, 50},
            [](View&) { return std::string(); }, false},
        {"outline view", [] { return Ref<View>(make<FormOutlineView>(makeRect(20, 40, 200, 100))); }, {50, 50},
            [](View&) { return std::string(); }, false},
        {"plain form view", [] { return Ref<View>(make<FormView>(makeRect(20, 40, 200, 100))); }, {50, 50},
            [](View&) { return std::string(); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Ref<View> control = test.make();
        carrier->addSubview(*control);
        window->designing = true;
        carrier->clicks = 0;
        const std::string before = test.value(*control);
        auto act = [&] { test.dragTo ? drag(*control, test.at, *test.dragTo) : click(*control, test.at); };

        act();

        EXPECT_EQ(carrier->clicks, 1);
        EXPECT_EQ(test.value(*control), before);
        EXPECT_NE(window->firstResponder(), control.get());
        EXPECT_FALSE(window->makeFirstResponder(control.get()));
        if (test.clickActsInDataMode) {
            window->designing = false;
            act();
            EXPECT_NE(test.value(*control), before) << "in a running form the click reaches the control";
            EXPECT_EQ(carrier->clicks, 1);
        }
        control->removeFromSuperview();
    }
}

// In design mode a click on a tab still switches the page; a click on the page selects the element.
TEST_F(FormControlTest, ATabClickSwitchesPagesAndABodyClickGoesToTheCarrier)
{
    auto tabView = make<FormTabView>(makeRect(10, 10, 280, 200));
    for (const char* label : {"Adresse", "Konto"}) {
        auto item = make<TabViewItem>(String::withUTF8(label).get());
        item->setLabel(*String::withUTF8(label));
        item->setView(make<View>().get());
        tabView->addTabViewItem(*item);
    }
    carrier->addSubview(*tabView);
    window->designing = true;
    deliverPostedInput();

    click(*tabView, Point {140, 80});
    EXPECT_EQ(carrier->clicks, 1);
    EXPECT_EQ(tabView->indexOfTabViewItem(tabView->selectedTabViewItem()), 0);

    auto* bar = top()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const QPointF tab = bar->mapTo(top(), bar->tabRect(1).center()) - topLevelPosition(*window, 0, 0);
    postMousePress(*window, tab.x(), tab.y());
    postMouseRelease(*window, tab.x(), tab.y());
    deliverPostedInput();
    EXPECT_EQ(tabView->indexOfTabViewItem(tabView->selectedTabViewItem()), 1);
    EXPECT_EQ(carrier->clicks, 1);
}

// An info field's double click in design mode reaches its line editor, for editing the text in
// place; its single click selects the element.
TEST_F(FormControlTest, AnInfoFieldsDoubleClickGoesToTheField)
{
    auto info = make<InfoTextField>(makeRect(20, 150, 200, 24));
    info->setStringValue(*String::withUTF8("Hinweis"));
    carrier->addSubview(*info);
    window->designing = true;
    deliverPostedInput();
    auto* edit = top()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);

    click(*info, Point {20, 12});
    EXPECT_EQ(carrier->clicks, 1);
    EXPECT_EQ(edit->selectedText().toStdString(), "Hinweis") << "the field took the focus, and the click did not reach its editor";

    click(*info, Point {20, 12}, 2);
    EXPECT_EQ(carrier->clicks, 2) << "only the first press of the double click selects the element";
    EXPECT_FALSE(edit->hasSelectedText()) << "the editor got the press and placed its cursor";
    EXPECT_LT(edit->cursorPosition(), 7);
}

// An Option click on a combo box or pop-up button clears the choice through its delegate or target
// when that answers, and otherwise does nothing at all: no list opens, nothing is chosen.
TEST_F(FormControlTest, OptionClicksClearTheChoiceOnlyThroughThoseWhoAnswer)
{
    auto clearer = make<ChoiceClearer>();
    auto plain = make<PlainDelegate>();
    auto box = combo();
    carrier->addSubview(*box);
    auto* comboWidget = top()->findChild<QComboBox*>();
    ASSERT_NE(comboWidget, nullptr);

    box->setDelegate(plain.get());
    click(*box, Point {190, 13}, 1, Qt::AltModifier);
    EXPECT_FALSE(comboWidget->view()->isVisible());
    EXPECT_EQ(textOf(*box), "rot");
    EXPECT_EQ(carrier->clicks, 0);

    box->setDelegate(clearer.get());
    click(*box, Point {190, 13}, 1, Qt::AltModifier);
    EXPECT_EQ(clearer->cleared, 1);
    EXPECT_FALSE(comboWidget->view()->isVisible());

    auto button = popUp();
    button->setTarget(clearer.get());
    carrier->addSubview(*button);
    button->setFrameOrigin(makePoint(20, 100));
    click(*button, Point {100, 13}, 1, Qt::AltModifier);
    EXPECT_EQ(clearer->cleared, 2);
    EXPECT_EQ(button->indexOfSelectedItem(), 0u);
}

// A combo box takes no typed text: typing is refused with a beep and the text stays.
TEST_F(FormControlTest, AComboBoxTakesNoTypedText)
{
    auto box = combo();
    carrier->addSubview(*box);
    ASSERT_TRUE(window->makeFirstResponder(box.get()));
    deliverPostedInput();
    const unsigned long beeps = Application::beepCount();
    postText(*window, "blau");
    deliverPostedInput();
    EXPECT_EQ(textOf(*box), "rot");
    EXPECT_FALSE(box->isEditing());
    EXPECT_GT(Application::beepCount(), beeps);
}

// A combo box disabled by setDisabled: stays disabled whatever setEnabled: asks later.
TEST_F(FormControlTest, AComboDisabledBySetDisabledStaysDisabled)
{
    struct Case {
        bool disabled;
        bool enable;
        bool enabled;
    };
    const std::vector<Case> cases {{true, true, false}, {true, false, false}, {false, true, true}, {false, false, false}};
    for (const Case& test : cases) {
        auto box = combo();
        box->setDisabled(test.disabled);
        box->setEnabled(test.enable);
        EXPECT_EQ(box->isEnabled(), test.enabled) << test.disabled << test.enable;
    }
    auto box = combo();
    box->setDisabled(true);
    box->setDisabled(false);
    box->setEnabled(true);
    EXPECT_TRUE(box->isEnabled()) << "setDisabled: NO lets setEnabled: work again";
}

// Clicking a form button while a field is being edited takes the edited text before the action
// runs; a plain button of the window layer leaves the edit open.
TEST_F(FormControlTest, AButtonClickCommitsTheFieldsEditingBeforeItsAction)
{
    struct Case {
        const char* name;
        Ref<Button> button;
        bool editEnds;
    };
    const std::vector<Case> cases {
        {"form button", make<FormButton>(makeRect(20, 40, 120, 30)), true},
        {"plain button", make<Button>(makeRect(20, 40, 120, 30)), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto field = textField();
        carrier->addSubview(*field);
        carrier->addSubview(*test.button);
        auto witness = make<EditingWitness>();
        witness->field = field.get();
        test.button->setTitle(*String::withUTF8("Sichern"));
        test.button->setTarget(witness.get());
        test.button->setAction(Selector("pressed:"));
        ASSERT_TRUE(window->makeFirstResponder(field.get()));
        postText(*window, "X");
        deliverPostedInput();
        ASSERT_TRUE(field->isEditing());

        click(*test.button, Point {60, 15});

        ASSERT_EQ(witness->actions, 1);
        EXPECT_EQ(!witness->stillEditing, test.editEnds);
        if (test.editEnds) {
            EXPECT_EQ(witness->takenText, "X") << "the typed text replaced the field's, selected as it took the focus";
        }
        field->removeFromSuperview();
        test.button->removeFromSuperview();
    }
}

// A combo cell tells the view that shows it of an Option click, with the cell's origin, before the
// view handles the click; other clicks, and views that do not answer, hear nothing.
TEST(FormComboCell, AnOptionClickIsAnnouncedToTheViewWithTheCellsOrigin)
{
    auto view = make<CellClickView>(makeRect(0, 0, 200, 100));
    auto cell = make<FormComboCell>();
    const Rect frame = makeRect(40, 17, 80, 17);
    auto event = [](uint64_t flags) { return Event::mouseEvent(EventType::LeftMouseDown, Point {50, 20}, flags, 0, nullptr, 1); };
    cell->trackMouse(event(0).get(), frame, view.get());
    cell->trackMouse(event(ShiftKeyMask).get(), frame, view.get());
    cell->trackMouse(event(AlternateKeyMask).get(), frame, make<View>().get());
    EXPECT_TRUE(view->points.empty());
    cell->trackMouse(event(AlternateKeyMask).get(), frame, view.get());
    ASSERT_EQ(view->points.size(), 1u);
    EXPECT_EQ(view->points[0].x, 40);
    EXPECT_EQ(view->points[0].y, 17);
    Ref<Object> copied = cell->copy();
    EXPECT_NE(as<FormComboCell>(copied.get()), nullptr) << "copies of the cell (one per row) stay form combo cells";
}

// A plain form view is a white area; a text view is drawn white while the form is designed.
TEST_F(FormControlTest, FormViewsDrawWhiteAreas)
{
    auto plain = make<FormView>(makeRect(20, 20, 60, 40));
    auto text = make<FormTextView>(makeRect(120, 20, 60, 40));
    carrier->addSubview(*plain);
    carrier->addSubview(*text);
    window->designing = true;
    for (View* view : {static_cast<View*>(plain.get()), static_cast<View*>(text.get())}) {
        Ref<BitmapImageRep> bitmap = view->bitmapImageRepForCachingDisplayInRect(view->bounds());
        view->cacheDisplayInRect(view->bounds(), *bitmap);
        Ref<Color> middle = bitmap->colorAtX(30, 20);
        const std::vector<double> components {middle->redComponent(), middle->greenComponent(), middle->blueComponent(), middle->alphaComponent()};
        EXPECT_EQ(components, std::vector<double>(4, 1.0)) << view->className();
    }
}
