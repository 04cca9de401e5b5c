/*
 * Drives buttons, radio matrices, pop-up buttons and combo boxes by input and by calls, and
 * compares what a control reports with what its Qt widget shows. Tests of input put the control in
 * a shown window, post mouse or key events, deliver them, and then read the state, the selection
 * and the senders an action recorder has kept. For pop-ups and combo boxes they also reach through
 * to the QComboBox behind the view, to open its list, emit its signal or read its line editor.
 * Label colour and text alignment are judged from pixels of a picture of the content view.
 */
#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Content 300 × 200: a view with frame (x, y, ...) has its top left pixel at (x, 200 - y - height).
void click(Window& window, double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Press and release are both queued before anything is delivered, so the release is already
    // waiting when the press is handled.
    postMousePress(window, x, y, Qt::LeftButton, modifiers);
    postMouseRelease(window, x, y, Qt::LeftButton, modifiers);
    deliverPostedInput();
}

// A pop-up that answers Control-clicks itself, as a list's context menu does.
class ContextPopUpButton : public PopUpButton {
    OBJECT_CLASS(ContextPopUpButton)
public:
    using PopUpButton::PopUpButton;
    // The modifier flags of each press seen, in order; its size is also the number of presses that
    // reached the view.
    std::vector<uint64_t> mouseDownFlags;
    void mouseDown(Event* event) override
    {
        // Noted before the base class acts on the press. The mask drops the device-dependent bits,
        // so that a test can compare the value with a plain key mask.
        mouseDownFlags.push_back(event->modifierFlags() & DeviceIndependentModifierFlagsMask);
        PopUpButton::mouseDown(event);
    }
};

// 100,000 names, "Name00000" ... with "Müller" at 50,000; counts what the combo box asks.
class NameSource : public Object, public ComboBoxDataSource {
    OBJECT_CLASS(NameSource)
public:
    static constexpr long Count = 100000;
    // Counts calls, not distinct rows: a row asked for twice counts twice.
    long valuesAsked = 0;

    long numberOfItemsInComboBox(ComboBox*) override { return Count; }
    Object* comboBoxObjectValueForItemAtIndex(ComboBox*, long index) override
    {
        ++valuesAsked;
        // The method returns a bare pointer, so the vector keeps a reference to each string it
        // hands out. Growth of the vector moves the references, not the strings, and earlier
        // pointers stay valid. Index 7 gives "Name00007".
        names.push_back(index == 50000 ? "Müller"_s : String::withFormat("Name%05ld", {FormatArgument(index)}));
        return names.back().get();
    }
    Ref<String> comboBoxCompletedString(ComboBox*, String* typed) override
    {
        // Hands back a reference of its own, so unlike the item values the string need not be kept
        // in names. Null means that there is no completion.
        return "Müller"_s->hasPrefix(*typed) ? "Müller"_s : nullptr;
    }

private:
    // Grows by one entry with each value asked, also when an index is asked again, and is emptied
    // only with the source.
    std::vector<Ref<String>> names;
};

} // namespace

DEFINE_CLASS(ContextPopUpButton, PopUpButton);
DEFINE_CLASS(NameSource, Object, c.adopts<ComboBoxDataSource>(););

TEST(Buttons, ASwitchTogglesOnEachClickAndActsEachTime)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto target = make<ActionRecorder>();
    auto box = make<Button>(makeRect(10, 150, 120, 24));
    box->setButtonType(SwitchButton);
    box->setTitle(*"Aktiv"_s);
    box->setTarget(target.get());
    box->setAction(Selector("takeAction:"));
    window->contentView()->addSubview(*box);

    std::vector<int> states;
    for (int clicks = 0; clicks < 2; ++clicks) {
        // The box has its top at 200 - 150 - 24 = 26 and is 24 high, so 38 is its middle.
        click(*window, 20, 38);
        states.push_back(box->state());
    }
    EXPECT_EQ(states, (std::vector<int> {1, 0}));
    EXPECT_EQ(target->senders.size(), 2u);

    // The two clicks left the switch off. With the mixed state allowed, the cycle from there is on
    // (1), mixed (-1), off (0).
    box->setAllowsMixedState(true);
    for (int clicks = 0; clicks < 3; ++clicks) {
        box->performClick(nullptr);
        states.push_back(box->state());
    }
    // The vector still begins with the two states from the clicks; the last three come from
    // performClick.
    EXPECT_EQ(states, (std::vector<int> {1, 0, 1, -1, 0}));
    // Two clicks with the mouse and three by performClick: a click made by code sends the action
    // too.
    EXPECT_EQ(target->senders.size(), 5u);
    window->close();
}

