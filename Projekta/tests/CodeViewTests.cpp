// The code view on real widgets, offscreen, typed into with synthetic keys: brackets, Return and
// Tab re-indenting, the logging statement, pasting, colouring, change notifications and caret
// positions.

#include "Projekta/CodeView/SRCodeTextView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Projekta/Analysis/SyntaxColoring.h"

#include <gtest/gtest.h>

namespace {

// A shown window whose content is a code view holding the text, the view first responder.
struct CodeViewWindow {
    // Sets the text before the view becomes first responder, so a test starts with the keyboard on
    // a view that is already filled.
    explicit CodeViewWindow(std::string_view text)
    {
        window = makeShownWindow(makeRect(100, 100, 500, 300));
        view = make<SRCodeTextView>(makeRect(0, 0, 500, 300));
        window->setContentView(view.get());
        view->setString(*String::withUTF8(text));
        window->makeFirstResponder(view.get());
    }
    // The window was shown, so it is closed here, also when a failed ASSERT leaves the test early.
    ~CodeViewWindow() { window->close(); }

    // UTF-8 bytes, while the view's ranges count characters. Offsets found in this text fit the
    // view only as long as it is ASCII.
    std::string text() const { return view->string()->utf8(); }
    // Posts the keys as input to the window and delivers them before returning, so the text can be
    // checked right away. Follow-ups with a delay are still to come then.
    void type(const char* keys)
    {
        postText(*window, QString::fromUtf8(keys));
        deliverPostedInput();
    }
    // Takes the first occurrence; the part must be in the text, or the location is npos.
    void caretBefore(std::string_view part) { view->setSelectedRange(Range {text().find(part), 0}); }
    // Runs the run loop for the delayed follow-ups (0.1 s) and a little more.
    void letFollowUpsRun()
    {
        // Waits a fixed time and not for a condition, so that a test can also show that nothing
        // happened. The flag is declared before the timer that writes to it and so outlives it.
        bool done = false;
        auto timer = after(0.3, DefaultRunLoopMode, [&] { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
    }
    // Null where the character has no foreground colour of its own, as for plain code.
    Color* colorAt(size_t index) const
    {
        return as<Color>(view->textStorage().attributeAtIndex(*String::withUTF8(ForegroundColorAttributeName), index, nullptr));
    }

    Ref<Window> window;
    Ref<SRCodeTextView> view;
};

// The general pasteboard is shared by the tests, so each test that pastes puts its own text there
// first.
void putOnGeneralPasteboard(const char* text)
{
    auto& pasteboard = Pasteboard::generalPasteboard();
    pasteboard.declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::String)}), nullptr);
    pasteboard.setString(*String::withUTF8(text), *String::withUTF8(PasteboardType::String));
}

// Counts the view's change notifications while it lives.
struct ChangeCounter {
    // Observes this one view only. The block keeps a pointer to the counter, which therefore must
    // not be copied or moved while it observes.
    explicit ChangeCounter(SRCodeTextView& view)
        : token(NotificationCenter::defaultCenter().observe(&CodeTextViewDidChangeTextNotificationName, &view, [this](Notification&) { ++count; }))
    {
    }
    // Declared before the token, so it is 0 before observing starts and still exists when the
    // token is destroyed.
    int count = 0;
    ObserverToken token;
};

} // namespace

// The first closing bracket finds its partner at index 1, the second has none left, and the
// opening one at the end is treated differently from a closing one without partner.
TEST(CodeView, TypedBracketsHighlightTheirPartnerAndOnlyAnUnmatchedClosingOneBeeps)
{
    CodeViewWindow w("f(a, b\n");
    w.caretBefore("\n");
    // The count belongs to the whole application and other tests add to it, so only the difference
    // is checked.
    const unsigned long beeps = Application::beepCount();
    w.type(")");
    EXPECT_EQ(w.text(), "f(a, b)\n");
    // Fatal, because front() below needs a range.
    ASSERT_TRUE(runUntil([&] { return !w.view->highlightedRanges().empty(); }));
    EXPECT_EQ(w.view->highlightedRanges().front(), (Range {1, 1}));
    // The highlight is looked for twice, in the view's record and as a background attribute in the
    // text, since dehighlight() has to clear both.
    EXPECT_TRUE(w.view->textStorage().attributeAtIndex(*String::withUTF8(BackgroundColorAttributeName), 1, nullptr));
    EXPECT_EQ(Application::beepCount(), beeps);

    w.type(")");
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no opening partner";
    w.type("(");
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "an opening bracket without partner is silent";
    EXPECT_EQ(w.text(), "f(a, b))(\n");

    // A mouse-free dehighlight clears the background and the record.
    w.view->dehighlight();
    EXPECT_TRUE(w.view->highlightedRanges().empty());
    EXPECT_FALSE(w.view->textStorage().attributeAtIndex(*String::withUTF8(BackgroundColorAttributeName), 1, nullptr));
}

