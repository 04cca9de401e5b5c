// The shared input panel and the assistant's hint panel, loaded from their forms in offscreen
// windows.

#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/Panels/SRAccessoryBox.h"
#include "Quarivo/Panels/SRAssistancePanelController.h"
#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What a run answered: "nil", "null", "text <...>" or "number <...>".
std::string answered(const Ref<Object>& value)
{
    // A null pointer and the platform's null object are two different answers: "nil" for a run
    // that gave no value, "null" for an emptied number or date. The pointer is tested first, since
    // the branches below work on the object behind it. An empty text becomes "text <>" and so
    // cannot be mistaken for either.
    if (!value)
        return "nil";
    if (Null::isNull(value.get()))
        return "null";
    if (auto* text = as<String>(value.get()))
        return "text <" + text->utf8() + ">";
    if (as<Number>(value.get()))
        return "number <" + descriptionOf(value.get())->utf8() + ">";
    return "other <" + descriptionOf(value.get())->utf8() + ">";
}

// The controller is shared, and asking for it drops the formatter a previous use set, so callers
// prepare the panel after this call and not before. The outlets are checked with EXPECT because a
// GoogleTest ASSERT returns without a value, which a function returning a reference cannot do.
GetObjectNameController& inputPanel()
{
    ensureQuarivo();
    GetObjectNameController& panel = GetObjectNameController::controller();
    EXPECT_TRUE(panel.mainWin() && panel.nameField() && panel.labelField() && panel.okButton()) << "the form GetObjectName has its outlets";
    return panel;
}

} // namespace

TEST(InputPanel, AnswersTheEnteredValueTheNullObjectForAnEmptyNumberOrDateAndNilForCancel)
{
    // The prepare step runs before the modal run and the answer step during it. The expected text
    // is in the notation of answered().
    struct Case {
        const char* name;
        std::function<void(GetObjectNameController&)> prepare;
        std::function<void(GetObjectNameController&)> answer;
        const char* expected;
    };
    auto ok = [](GetObjectNameController& panel) { panel.okButton()->performClick(nullptr); };
    // The kind of field decides what an empty answer means: with a number or date formatter it is
    // the null object, without one the empty string. With the format "0" the typed "12" comes back
    // as a Number, hence "number <12>" and not "text <12>".
    const Case cases[] = {
        {"an empty number field", [](auto& panel) { panel.setNumberFormat("#,##0.00"_s.get()); }, ok, "null"},
        {"an empty date field", [](auto& panel) { panel.setDateFormat("%d.%m.%Y"_s.get()); }, ok, "null"},
        {"an empty text field", [](auto& panel) { panel.setObjectValue(""_s.get()); }, ok, "text <>"},
        {"a typed number", [](auto& panel) { panel.setNumberFormat("0"_s.get()); },
            [ok](auto& panel) {
                typeIntoNameField(panel, "12");
                ok(panel);
            },
            "number <12>"},
        {"a text confirmed by Return", [](auto& panel) { panel.setObjectValue(""_s.get()); },
            [](auto& panel) {
                typeIntoNameField(panel, "Kiste");
                // The key goes to the window and not to the button, so this case covers Return as
                // a second way to confirm.
                pressKey(*panel.mainWin(), Qt::Key_Return);
            },
            "text <Kiste>"},
        {"Cancel", [](auto& panel) { panel.setObjectValue("kept"_s.get()); },
            [](auto& panel) { buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr); }, "nil"},
    };
    for (const Case& each : cases) {
        GetObjectNameController& panel = inputPanel();
        each.prepare(panel);
        // The answering step has to be in place before runWithTitle is called, because that call
        // comes back only with the answer.
        ModalAnswer answer([&] { each.answer(panel); });
        EXPECT_EQ(answered(panel.runWithTitle("Value"_s.get())), each.expected) << each.name;
        EXPECT_FALSE(panel.mainWin()->isVisible()) << each.name << ": the panel is ordered out";
    }
}