TEST(Buttons, ReturnPressesTheDefaultButtonAndADisabledButtonDoesNotAct)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto target = make<ActionRecorder>();
    auto ok = make<Button>(makeRect(200, 10, 80, 28));
    ok->setTitle(*"OK"_s);
    // The carriage return as key equivalent is what lets Return press the button, without the test
    // making it first responder.
    ok->setKeyEquivalent(*"\r"_s);
    ok->setTarget(target.get());
    ok->setAction(Selector("takeAction:"));
    window->contentView()->addSubview(*ok);

    postKey(*window, Qt::Key_Return, Qt::NoModifier, "\r");
    deliverPostedInput();
    EXPECT_EQ(target->senders.size(), 1u);
    // From here both ways of pressing are tried on the disabled button, the key and the mouse, and
    // the count has to stay at one.
    ok->setEnabled(false);
    postKey(*window, Qt::Key_Return, Qt::NoModifier, "\r");
    // The middle of the button: x is 200 + 80 / 2 = 240, and y is 200 - 10 - 28 = 162 for the top
    // plus 14.
    click(*window, 240, 176);
    EXPECT_EQ(target->senders.size(), 1u);
    window->close();
}

TEST(Matrices, ARadioMatrixKeepsOneCellOnAndAnswersItsTag)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto target = make<ActionRecorder>();
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    // Three rows of 20 with a spacing of 1 between them fill the height: 3 * 20 + 2 * 1 = 62. The
    // top pixel is 200 - 100 - 62 = 38, the base of the click positions below.
    auto matrix = make<Matrix>(makeRect(10, 100, 120, 62), RadioModeMatrix, prototype.get(), 3, 1);
    matrix->setCellSize(Size {120, 20});
    for (long row = 0; row < 3; ++row) {
        // Tags are 10, 20 and 30 from the top, so none equals the 0 that a fresh copy of the
        // prototype has.
        matrix->cellAtRowColumn(row, 0)->setTag(static_cast<int>(10 * (row + 1)));
        matrix->cellAtRowColumn(row, 0)->setTitle(*String::withFormat("Option %ld", {FormatArgument(row + 1)}));
    }
    matrix->setTarget(target.get());
    matrix->setAction(Selector("takeAction:"));
    window->contentView()->addSubview(*matrix);
    // Turns a cell on before the first click, so that the click must also turn this one off again.
    EXPECT_TRUE(matrix->selectCellWithTag(10));

    // Collects the tags of all cells that are on, rather than asking for the selection, so a
    // second cell left on by mistake would show up.
    auto onTags = [&] {
        std::vector<int> tags;
        for (const Ref<Cell>& cell : matrix->cells()) {
            if (cell->state() == OnState)
                tags.push_back(cell->tag());
        }
        return tags;
    };
    // Rows from the top: row 2 lies at pixels 38 + 42 .. 38 + 62.
    click(*window, 30, 38 + 50);
    EXPECT_EQ(matrix->selectedTag(), 30);
    EXPECT_EQ(onTags(), (std::vector<int> {30}));
    click(*window, 30, 38 + 50);
    EXPECT_EQ(onTags(), (std::vector<int> {30})) << "clicking the cell that is on keeps it on";
    // Row 0 covers 0 to 20 and row 1 begins at 21, so 20.5 falls between them.
    click(*window, 30, 38 + 20.5);
    EXPECT_EQ(onTags(), (std::vector<int> {30})) << "the spacing between cells is no cell";
    // Row 1 covers 21 to 41 below the matrix's top, so 30 lies well inside it.
    click(*window, 30, 38 + 30);
    EXPECT_EQ(matrix->selectedTag(), 20);
    EXPECT_EQ(onTags(), (std::vector<int> {20}));
    matrix->deselectAllCells();
    EXPECT_EQ(onTags(), (std::vector<int> {20})) << "no empty selection unless allowed";
    // The three clicks on cells each sent the action, also the one on the cell that was already
    // on. The click in the spacing, the selection by tag and deselectAllCells sent none.
    EXPECT_EQ(target->senders, (std::vector<Object*> {matrix.get(), matrix.get(), matrix.get()}));

    // Going from three rows to four keeps the cells already there with their tags and makes only
    // the last one new.
    matrix->renewRowsColumns(4, 1);
    EXPECT_EQ(matrix->cellAtRowColumn(3, 0)->tag(), 0) << "new cells copy the prototype";
    EXPECT_EQ(matrix->cellAtRowColumn(1, 0)->tag(), 20);
    window->close();
}

