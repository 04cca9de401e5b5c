/*
 * Types into text fields in a shown window and checks how an edit begins, changes and ends, and
 * when the field takes the typed text as its value. Keystrokes go through the window's field
 * editor, which works for whichever field has the focus, and a recording delegate counts the calls
 * and can refuse the end. Return, Tab, a focus change and closing the window each end an edit in
 * some test. Two tests stand apart: one keeps a secure field's text out of descriptions and
 * clipboard, the other compares measured with drawn widths.
 */
#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Counts the editing calls and answers control:textShouldEndEditing: as told.
class EditingRecorder : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(EditingRecorder)
public:
    int begins = 0;
    int changes = 0;
    int ends = 0;
    // Set to false to make the delegate refuse the end of an edit.
    bool letsEnd = true;
    std::vector<std::string> formatErrors;
    std::vector<std::string> editorTexts;

    void controlTextDidBeginEditing(Notification* notification) override { ++begins; }
    void controlTextDidChange(Notification* notification) override
    {
        ++changes;
        // The text is copied while the notification runs, because the editor goes on changing:
        // typing "ab" must leave "a" and "ab" in the record.
        if (auto* editor = as<FieldEditor>(notification->userInfo()->objectForKey(*"NSFieldEditor"_s)))
            editorTexts.push_back(editor->string()->utf8());
    }
    void controlTextDidEndEditing(Notification* notification) override { ++ends; }
    bool controlTextShouldEndEditing(Control*, FieldEditor*) override { return letsEnd; }
    bool controlDidFailToFormatStringErrorDescription(Control*, String*, String* error) override
    {
        formatErrors.push_back(error ? error->utf8() : "");
        // False refuses text that the formatter cannot read, which keeps the field in its edit.
        return false;
    }
};

struct TwoFields {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 300, 100));
    Ref<TextField> first = make<TextField>(makeRect(10, 60, 200, 24));
    Ref<TextField> second = make<TextField>(makeRect(10, 20, 200, 24));
    Ref<EditingRecorder> delegate = make<EditingRecorder>();

    TwoFields()
    {
        window->contentView()->addSubview(*first);
        window->contentView()->addSubview(*second);
        first->setNextKeyView(second.get());
        second->setNextKeyView(first.get());
        // Only the first field reports to the recorder, so edits in the second one do not add to
        // the counts.
        first->setDelegate(delegate.get());
        EXPECT_TRUE(window->makeFirstResponder(first.get()));
    }
    ~TwoFields() { window->close(); }

    void type(const QString& text)
    {
        postText(*window, text);
        deliverPostedInput();
    }
    void press(int key)
    {
        pressKey(*window, key);
    }
};

} // namespace

// The recorder's answers are virtual functions of the adopted protocol, so no selectors are
// registered here.
DEFINE_CLASS(EditingRecorder, Object, c.adopts<ControlTextEditingDelegate>(););

TEST(TextFields, KeystrokesBeginOnceChangeEachTimeAndReturnActsOnce)
{
    TwoFields fields;
    auto target = make<ActionRecorder>();
    fields.first->setTarget(target.get());
    fields.first->setAction(Selector("takeAction:"));

    fields.type("ab");
    EXPECT_EQ(fields.delegate->begins, 1);
    EXPECT_EQ(fields.delegate->changes, 2);
    EXPECT_EQ(fields.delegate->editorTexts, (std::vector<std::string> {"a", "ab"}));
    EXPECT_EQ(fields.first->currentEditor(), fields.window->fieldEditor(false, nullptr));
    // Reading the value takes the current text without ending the edit, which is why no end is
    // counted below.
    EXPECT_EQ(fields.first->stringValue()->utf8(), "ab") << "reading the value takes the text being typed";
    EXPECT_TRUE(fields.first->isEditing()) << "and the edit goes on";
    EXPECT_EQ(fields.delegate->ends, 0);

    fields.press(Qt::Key_Return);
    EXPECT_EQ(target->senders, (std::vector<Object*> {fields.first.get()}));
    EXPECT_EQ(fields.delegate->ends, 1);
    EXPECT_EQ(fields.first->stringValue()->utf8(), "ab");
    // Return ends the edit but leaves the focus where it was, so the next character can begin a
    // second edit.
    EXPECT_EQ(fields.window->firstResponder(), fields.first.get());

    fields.type("c");
    EXPECT_EQ(fields.delegate->begins, 2) << "the next keystroke begins a new edit";
}