TEST(CodeView, ReturnReindentsTheNewLineButNotAtTheVeryEnd)
{
    CodeViewWindow w("- (id)x\n{\n   a();\n}\n");
    // The caret stands at the end of the line with "a();", so Return opens an empty line between
    // it and the closing brace.
    w.caretBefore("\n}");
    pressKey(*w.window, Qt::Key_Return);
    // Return first gives a bare line break; the 3 spaces of the running indentation come with a
    // delayed follow-up, so the text is waited for.
    EXPECT_TRUE(runUntil([&] { return w.text() == "- (id)x\n{\n   a();\n   \n}\n"; })) << w.text();
    // Behind the 3 new spaces, ready for typing.
    EXPECT_EQ(w.view->selectedRange(), (Range {w.text().find("   \n}") + 3, 0}));

    // The same key at the end of a text of 4 characters, inside an open block: the caret is at the
    // text's end after Return, so no indentation follows.
    CodeViewWindow end("{\nx;");
    end.view->setSelectedRange(Range {4, 0});
    pressKey(*end.window, Qt::Key_Return);
    // Waits in full before comparing, since a re-indentation that came after all would come late.
    end.letFollowUpsRun();
    EXPECT_EQ(end.text(), "{\nx;\n");
}

TEST(CodeView, KeysTypedBeforeAReindentationIsDueLandAfterIt)
{
    // Return, and Tab in a block, each followed at once by more keys; then the follow-ups run and
    // typing goes on where the caret was left.
    struct Case {
        const char* text;
        const char* caretBefore;
        int key;
        const char* expected;
    };
    // In the first case "a(" lands on the new line before its 3 spaces exist. The follow-up must
    // put them in front of it and leave the caret behind the "(", or "b);" would end up in the
    // wrong place.
    const Case cases[] = {
        {"- (id)x\n{\n}\n", "\n}", Qt::Key_Return, "- (id)x\n{\n   a(b);\n}\n"},
        {"- (id)x\n{\nc;\n}\n", "c;", Qt::Key_Tab, "- (id)x\n{\n   a(b);c;\n}\n"},
    };
    for (const Case& c : cases) {
        CodeViewWindow w(c.text);
        w.caretBefore(c.caretBefore);
        // The key and the text are both posted before either is delivered, so no follow-up can run
        // between them.
        postKey(*w.window, c.key);
        postText(*w.window, "a(");
        deliverPostedInput();
        w.letFollowUpsRun();
        w.type("b);");
        EXPECT_EQ(w.text(), c.expected) << c.text;
    }
}

// Three uses of Tab on one text, each starting from what the one before left: a caret in a block,
// a selection from brace to brace, and any other selection.
TEST(CodeView, TabReindentsTheBlockOrTheBracedSelectionAndInsertsNoTab)
{
    CodeViewWindow w("- (void)run\n{\nif (a)\n{\nb();\n}\nc();\n}\n// end\n");
    w.caretBefore("b();");
    pressKey(*w.window, Qt::Key_Tab);
    // Only the part from the nested brace to the caret's line moves: the brace goes to column 2
    // and "b();" to 3. The lines behind the caret stay flat.
    EXPECT_TRUE(runUntil([&] { return w.text() == "- (void)run\n{\nif (a)\n  {\n   b();\n}\nc();\n}\n// end\n"; })) << w.text();
    EXPECT_EQ(w.view->selectedRange(), (Range {w.text().find("b();"), 0}));

    const size_t open = w.text().find('{');
    // From the first to the last brace, both included. This re-indents the whole body, the block
    // moved by the first Tab with it.
    w.view->setSelectedRange(Range {open, w.text().rfind('}') + 1 - open});
    pressKey(*w.window, Qt::Key_Tab);
    const std::string golden = "- (void)run\n{\n   if (a)\n     {\n      b();\n     }\n   c();\n}\n// end\n";
    EXPECT_TRUE(runUntil([&] { return w.text() == golden; })) << w.text();
    // The start stays and the length follows the indented text, so the same two braces remain
    // selected.
    EXPECT_EQ(w.view->selectedRange(), (Range {open, golden.rfind('}') + 1 - open}));

    // Tab over any other selection replaces it like other input.
    w.view->setSelectedRange(Range {w.text().find("c()"), 1});
    pressKey(*w.window, Qt::Key_Tab);
    // Only the selected "c" is replaced, by a real tab character, and the "();" behind it stays.
    EXPECT_NE(w.text().find("\t();"), std::string::npos) << w.text();
}