TEST(PopUpButtons, ChoosingAnItemSelectsItAndAControlClickOpensNoMenu)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto target = make<ActionRecorder>();
    auto popUp = make<ContextPopUpButton>(makeRect(10, 150, 150, 26), false);
    popUp->addItemsWithTitles({"Herr"_s, "Frau"_s, "Firma"_s});
    popUp->setTarget(target.get());
    popUp->setAction(Selector("takeAction:"));
    window->contentView()->addSubview(*popUp);
    // The cast gives null if the view is backed by any other widget; the assertion then ends the
    // test before the pointer is used.
    auto* combo = dynamic_cast<QComboBox*>(nativeWidgetOfView(*popUp));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(popUp->titleOfSelectedItem()->utf8(), "Herr");
    EXPECT_EQ(combo->currentText().toStdString(), "Herr");

    // Qt on macOS reports the Control key as its Meta modifier; the view must receive it as
    // ControlKeyMask. Only the press is delivered at first, so the check that no menu opened is
    // made while the button is still down.
    postMousePress(*window, 20, 36, Qt::LeftButton, Qt::MetaModifier);
    deliverPostedInput();
    EXPECT_EQ(popUp->mouseDownFlags, (std::vector<uint64_t> {ControlKeyMask}));
    EXPECT_FALSE(combo->view()->isVisible());
    postMouseRelease(*window, 20, 36, Qt::LeftButton, Qt::MetaModifier);
    deliverPostedInput();
    click(*window, 20, 36);
    EXPECT_TRUE(runUntil([&] { return combo->view()->isVisible(); }, 2)) << "a plain click opens the menu";
    combo->hidePopup();

    // Emits the signal Qt sends when the user picks a row, here the third, without going through
    // the open list.
    emit combo->activated(2);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2u);
    EXPECT_EQ(combo->currentText().toStdString(), "Firma");
    // One sender in all: opening the menu and hiding it again without a choice sent nothing.
    EXPECT_EQ(target->senders.size(), 1u);

    // The items are now Familie, Herr, Frau, Firma. Firma moves from index 2 to 3 and stays
    // selected, so the 2 expected further down is Frau.
    popUp->insertItemWithTitle(*"Familie"_s, 0);
    EXPECT_EQ(popUp->titleOfSelectedItem()->utf8(), "Firma") << "the selection follows its item";
    EXPECT_TRUE(popUp->selectItemWithTitle(*"Frau"_s));
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2u);
    // A title must match as a whole: "Herrn" does not find "Herr". A failed search also clears the
    // selection instead of keeping the old one.
    EXPECT_FALSE(popUp->selectItemWithTitle(*"Herrn"_s));
    EXPECT_EQ(popUp->indexOfSelectedItem(), NotFound);
    window->close();
}

TEST(PopUpButtons, TheOpenedListShowsTheButtonsFontAlsoAfterTheFontChanged)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto popUp = make<PopUpButton>(makeRect(10, 150, 150, 26), false);
    popUp->addItemsWithTitles({"Herr"_s, "Frau"_s, "Firma"_s});
    window->contentView()->addSubview(*popUp);
    auto* combo = dynamic_cast<QComboBox*>(nativeWidgetOfView(*popUp));
    ASSERT_NE(combo, nullptr);
    // If both fonts were the same, a list that wrongly kept the application's font would pass the
    // comparison below.
    ASSERT_NE(combo->font().toString(), QApplication::font().toString()) << "the button's font must be another than Qt's";

    // The first round sets the font the button already has, the second a different one, so the
    // list is opened once before and once after a real change.
    for (Ref<Font> font : {Ref<Font>(popUp->font()), Font::fontWithName(*"Helvetica-Bold"_s, 19)}) {
        popUp->setFont(font.get());
        // A point counts as one pixel here, rounded to the nearest whole: a size of 19 gives 19
        // pixels.
        EXPECT_EQ(combo->font().pixelSize(), std::lround(font->pointSize()));
        combo->showPopup();
        EXPECT_TRUE(runUntil([&] { return combo->view()->isVisible(); }, 2));
        EXPECT_EQ(combo->view()->font().toString().toStdString(), combo->font().toString().toStdString()) << font->fontName()->utf8();
        combo->hidePopup();
    }
    window->close();
}