TEST(TextFields, ADateFormatterTakesItsFormatAndKeepsTheFieldEditingOnOtherText)
{
    TwoFields fields;
    auto formatter = make<DateFormatter>(*"%d.%m.%Y"_s, false);
    fields.first->setFormatter(formatter.get());

    fields.type("31.12.2026");
    EXPECT_TRUE(as<Date>(fields.first->objectValue())) << "the text being typed is read through the formatter";
    EXPECT_TRUE(fields.first->isEditing());
    fields.press(Qt::Key_Tab);
    // Read again after Tab, as the earlier check saw the date while the edit was still open.
    auto* date = as<Date>(fields.first->objectValue());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(date)->utf8(), "31.12.2026");
    EXPECT_EQ(fields.window->firstResponder(), fields.second.get());
    EXPECT_EQ(fields.delegate->ends, 1);

    fields.press(Qt::Key_Tab);
    EXPECT_EQ(fields.window->firstResponder(), fields.first.get());
    // The field selects its text on getting the focus, so "today" replaces the date instead of
    // being added to it.
    fields.type("today");
    fields.press(Qt::Key_Tab);
    EXPECT_EQ(fields.window->firstResponder(), fields.first.get()) << "a refused text keeps the field editing";
    EXPECT_TRUE(fields.first->isEditing());
    EXPECT_EQ(fields.delegate->formatErrors, (std::vector<std::string> {"\"today\" is no date in the format \"%d.%m.%Y\""}));
    EXPECT_EQ(fields.first->displayedText()->utf8(), "today");
    // Display and value differ here: the field shows "today" while its value is still the last
    // date it accepted. The count of ends stays at 1 from the first edit.
    EXPECT_EQ(formatter->stringForObjectValue(fields.first->objectValue())->utf8(), "31.12.2026");
    EXPECT_EQ(fields.delegate->ends, 1);
}

TEST(TextFields, EndingEditingByFocusChangeAnswersWhetherTheTextWasTaken)
{
    struct Case {
        bool delegateLetsEnd;
        bool expectedAnswer;
        const char* expectedValue;
    };
    // A refused end keeps the edit, whose text a read of the value still takes.
    for (Case c : {Case {true, true, "abc"}, Case {false, false, "abc"}}) {
        TwoFields fields;
        fields.delegate->letsEnd = c.delegateLetsEnd;
        fields.type("abc");
        // The answer tells whether the focus was given up. When the delegate refuses, the window
        // returns false, and field and edit stay as they were.
        EXPECT_EQ(fields.window->makeFirstResponder(nullptr), c.expectedAnswer);
        EXPECT_EQ(fields.first->stringValue()->utf8(), c.expectedValue);
        EXPECT_EQ(fields.first->isEditing(), !c.expectedAnswer);
        EXPECT_EQ(fields.window->firstResponder() == fields.first.get(), !c.expectedAnswer);

        // A click on the other field ends the edit the same way.
        fields.delegate->letsEnd = true;
        // After a refused end the field still has the focus and its caret, so "d" makes "abcd".
        // After an accepted end it takes the focus anew with its text selected, and "d" replaces
        // "abc".
        fields.window->makeFirstResponder(fields.first.get());
        fields.type("d");
        // Mouse positions count from the top and frames from the bottom. The second field spans 20
        // to 44 in a window 100 high, which is 56 to 80 from the top, with 68 in the middle.
        postMousePress(*fields.window, 50, 68);
        postMouseRelease(*fields.window, 50, 68);
        deliverPostedInput();
        EXPECT_EQ(fields.window->firstResponder(), fields.second.get());
        EXPECT_EQ(fields.first->stringValue()->utf8(), c.delegateLetsEnd ? "d" : "abcd") << "a field taking the focus selects its text";
    }
}