TEST(InputPanel, EveryUseStartsAsPlainTextInputAndShowsWhatTheCallerGives)
{
    GetObjectNameController& panel = inputPanel();
    panel.setNumberFormat("0"_s.get());
    ASSERT_TRUE(panel.nameField()->formatter());
    // Fetching the controller is itself the step under test: the formatter asserted just above
    // must be gone after it, with no run in between.
    GetObjectNameController::controller();
    EXPECT_FALSE(panel.nameField()->formatter()) << "the shared panel drops the formatter a caller set";

    std::string title;
    std::string label;
    size_t selected = 0;
    std::string shown; // what the field showed when the answer came, should the selection be wrong
    // Title, label and selection are read while the panel is up and compared after the run, since
    // the panel is ordered out again once it is answered.
    ModalAnswer answer([&] {
        title = panel.mainWin()->title()->utf8();
        label = panel.labelField()->stringValue()->utf8();
        // Without a field editor nothing is being edited: the selection counts as 0 and the
        // failure text says so.
        FieldEditor* editor = panel.nameField()->currentEditor();
        selected = editor ? editor->selectedRange().length : 0;
        shown = editor ? "editing <" + editor->string()->utf8() + "> from " + std::to_string(editor->selectedRange().location)
                       : std::string("no field editor");
        shown += panel.mainWin()->isKeyWindow() ? ", key window" : ", not the key window";
        typeIntoNameField(panel, "abc");
        pressKey(*panel.mainWin(), Qt::Key_Return);
    });
    EXPECT_EQ(answered(panel.runWithTitle("Rename"_s.get(), "Kiste"_s.get(), "New name"_s.get())), "text <abc>")
        << "no number formatter refuses the letters";
    EXPECT_EQ(title, "Rename");
    EXPECT_EQ(label, "New name:");
    // "Kiste" has five characters, so a length of 5 means the whole text is selected. Typing "abc"
    // then answers "abc" and not "Kisteabc".
    EXPECT_EQ(selected, 5u) << "the initial text is selected, so typing replaces it (" << shown << ")";

    // A run ended by a button leaves the field being edited; the next run's value replaces it.
    for (const char* typed : {"old", static_cast<const char*>(nullptr), ""}) {
        // A null entry stands for Cancel. It needs its cast in the list above, because a string
        // literal and a bare nullptr give the loop no common element type.
        ModalAnswer byButton([&] {
            if (!typed) {
                buttonTitled(*panel.mainWin()->contentView(), "Cancel")->performClick(nullptr);
                return;
            }
            typeIntoNameField(panel, typed);
            panel.okButton()->performClick(nullptr);
        });
        // Each run is given an empty value, so the answers are "text <old>", "nil" and "text <>".
        // The last would still carry "old" if the edit left open by the button survived into a
        // later run.
        EXPECT_EQ(answered(panel.runWithTitle("Rename"_s.get(), ""_s.get())), typed ? std::string("text <") + typed + ">" : "nil");
    }

    // A run given no value ends that edit too, so what its caller then sets is shown.
    {
        ModalAnswer byButton([&] {
            typeIntoNameField(panel, "left");
            panel.okButton()->performClick(nullptr);
        });
        panel.runWithTitle("Rename"_s.get(), ""_s.get());
    }
    // Starts as true so that the check after the run also fails if the answering step was never
    // reached.
    bool editing = true;
    ModalAnswer cleared([&] {
        editing = panel.nameField()->isEditing();
        // The caller sets the field itself here, as the run was given no value. With the edit of
        // "left" still open, that older text could stay in the answer in place of "new".
        panel.nameField()->setStringValue(*""_s);
        typeIntoNameField(panel, "new");
        panel.okButton()->performClick(nullptr);
    });
    EXPECT_EQ(answered(panel.runWithTitle("Title"_s.get())), "text <new>");
    EXPECT_FALSE(editing);
}

TEST(InputPanel, TheLabelEndsWithOneColon)
{
    GetObjectNameController& panel = inputPanel();
    struct Case {
        const char* label;
        const char* shown;
    };
    // The colon is added just where it is missing: "Name" and "Name:" both show "Name:", and an
    // empty label shows a lone colon. The euro sign takes several bytes in UTF-8 and must come
    // through whole.
    for (const Case& each : {Case {"Name", "Name:"}, Case {"Name:", "Name:"}, Case {"Betrag in €", "Betrag in €:"}, Case {"", ":"}}) {
        panel.setLabel(String::withUTF8(each.label).get());
        EXPECT_EQ(panel.labelField()->stringValue()->utf8(), each.shown) << each.label;
    }
}