TEST(ComboBoxes, ADataSourceIsAskedOnlyForTheItemsShownAndCompletesTheTypedText)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto source = make<NameSource>();
    auto comboBox = make<ComboBox>(makeRect(10, 150, 200, 26));
    comboBox->setUsesDataSource(true);
    comboBox->setDataSource(source.get());
    comboBox->setCompletes(true);
    // Eight visible rows against 100,000 items: the limit of 200 calls leaves room for rows asked
    // for repeatedly, but not for reading the whole list.
    comboBox->setNumberOfVisibleItems(8);
    window->contentView()->addSubview(*comboBox);
    auto* combo = dynamic_cast<QComboBox*>(nativeWidgetOfView(*comboBox));
    ASSERT_NE(combo, nullptr);

    combo->showPopup();
    runUntil([&] { return combo->view()->isVisible(); }, 2);
    deliverPostedInput();
    // The widget knows the full number of rows although only a few values were fetched, because
    // the number comes from a separate question to the source.
    EXPECT_EQ(combo->count(), NameSource::Count);
    EXPECT_GT(source->valuesAsked, 0);
    EXPECT_LT(source->valuesAsked, 200) << "only the rows shown are read";
    combo->hidePopup();

    window->makeFirstResponder(comboBox.get());
    postText(*window, "M");
    // Decoded from UTF-8, so the letter is typed as one character and not as its two bytes.
    postText(*window, QString::fromUtf8("ü"));
    deliverPostedInput();
    QLineEdit* edit = combo->lineEdit();
    EXPECT_EQ(edit->text().toStdString(), "Müller");
    // The two typed characters stay outside the selection and the added "ller" is selected, so
    // typing on replaces the proposal.
    EXPECT_EQ(edit->selectionStart(), 2);
    EXPECT_EQ(edit->selectedText().toStdString(), "ller");
    // Giving up first responder ends the edit, and the completed text, not just the typed part,
    // becomes the box's value.
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_EQ(comboBox->stringValue()->utf8(), "Müller");
    window->close();
}

TEST(ComboBoxes, OwnItemsCompleteIgnoringCaseAndAChosenItemBecomesTheValue)
{
    auto comboBox = make<ComboBox>(makeRect(0, 0, 200, 26));
    comboBox->addItemsWithObjectValues({"Meier"_s, "Müller"_s, "Münster"_s});
    struct Case {
        const char* typed;
        const char* expected;
    };
    // "mü" finds "Müller" with the item's own capital, and "Mün" passes over "Müller" to
    // "Münster". The empty text completes to nothing, although every item begins with it.
    for (Case c : {Case {"mü", "Müller"}, Case {"Mün", "Münster"}, Case {"X", nullptr}, Case {"", nullptr}}) {
        Ref<String> completion = comboBox->completedString(*String::withUTF8(c.typed));
        EXPECT_EQ(completion ? completion->utf8() : std::string("nil"), c.expected ? c.expected : "nil") << c.typed;
    }
    comboBox->selectItemAtIndex(2);
    EXPECT_EQ(comboBox->stringValue()->utf8(), "Münster");
    EXPECT_EQ(comboBox->indexOfSelectedItem(), 2);
    // Three items have the indexes 0 to 2. An index past the end clears the selection, which reads
    // as -1.
    comboBox->selectItemAtIndex(3);
    EXPECT_EQ(comboBox->indexOfSelectedItem(), -1);
}