TEST(TextFields, ClosingTheWindowTakesTheEditAndLeavesNoLiveFields)
{
    // Other live fields may exist already, so the test compares with this number rather than with
    // zero.
    const long fieldsBefore = TextField::staticClass().liveCount();
    WeakRef<TextField> weakField;
    Ref<String> taken;
    {
        TwoFields fields;
        weakField = fields.first.get();
        fields.type("xyz");
        fields.window->performClose(nullptr);
        // The string is held outside the block, so it can be checked once the window and its
        // fields are gone.
        taken = fields.first->stringValue();
    }
    // The last references may be let go only while events run, so this waits for the weak
    // reference to empty, with a limit.
    runUntil([&] { return !weakField.get(); }, 2);
    EXPECT_EQ(taken->utf8(), "xyz");
    EXPECT_EQ(weakField.get(), nullptr);
    EXPECT_EQ(TextField::staticClass().liveCount(), fieldsBefore);
}

TEST(TextFields, ASecureFieldsTextReachesNoDescriptionOrPasteboard)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 100));
    auto field = make<SecureTextField>(makeRect(10, 40, 200, 24));
    window->contentView()->addSubview(*field);
    window->makeFirstResponder(field.get());
    // A known text in place of an empty clipboard, so that both a copy and a clearing would show.
    QApplication::clipboard()->setText("before");
    postText(*window, "geheim");
    // With Ctrl held, a letter key carries the control character of its place in the alphabet: 1
    // for A, 3 for C and 24, or 0x18, for X.
    postKey(*window, Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
    postKey(*window, Qt::Key_C, Qt::ControlModifier, QString(QChar(0x03)));
    deliverPostedInput();
    EXPECT_EQ(field->displayedText()->utf8(), "geheim");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(field->stringValue()->utf8(), "geheim");
    for (Ref<String> text : {field->description(), field->cell()->description(), window->fieldEditor(true, nullptr)->description()})
        EXPECT_EQ(text->utf8().find("geheim"), std::string::npos) << text->utf8();
    // Gives the field the focus again, so the editor is checked while it holds the text and not
    // just after the edit has ended.
    window->makeFirstResponder(field.get());
    EXPECT_EQ(window->fieldEditor(false, nullptr)->description()->utf8().find("geheim"), std::string::npos);
    postKey(*window, Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)));
    deliverPostedInput();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before") << "cutting does not copy";
    window->close();
}

// A field sized to its text holds the text as drawn: it is measured in its own font, and drawn
// with one logical pixel per point whatever the resolution of the screen (on a 96 dpi screen a
// font sized in points would draw a third wider than measured).
TEST(TextFields, TextIsMeasuredInTheFieldsFontAsWideAsItIsDrawnAtAnyResolution)
{
    auto field = make<TextField>(Rect {0, 0, 10, 10});
    field->setStringValue(*"Name"_s);
    field->setFont(Font::systemFontOfSize(12).get());
    const double small = field->cell()->cellSize().width;
    field->setFont(Font::systemFontOfSize(24).get());
    const double large = field->cell()->cellSize().width;
    // Twice the font size gives about twice the text width, but margins around the text need not
    // grow with it, so the bound is below 2.
    EXPECT_GT(large, small * 1.6) << "the cell measures in its own font";

    Ref<Font> font = Font::systemFontOfSize(13);
    const auto attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), font}});
    const double measured = sizeWithAttributes(*"Name Street City"_s, attributes.get()).width;
    for (int dpi : {72, 96, 144}) {
        QImage device(10, 10, QImage::Format_ARGB32);
        // Qt takes the resolution in dots per metre, and an inch is 0.0254 m: 96 dpi gives 3779
        // after the fraction is cut off.
        device.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
        device.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
        // Passing the device makes Qt measure for its resolution. A font sized in points would
        // come out twice as wide at 144 dpi as at 72, far outside the 5 percent allowed.
        const double drawn = QFontMetricsF(qtFontForFont(*font), &device).horizontalAdvance("Name Street City");
        EXPECT_NEAR(drawn, measured, measured * 0.05) << dpi << " dpi";
    }
}