TEST(HintPanel, OwnsItselfUntilItsWindowClosesAndShowsItsTexts)
{
    ensureQuarivo();
    // A weak reference, so that the test does not keep the panel alive. With a strong one the last
    // checks could not tell whether the panel had let itself go.
    WeakRef<SRAssistancePanelController> hint(SRAssistancePanelController::newPanel());
    ASSERT_TRUE(hint) << "the form SRAssistancePanel loads";
    hint->setMessageText("Drop files on the desktop"_s.get());
    hint->setInformativeText("They are stored with the object they are dropped on."_s.get());
    hint->show();
    // Held weakly for the same reason. The window may go together with its panel, so the final
    // check accepts a window that is gone as well as one that is merely hidden.
    WeakRef<Window> window(hint->mainWin());
    ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->title()->utf8(), ProcessInfo::processInfo().processName()->utf8() + " Assistant");
    EXPECT_EQ(hint->labelField()->stringValue()->utf8(), "Drop files on the desktop");
    EXPECT_EQ(hint->labelField()->font()->fontName()->utf8(), Font::boldSystemFontOfSize(12)->fontName()->utf8());
    EXPECT_EQ(hint->labelField()->font()->pointSize(), 12);
    EXPECT_EQ(hint->textView()->string()->utf8(), "They are stored with the object they are dropped on.");
    EXPECT_FALSE(hint->textView()->isSelectable()) << "nor editable";
    EXPECT_TRUE(hint->iconView()->image()) << "the application's icon";

    // The condition never holds, so events are handled for the full 0.2 before the check. A panel
    // released a little late would be noticed here.
    runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(hint) << "nobody holds the panel but itself while it is open";
    window->performClose(nullptr);
    EXPECT_FALSE(hint) << "closing the window lets the panel go";
    EXPECT_FALSE(window && window->isVisible());
}

TEST(HintPanel, TurningTheAssistantOffStoresNoAndClosesThePanel)
{
    ensureQuarivo();
    ScratchFolder home;
    // The home is redirected before the button is pressed, so the settings file written below
    // lands in the scratch folder. Locals are destroyed in reverse order, which ends the
    // redirection before the folder object goes.
    ScopedHome scopedHome(*home.path);
    ScopedUserDefault enabled("AssistantEnabled", nullptr);
    WeakRef<SRAssistancePanelController> hint(SRAssistancePanelController::newPanel());
    ASSERT_TRUE(hint);
    hint->show();
    Button* turnOff = buttonTitled(*hint->mainWin()->contentView(), "Don't Show Hints Again");
    ASSERT_TRUE(turnOff);
    turnOff->performClick(nullptr);
    auto text = [](const Ref<Object>& value) { return value ? descriptionOf(value.get())->utf8() : "(none)"; };
    EXPECT_EQ(text(UserDefaults::standardUserDefaults().objectForKey(*"AssistantEnabled"_s)), "NO");
    // The settings are read again from their file, since the value seen through the standard
    // defaults could exist in memory alone.
    auto stored = SRUserDefaults::withFile(*SRUserDefaults::processFilePath());
    EXPECT_EQ(text(stored->objectForKey(*"AssistantEnabled"_s)), "NO") << "the settings file is written";
    EXPECT_FALSE(hint) << "the panel closed";
}

TEST(AccessoryBox, ItsContentFillsTheBoxWhenItIsDrawn)
{
    ensureQuarivo();
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto box = make<SRAccessoryBox>();
    box->setFrame(makeRect(10, 10, 200, 120));
    auto content = make<View>(makeRect(0, 0, 50, 50));
    box->setContentView(content.get());
    window->contentView()->addSubview(*box);
    // Checked before drawing, so that the match after display() is known to come from the drawing.
    // The content starts at 50 by 50 in a box of 200 by 120.
    EXPECT_NE(content->frame(), box->bounds()) << "the box alone places its content inside its border";
    box->display();
    EXPECT_EQ(content->frame(), box->bounds());
    window->orderOut(nullptr);
}