// A combo box's line editor is made when the box is first shown, made first responder or pictured:
// then it shows the text, font, alignment and enabled state set on the box before, and its items.
TEST(ComboBoxes, TheEditorMadeLateShowsWhatWasSetBefore)
{
    enum class Trigger { Shown, FirstResponder, Pictured };
    for (Trigger trigger : {Trigger::Shown, Trigger::FirstResponder, Trigger::Pictured}) {
        SCOPED_TRACE(static_cast<int>(trigger));
        // Made without being shown, as showing is itself one of the three triggers under test.
        auto window = make<Window>(makeRect(100, 100, 300, 200), TitledWindowMask);
        auto comboBox = make<ComboBox>(makeRect(10, 150, 200, 26));
        window->contentView()->addSubview(*comboBox);
        auto* combo = dynamic_cast<QComboBox*>(nativeWidgetOfView(*comboBox));
        ASSERT_NE(combo, nullptr);
        comboBox->addItemsWithObjectValues({"Meier"_s, "Müller"_s, "Münster"_s});
        comboBox->setStringValue(*"Münster"_s);
        comboBox->setFont(Font::fontWithName(*"Helvetica-Bold"_s, 19).get());
        comboBox->setAlignment(RightTextAlignment);
        // Only the first responder case ends disabled, so the editor's enabled state is checked
        // for both values.
        bool enabled = trigger != Trigger::FirstResponder;
        comboBox->setEnabled(enabled);

        if (trigger == Trigger::Shown) {
            window->makeKeyAndOrderFront(nullptr);
        } else if (trigger == Trigger::FirstResponder) {
            // Enabled just long enough to become first responder. The disabled state is then set
            // again on a box whose editor is already there.
            comboBox->setEnabled(true);
            EXPECT_TRUE(window->makeFirstResponder(comboBox.get()));
            comboBox->setEnabled(false);
        } else {
            // The window is never put on screen in this case; drawing the box into a bitmap alone
            // has to bring up the editor with its settings.
            View& content = *window->contentView();
            Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(comboBox->frame());
            content.cacheDisplayInRect(comboBox->frame(), *bitmap);
            unsigned darkest = 255;
            std::array<unsigned, 4> pixel {};
            for (size_t y = 0; y < bitmap->pixelsHigh(); ++y) {
                // Looks only at the right half, less the last 30 columns, where a combo box has
                // its arrow. Dark pixels there come from text that is aligned right.
                for (size_t x = bitmap->pixelsWide() / 2; x < bitmap->pixelsWide() - 30; ++x) {
                    bitmap->getPixel(pixel, x, y);
                    // Blends the pixel over white by its alpha: opaque black gives 0, while a
                    // fully transparent pixel gives 0 + 255 = 255 and does not pass for ink.
                    darkest = std::min(darkest, (pixel[0] + pixel[1] + pixel[2]) / 3 * pixel[3] / 255 + (255 - pixel[3]));
                }
            }
            EXPECT_LT(darkest, 60u) << "the text shows right-aligned in the picture";
        }
        QLineEdit* edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), "Münster");
        EXPECT_EQ(edit->font().pixelSize(), 19);
        EXPECT_TRUE(edit->font().bold());
        EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
        EXPECT_EQ(edit->isEnabled(), enabled);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(comboBox->displayedText()->utf8(), "Münster");

        // The editor exists by now, so this checks the direct way from the box to it, not the
        // settings it took over when it was made.
        comboBox->setStringValue(*"Meier"_s);
        EXPECT_EQ(edit->text().toStdString(), "Meier") << "later changes reach the editor";
        window->close();
    }
}

// Qt calls an item activated also when the edit ends on its text; only a choice in the list sends
// the action (a log-on panel confirms on it), not the keyboard moving on to the next field.
TEST(ComboBoxes, OnlyAChoiceInTheListSendsTheActionNotLeavingTheField)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto comboBox = make<ComboBox>(makeRect(10, 150, 200, 26));
    comboBox->addItemsWithObjectValues({"ROOT"_s, "ANNA"_s});
    auto field = make<TextField>(makeRect(10, 100, 200, 22));
    auto recorder = make<ActionRecorder>();
    comboBox->setTarget(recorder.get());
    comboBox->setAction(Selector("takeAction:"));
    window->contentView()->addSubview(*comboBox);
    window->contentView()->addSubview(*field);
    window->makeKeyAndOrderFront(nullptr);
    auto* combo = dynamic_cast<QComboBox*>(nativeWidgetOfView(*comboBox));
    ASSERT_TRUE(combo);

    window->makeFirstResponder(comboBox.get());
    // The text equals the first item, which is the case in which Qt reports an activation when the
    // edit ends.
    combo->lineEdit()->setText("ROOT");
    window->makeFirstResponder(field.get());
    // Qt sends the focus change only to the widgets of its active window.
    QApplication::setActiveWindow(combo->window());
    // The focus is moved between the Qt widgets themselves, since it is Qt's own focus change that
    // ends the edit in the line editor.
    combo->setFocus(Qt::OtherFocusReason);
    nativeWidgetOfView(*field)->setFocus(Qt::TabFocusReason);
    deliverPostedInput();
    EXPECT_TRUE(recorder->senders.empty()) << "leaving the field chose nothing";

    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the list's view and handled before the call returns: Return on the row made
    // current chooses "ANNA".
    QApplication::sendEvent(combo->view(), &enter);
    deliverPostedInput();
    ASSERT_EQ(recorder->senders.size(), 1u) << "a choice in the list";
    EXPECT_EQ(comboBox->indexOfSelectedItem(), 1);
    window->close();
}