TEST(CodeView, TheLoggingStatementIsPastedWithTheArgumentsAtSelected)
{
    CodeViewWindow w("x\n");
    putOnGeneralPasteboard("a\"b\\c%");
    // Selects the "x", which the pasted statement replaces; the line break behind it stays.
    w.view->setSelectedRange(Range {0, 1});
    w.view->pasteQuicklog(nullptr);
    EXPECT_EQ(w.text(), "NSLog(@\"a\\\"b\\\\c%%: %@\", a\"b\\c%);\n");
    // The search text includes the closing quote of the format and so cannot hit the doubled
    // percent sign before it. One further is the "@", selected alone so that typing replaces it.
    EXPECT_EQ(w.view->selectedRange(), (Range {w.text().find("%@\"") + 1, 1}));
}

TEST(CodeView, PastedImportLinesLoseStrayCharactersAndOtherLinesKeepThem)
{
    CodeViewWindow w("\n");
    putOnGeneralPasteboard("#import \u00abA.h\u00bb\n// gr\u00fc\u00dfe\n");
    w.view->setSelectedRange(Range {0, 0});
    w.view->performTextCommand(TextCommand::Paste);
    // Waits for the second pasted line, so the check of the whole text does not run on a
    // half-finished paste.
    EXPECT_TRUE(runUntil([&] { return w.text().find("// gr") != std::string::npos; })) << w.text();
    // The last line break is the one the view held before; the paste went in front of it.
    EXPECT_EQ(w.text(), "#import A.h\n// gr\u00fc\u00dfe\n\n");
    // Undoing the paste takes back the cleaned line too, and nothing beyond it.
    w.view->performTextCommand(TextCommand::Undo);
    // One undo must be enough, so the cleaning of the import line may not form an undo step of its
    // own.
    EXPECT_EQ(w.text(), "\n");
}

TEST(CodeView, TypedCodeIsColouredAndEachEditAnnouncedOnce)
{
    CodeViewWindow w("\n");
    ChangeCounter counter(*w.view);
    w.view->setSelectedRange(Range {0, 0});
    w.type("int_x = @\"s\"; // c");
    // The typed text has 18 characters, so one notification for each and none extra for the
    // colouring.
    EXPECT_EQ(counter.count, 18);
    EXPECT_EQ(w.text(), "int_x = @\"s\"; // c\n");
    EXPECT_TRUE(isEqual(w.colorAt(0), &SRCodeTextView::keywordColor())) << "\"int\" before \"_\"";
    EXPECT_TRUE(isEqual(w.colorAt(8), &SRCodeTextView::stringColor())) << "the \"@\" with its literal";
    // Index 16 is the blank behind the two slashes, inside the comment that starts at 14.
    EXPECT_TRUE(isEqual(w.colorAt(16), &SRCodeTextView::commentColor()));
    // The "x" behind the underscore is plain code and has no colour attribute, although "int"
    // before it is coloured.
    EXPECT_FALSE(w.colorAt(4));

    w.view->disableEditingNotifications();
    // The text does change here. The count read after switching notifications on again shows that
    // the edit is not announced later either.
    w.type("x");
    w.view->enableEditingNotifications();
    EXPECT_EQ(counter.count, 18) << "none while notifications are off";
}

TEST(CodeView, CaretPositionsAreClampedAndFarJumpsRemembered)
{
    // The text is 1005 characters long: 1000, a line break and "last". The second line therefore
    // starts at 1001.
    CodeViewWindow w(std::string(1000, 'a') + "\nlast");
    w.view->setPositionOfInsertationPoint(5000);
    EXPECT_EQ(w.view->positionOfInsertationPoint(), w.view->textStorage().length());
    w.letFollowUpsRun();
    EXPECT_TRUE(w.view->highlightedRanges().empty()) << "the last line without a line break is not highlighted";

    w.view->setPositionOfInsertationPoint(0, false);
    w.view->setPositionOfInsertationPoint(400, false);
    // Going from 1005 to 0 was far enough to remember 1005. The step from 0 to 400 is exactly 400
    // characters and does not replace it.
    EXPECT_EQ(w.view->lastJumpPosition(), 1005) << "the first jump, from the end";
    w.view->setPositionOfInsertationPoint(0, false);
    w.view->setPositionOfInsertationPoint(401, false);
    // One character more makes the difference: the way back from 400 to 0 is not remembered, but
    // the jump from 0 to 401 stores its start, 0.
    EXPECT_EQ(w.view->lastJumpPosition(), 0) << "401 characters away";
    w.view->jumpToPreviousInsertationPoint();
    EXPECT_EQ(w.view->positionOfInsertationPoint(), 0u);

    w.view->jumpToLineNumber(2);
    EXPECT_EQ(w.view->positionOfInsertationPoint(), 1001u);
}