// A disabled control draws its label grey, as the desktop draws disabled controls: pop-ups, combo
// boxes, radio buttons and the radio cells of a matrix.
TEST(Controls, ADisabledControlDrawsItsLabelGrey)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto popUp = make<PopUpButton>(makeRect(10, 150, 200, 26), false);
    popUp->addItemWithTitle(*"Database Name"_s);
    auto comboBox = make<ComboBox>(makeRect(10, 100, 200, 26));
    comboBox->setStringValue(*"ROOT"_s);
    auto radio = make<Button>(makeRect(10, 60, 140, 22));
    radio->setButtonType(RadioButton);
    radio->setTitle(*"Approved"_s);
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    auto matrix = make<Matrix>(makeRect(160, 40, 130, 42), RadioModeMatrix, prototype.get(), 2, 1);
    matrix->setCellSize(Size {130, 20});
    matrix->cellAtRowColumn(0, 0)->setTitle(*"Applied"_s);
    matrix->cellAtRowColumn(1, 0)->setTitle(*"Rejected"_s);
    // The list type is spelled out because the pointers have four different types, from which none
    // could be deduced.
    for (View* view : std::initializer_list<View*> {popUp.get(), comboBox.get(), radio.get(), matrix.get()})
        window->contentView()->addSubview(*view);
    // The darkest grey of the control's label: away from a pop-up's arrow, right of a radio
    // button's circle.
    auto darkestInk = [&](Control& control, double labelStart) {
        View& content = *window->contentView();
        Rect frame = control.frame();
        // Five pixels are left off at top and bottom to keep the control's border out of the
        // measurement. For the matrix, 42 high, the remaining 32 reach into both rows.
        Rect label = makeRect(frame.minX() + labelStart, frame.minY() + 5, 80, frame.size.height - 10);
        Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(label);
        content.cacheDisplayInRect(label, *bitmap);
        unsigned darkest = 255;
        std::array<unsigned, 4> pixel {};
        for (size_t y = 0; y < bitmap->pixelsHigh(); ++y) {
            for (size_t x = 0; x < bitmap->pixelsWide(); ++x) {
                bitmap->getPixel(pixel, x, y);
                // Over the white of a window: an undrawn, transparent pixel is no ink.
                unsigned grey = (pixel[0] + pixel[1] + pixel[2]) / 3;
                // The same blend over white in one division: black at alpha 128 gives 255 * 127 /
                // 255 = 127.
                darkest = std::min(darkest, (grey * pixel[3] + 255 * (255 - pixel[3])) / 255);
            }
        }
        return darkest;
    };
    // Each control with the distance from its left edge at which its label is measured: 4 for the
    // boxes, 24 to get past a radio button's circle.
    const std::pair<Control*, double> labels[] = {{popUp.get(), 4}, {comboBox.get(), 4}, {radio.get(), 24}, {matrix.get(), 24}};
    for (auto [control, labelStart] : labels) {
        SCOPED_TRACE(control->className());
        EXPECT_LT(darkestInk(*control, labelStart), 60u) << "enabled: black";
        control->setEnabled(false);
        // Measures the same rectangle as before, so the difference comes from disabling alone. In
        // the matrix one cell still drawn black would be enough to fail.
        unsigned disabled = darkestInk(*control, labelStart);
        EXPECT_GT(disabled, 90u) << "disabled: grey";
        // Plain white would be 255; staying below 230 shows that the label was not simply left
        // out.
        EXPECT_LT(disabled, 230u) << "the label still shows";
    }
    window->close();
}