TEST(CodeView, UndoTakesBackAWordAtOnceAndEveryOtherCharacterOnItsOwn)
{
    CodeViewWindow w("\n");
    w.view->setSelectedRange(Range {0, 0});
    // Holds a word, a blank, a second word and a bracket, which makes four undo steps.
    w.type("abc de(");
    ASSERT_EQ(w.text(), "abc de(\n");
    struct Step {
        TextCommand command;
        const char* text;
    };
    // The bracket goes first, then "de" at once, the blank alone, and "abc" at once. Redo brings
    // the steps back in the opposite order and stops before "de", so one step is still left to
    // redo.
    const Step steps[] = {
        {TextCommand::Undo, "abc de\n"}, {TextCommand::Undo, "abc \n"}, {TextCommand::Undo, "abc\n"}, {TextCommand::Undo, "\n"},
        {TextCommand::Redo, "abc\n"}, {TextCommand::Redo, "abc \n"},
    };
    for (const Step& step : steps) {
        // Asked before each command, since a step that is not enabled would leave the text
        // unchanged.
        ASSERT_TRUE(w.view->isTextCommandEnabled(step.command)) << step.text;
        w.view->performTextCommand(step.command);
        EXPECT_EQ(w.text(), step.text);
    }
    // Typing after an undo forgets what was undone; the re-indentation is a step of its own.
    w.type("x");
    // "de" could still have been redone before the "x" was typed.
    EXPECT_FALSE(w.view->isTextCommandEnabled(TextCommand::Redo));
    w.view->performTextCommand(TextCommand::Undo);
    EXPECT_EQ(w.text(), "abc \n");
}

TEST(CodeView, DoubleClicksSelectTheBracketedCallOrTheClickedSelectorPart)
{
    CodeViewWindow w("x = f(g(1), 2); [a setValue:y forKey:k]; h)\n");
    const std::string text = w.text();
    const unsigned long beeps = Application::beepCount();
    struct Case {
        size_t index;
        const char* selected;
    };
    // Each index is worked out from the text itself. The last one lies 7 behind the start of
    // "forKey", past its 6 letters and the colon, on the "k".
    const Case cases[] = {
        {text.find("f(") + 1, "(g(1), 2)"},           // the first parenthesis, the nested pair included
        {text.find("2)") + 1, "(g(1), 2)"},           // its partner
        {text.find("setValue") + 2, "setValue"},      // before the colon
        {text.find("y forKey"), "y"},                 // after it
        {text.find("forKey") + 7, "k"},
    };
    for (const Case& c : cases) {
        const Range selection = w.view->doubleClickSelection(c.index);
        ASSERT_TRUE(selection.found()) << c.selected;
        EXPECT_EQ(text.substr(selection.location, selection.length), c.selected);
    }
    // Brackets with a partner and selector parts are silent, so the beep checked below comes from
    // the bracket without partner.
    EXPECT_EQ(Application::beepCount(), beeps);
    // Without a partner only the clicked bracket itself is selected.
    EXPECT_EQ(w.view->doubleClickSelection(text.find("h)") + 1), (Range {text.find("h)") + 1, 1}));
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "a bracket without partner";
}

TEST(CodeView, ANewFontCoversTheWholeTextButNotWhatIsTypedNext)
{
    CodeViewWindow w("int a;\nint b;\n");
    const Ref<String> fontKey = String::withUTF8(FontAttributeName);
    // Kept in a reference of its own, because it is compared again after the font has changed.
    Ref<Object> typing(w.view->typingAttributes()->objectForKey(*fontKey));
    Ref<Font> chosen = Font::boldSystemFontOfSize(17);
    // If both fonts were equal, the check at the end could not tell whether the typing attributes
    // had changed.
    ASSERT_FALSE(isEqual(typing.get(), chosen.get()));
    w.view->setFont(chosen.get());
    // Checks each character, line breaks included, so that no gap in the attribute goes unnoticed.
    for (size_t index = 0; index < w.view->textStorage().length(); ++index)
        EXPECT_TRUE(isEqual(w.view->textStorage().attributeAtIndex(*fontKey, index, nullptr), chosen.get())) << index;
    EXPECT_TRUE(isEqual(w.view->typingAttributes()->objectForKey(*fontKey), typing.get()));
}
