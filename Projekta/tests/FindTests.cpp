// The find panels on real widgets, offscreen: the string search's cases, the panel's find and
// replace commands on a platform text view, the find pasteboard at leaving and entering the
// application, and the document window's twin panel.

#include "Projekta/Find/FileFinder.h"
#include "Projekta/Find/SDMFileFinder.h"
#include "Projekta/Find/TextFinding.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A null string reads as "<nil>", so a missing text never compares equal to an empty one, and a
// failed check prints something readable.
std::string shownText(const String* text) { return text ? text->utf8() : "<nil>"; }

// A shown window whose content is a text view holding the text.
struct TextViewWindow {
    explicit TextViewWindow(const char* text)
    {
        window = makeShownWindow(makeRect(100, 100, 400, 300));
        view = make<TextView>(makeRect(0, 0, 400, 300));
        window->setContentView(view.get());
        view->setString(*String::withUTF8(text));
    }
    // The window is closed before the references go, so a shown window does not stay behind for
    // the next test or the next turn of a loop.
    ~TextViewWindow() { window->close(); }

    Ref<Window> window;
    Ref<TextView> view;
};

// The shared panel of the class, loaded, searching the view, with the switches off and the fields
// set.
FileFinder& preparedFinder(FileFinder& finder, TextView& view, const char* search, const char* replacement = "")
{
    // The panel is asked for first, because the lines below dereference its fields and buttons.
    EXPECT_TRUE(finder.findPanel());
    // The tests mostly pass a shared finder, which still points at the view of the test before, so
    // each one has to hand over its own view.
    finder.setTextObjectToSearchIn(&view);
    finder.findTextField()->setStringValue(*String::withUTF8(search));
    finder.replaceTextField()->setStringValue(*String::withUTF8(replacement));
    // Switches and status survive from one test to the next in a shared finder. Clearing them here
    // means that a status read later was written by the command under test.
    finder.ignoreCaseButton()->setState(0);
    finder.replaceSelectionButton()->setState(0);
    finder.statusField()->setStringValue(*""_s);
    // Returning the argument lets a test prepare and name the finder in one statement. A finder of
    // the derived class passes through as its base.
    return finder;
}

Pasteboard& findPasteboard() { return *Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Find)); }

void postApplicationNotification(const Key& name)
{
    // The notification carries the shared application as its sender. The tests check the effect
    // right after this call, so they count on the observers having run before it returns.
    NotificationCenter::defaultCenter().postNotificationName(name, &Application::sharedApplication());
}

// Ends the test program when the guarded step has not returned in time: a loop that never ends
// would otherwise hang the run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              // The wait gives false only when the limit has passed with done_ still unset. The
              // predicate covers false wake-ups, and also a step that ended before this thread
              // began to wait.
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "The guarded step did not end within its time limit\n");
                  // The main thread is still inside the guarded step, so a normal exit with its
                  // destructors is not possible. _Exit leaves at once, and status 1 makes the run
                  // count as failed.
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag is set under the mutex, so the change cannot fall between the thread's
            // check of done_ and its going to sleep, where the notification would be lost.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        // The thread uses the mutex, the condition and the flag, so it must have ended before they
        // are destroyed. Destroying a std::thread that is still joinable would also terminate the
        // program.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared last on purpose: members are initialised in this order, and the thread starts at
    // once in the constructor and uses the three members above.
    std::thread thread_;
};

} // namespace

// The selection splits the text in two sides. A forward search takes the side after it, a backward
// search the side before it, and only with wrap is the other side tried as well.
TEST(TextFinding, TheSelectionIsNeverSearchedAndTheSearchWrapsToTheOtherSide)
{
    struct Case {
        const char* text;
        const char* search;
        Range selection;
        // Flags that can be combined; 0 means forward and with case respected.
        unsigned options;
        bool wrap;
        Range expected;
    };
    const Range none = notFoundRange();
    // For "aaaa" with the selection {1, 2}, one "a" is left on each side, too short for "aa",
    // though the whole text holds it three times. In the last case each symbol takes two UTF-16
    // units, so the second one starts at 2 + 3 = 5 and has length 2.
    const Case cases[] = {
        // From a selection at the end forward: the first occurrence at the start, by wrapping.
        {"abc xx abc", "abc", {7, 3}, 0, true, {0, 3}},
        {"abc xx abc", "abc", {7, 3}, 0, false, none},
        // The only occurrence is the selection itself: nothing.
        {"abc xyz", "abc", {0, 3}, 0, true, none},
        {"abc xyz", "abc", {0, 3}, BackwardsSearch, true, none},
        // Backwards from the start with wrap: the last occurrence after the selection.
        {"abc abc abc", "abc", {0, 0}, BackwardsSearch, true, {8, 3}},
        {"abc abc abc", "abc", {0, 0}, BackwardsSearch, false, none},
        // Backwards from the middle: the nearest before the selection.
        {"abc abc abc", "abc", {8, 0}, BackwardsSearch, true, {4, 3}},
        // Forward from a caret in the middle: the next after it.
        {"abc abc abc", "abc", {5, 0}, 0, true, {8, 3}},
        // An occurrence across the selection's edge is neither before nor after it.
        {"aaaa", "aa", {1, 2}, 0, true, none},
        {"xaab", "aa", {0, 2}, 0, true, none},
        // Case.
        {"xABC", "abc", {0, 0}, 0, true, none},
        {"xABC", "abc", {0, 0}, CaseInsensitiveSearch, true, {1, 3}},
        // An empty search text, an empty text, a selection beyond the text.
        {"abc", "", {0, 0}, 0, true, none},
        {"", "abc", {0, 0}, 0, true, none},
        {"abc", "abc", {10, 4}, 0, true, {0, 3}},
        // Outside the basic plane: positions count UTF-16 units.
        {"\xF0\x9D\x9B\xBC x \xF0\x9D\x9B\xBC", "\xF0\x9D\x9B\xBC", {0, 2}, 0, true, {5, 2}},
    };
    for (const Case& c : cases) {
        Range found = findString(*String::withUTF8(c.text), *String::withUTF8(c.search), c.selection, c.options, c.wrap);
        // Location and length are compared apart, so that a failure shows which of the two is off.
        EXPECT_EQ(found.location, c.expected.location) << c.text << " / " << c.search << " from " << c.selection.location;
        EXPECT_EQ(found.length, c.expected.length) << c.text << " / " << c.search;
    }
}

// The text holds "two" at 4 and at 12. The steps build on each other, as each search starts from
// the selection the one before it left.
TEST(FileFinder, FindNextAndPreviousSelectWhatTheyFindAndFailuresSayNotFoundWithABeep)
{
    TextViewWindow shown("one two one two");
    FileFinder& finder = preparedFinder(FileFinder::sharedInstance(), *shown.view, "two");
    ASSERT_TRUE(finder.findNextButton());
    // The carriage return as key equivalent ties the Return key to the Next button.
    EXPECT_EQ(shownText(finder.findNextButton()->keyEquivalent().get()), "\r");
    EXPECT_EQ(shownText(finder.mainWin()->frameAutosaveName().get()), "Find");

    // A caret at 15 stands at the very end of the text, so nothing follows it and the hit at 4 can
    // only come from wrapping.
    shown.view->setSelectedRange({15, 0});
    finder.findNext(nullptr);
    EXPECT_EQ(shown.view->selectedRange(), (Range {4, 3})) << "wrapped to the start";
    EXPECT_EQ(shownText(finder.findString().get()), "two") << "the field's text is the search text";
    finder.findNext(nullptr);
    EXPECT_EQ(shown.view->selectedRange(), (Range {12, 3}));
    finder.findPrevious(nullptr);
    EXPECT_EQ(shown.view->selectedRange(), (Range {4, 3}));
    EXPECT_EQ(shownText(finder.statusField()->stringValue().get()), "");

    // A text that does not occur and an empty one must fail in the same way: one beep, the
    // message, and an untouched selection.
    for (const char* search : {"three", ""}) {
        SCOPED_TRACE(search);
        finder.findTextField()->setStringValue(*String::withUTF8(search));
        // The count runs on through the whole test program, so only the difference to a value
        // taken just before the command means anything.
        unsigned long beeps = Application::beepCount();
        finder.findNext(nullptr);
        EXPECT_EQ(Application::beepCount(), beeps + 1);
        EXPECT_EQ(shownText(finder.statusField()->stringValue().get()), "Not found");
        EXPECT_EQ(shown.view->selectedRange(), (Range {4, 3})) << "the selection stays";
    }
}

TEST(FileFinder, ReplaceAllCountsItsReplacementsInTheTextOrTheSelectionInEnglishAndGerman)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        bool inSelection;
        Range selection;
        bool ignoreCase;
        const char* expected;
        const char* status;
    };
    // In the second case the selection {2, 9} reaches from 2 to 11. The occurrences at 4 and 8 lie
    // inside it, the one at 0 begins before it and the one at 12 comes after it, so two are
    // replaced.
    const Case cases[] = {
        {"cat cat cat cat", "cat", "dog", false, {0, 0}, false, "dog dog dog dog", "4 replaced"},
        // Only the occurrences wholly inside the selection.
        {"cat cat cat cat", "cat", "dog", true, {2, 9}, false, "cat dog dog cat", "2 replaced"},
        {"Cat cAT cat", "cat", "x", false, {0, 0}, true, "x x x", "3 replaced"},
        {"Cat cAT cat", "cat", "x", false, {0, 0}, false, "Cat cAT x", "1 replaced"},
        // A replacement holding the search text is not searched again.
        {"a-a", "a", "aa", false, {0, 0}, false, "aa-aa", "2 replaced"},
        {"cat", "dog", "x", false, {0, 0}, false, "cat", "Not found"},
        {"cat", "", "x", false, {0, 0}, false, "cat", "Not found"},
    };
    for (int language : {0, 1}) {
        setUserLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " / " + c.search + (language ? " (German)" : ""));
            // Each case needs a fresh view, because Replace All changes the text. The finder is
            // the same shared one throughout.
            TextViewWindow shown(c.text);
            FileFinder& finder = preparedFinder(FileFinder::sharedInstance(), *shown.view, c.search, c.replacement);
            // The two switches are set after preparedFinder, which turns both off.
            finder.replaceSelectionButton()->setState(c.inSelection ? 1 : 0);
            finder.ignoreCaseButton()->setState(c.ignoreCase ? 1 : 0);
            shown.view->setSelectedRange(c.selection);
            unsigned long beeps = Application::beepCount();
            finder.replaceAll(nullptr);
            EXPECT_EQ(shownText(shown.view->string().get()), c.expected);
            std::string status = c.status;
            // The expected German status is made from the English one: "4 replaced" becomes "4
            // ersetzt" by exchanging the 8 letters of "replaced", while "Not found" has a
            // translation of its own.
            if (language == 1)
                status = status == "Not found" ? "Nicht gefunden" : status.replace(status.find("replaced"), 8, "ersetzt");
            EXPECT_EQ(shownText(finder.statusField()->stringValue().get()), status);
            // The test looks at the English status of the case, so it holds in both languages: one
            // beep when nothing was replaced, otherwise none.
            EXPECT_EQ(Application::beepCount(), beeps + (std::string(c.status) == "Not found" ? 1 : 0));
        }
    }
    // The language is shared by the whole program, so it goes back to English for the tests that
    // follow.
    setUserLanguage(0);
}

// The occurrences stay in the text when the view refuses the change. A loop that searched until
// none was left would never end here.
TEST(FileFinder, ReplaceAllInAViewThatRefusesEveryChangeEndsWithNotFound)
{
    TextViewWindow shown("cat cat cat cat cat");
    shown.view->setEditable(false);
    FileFinder& finder = preparedFinder(FileFinder::sharedInstance(), *shown.view, "cat", "dog");
    unsigned long beeps = Application::beepCount();
    {
        // The inner block ends the guard as soon as Replace All has returned, so the 30 seconds
        // cover that call alone.
        Watchdog limit(std::chrono::seconds(30));
        finder.replaceAll(nullptr);
    }
    EXPECT_EQ(shownText(shown.view->string().get()), "cat cat cat cat cat");
    // The status goes by the replacements made, not by the occurrences seen: five occurrences with
    // no change give "Not found" and one beep.
    EXPECT_EQ(shownText(finder.statusField()->stringValue().get()), "Not found");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

TEST(FileFinder, ReplaceChangesTheSelectionAndReplaceAndFindGoesOn)
{
    TextViewWindow shown("red red red");
    FileFinder& finder = preparedFinder(FileFinder::sharedInstance(), *shown.view, "red", "blue");
    shown.view->setSelectedRange({0, 3});
    finder.replaceAndFind(nullptr);
    EXPECT_EQ(shownText(shown.view->string().get()), "blue red red");
    // "blue" is one letter longer than "red", so the next occurrence has moved from 4 to 5. The
    // selection has to be worked out on the changed text.
    EXPECT_EQ(shown.view->selectedRange(), (Range {5, 3}));
    // The selection now covers the second "red", so a replacement would show in the text if the
    // view let it through.
    shown.view->setEditable(false);
    finder.replace(nullptr);
    EXPECT_EQ(shownText(shown.view->string().get()), "blue red red") << "a refused change is not made";

    // Without a text view there is nothing to replace in.
    finder.setTextObjectToSearchIn(nullptr);
    unsigned long beeps = Application::beepCount();
    finder.replace(nullptr);
    finder.replaceAll(nullptr);
    // One beep for each of the two commands.
    EXPECT_EQ(Application::beepCount(), beeps + 2);
}

TEST(FileFinder, ReturnInTheFindFieldFindsTheTypedWordAndThePanelGoesWhenItFound)
{
    TextViewWindow shown("alpha beta gamma beta");
    // The search field starts empty, so a hit on "beta" can only come from the typing below.
    FileFinder& finder = preparedFinder(FileFinder::sharedInstance(), *shown.view, "");
    finder.orderFrontFindPanel(nullptr);
    Window* panel = finder.mainWin();
    // The panel has to be the key window before text and keys are posted to it, and becoming key
    // takes some turns of the event loop.
    ASSERT_TRUE(runUntil([&] { return panel->isVisible() && panel->isKeyWindow(); }));
    postText(*panel, "beta");
    pressKey(*panel, Qt::Key_Return);
    // Typing and Return are handled by the event loop, so the test waits for the selection to
    // change instead of checking it at once. The first "beta" is at 6.
    ASSERT_TRUE(runUntil([&] { return shown.view->selectedRange() == Range {6, 4}; }))
        << shown.view->selectedRange().location;

    // The search goes on from {6, 4} to the second "beta" at 17, and since it found one, the panel
    // goes.
    finder.findNextAndOrderFindPanelOut(nullptr);
    EXPECT_EQ(shown.view->selectedRange(), (Range {17, 4}));
    EXPECT_FALSE(panel->isVisible());
}

TEST(TextFinder, TheSearchTextGoesToTheFindPasteboardWhenTheApplicationIsLeftOnlyWhenChanged)
{
    Pasteboard& pasteboard = findPasteboard();
    auto plainText = String::withUTF8(PasteboardType::String);
    // The shared finders put away what earlier tests typed.
    postApplicationNotification(ApplicationWillResignActiveNotification);

    // A finder of its own, apart from the shared ones, so its search text and its changed flag
    // start fresh.
    auto finder = make<FileFinder>();
    finder->setFindString(&*"needle"_s);
    EXPECT_TRUE(finder->findStringChangedSinceLastPasteboardUpdate());
    postApplicationNotification(ApplicationWillResignActiveNotification);
    EXPECT_EQ(shownText(pasteboard.stringForType(*plainText).get()), "needle");
    // Writing the text out clears the flag, which is what keeps the next leaving from writing it
    // again.
    EXPECT_FALSE(finder->findStringChangedSinceLastPasteboardUpdate());

    long count = pasteboard.changeCount();
    // Setting an equal text must not count as a change; the unchanged count of the pasteboard
    // below shows that nothing was written.
    finder->setFindString(&*"needle"_s);
    postApplicationNotification(ApplicationWillResignActiveNotification);
    EXPECT_EQ(pasteboard.changeCount(), count) << "an unchanged search text is not written again";

    // Another program's search text comes in when the application is entered again; an empty one
    // does not.
    pasteboard.declareTypes(*Array::withObjects({plainText}), nullptr);
    pasteboard.setString(*"haystack"_s, *plainText);
    postApplicationNotification(ApplicationDidBecomeActiveNotification);
    EXPECT_EQ(shownText(finder->findString().get()), "haystack");
    // A text taken from the pasteboard is not a change of the finder's own. If it were, the next
    // leaving would write it straight back.
    EXPECT_FALSE(finder->findStringChangedSinceLastPasteboardUpdate());
    pasteboard.setString(*""_s, *plainText);
    postApplicationNotification(ApplicationDidBecomeActiveNotification);
    EXPECT_EQ(shownText(finder->findString().get()), "haystack");

    // A new finder starts with the pasteboard's text.
    pasteboard.setString(*"pin"_s, *plainText);
    EXPECT_EQ(shownText(make<FileFinder>()->findString().get()), "pin");
}

TEST(SDMFileFinder, TheDocumentPanelLoadsItsOwnFormAndKeepsItsOwnSearchText)
{
    FileFinder& code = FileFinder::sharedInstance();
    SDMFileFinder& document = SDMFileFinder::sharedInstance();
    // The cast brings both pointers to the base class for the comparison. The document finder must
    // have its own instance and not hand out the one of its base class.
    ASSERT_NE(static_cast<FileFinder*>(&document), &code);
    EXPECT_EQ(&SDMFileFinder::sharedInstance(), &document) << "one shared instance";
    ASSERT_TRUE(document.findPanel());
    ASSERT_TRUE(code.findPanel());
    EXPECT_NE(document.mainWin(), code.mainWin());
    // The two panels keep their frames under different names, "Find" and "SDMFind", so neither
    // takes over the place of the other.
    EXPECT_EQ(shownText(document.mainWin()->frameAutosaveName().get()), "SDMFind");
    ASSERT_TRUE(document.findNextButton() && document.statusField() && document.replaceTextField());

    // The text holds "document" but not "code". Both finders search the same view, so a shared
    // search text or status would show at once: one has to succeed and the other to fail.
    TextViewWindow shown("text of a document");
    preparedFinder(code, *shown.view, "code");
    preparedFinder(document, *shown.view, "document");
    document.findNext(nullptr);
    code.findNext(nullptr);
    EXPECT_EQ(shownText(document.findString().get()), "document");
    EXPECT_EQ(shownText(code.findString().get()), "code");
    EXPECT_EQ(shownText(document.findTextField()->stringValue().get()), "document");
    // Read after the other panel has failed, so this also shows that its "Not found" did not reach
    // this panel.
    EXPECT_EQ(shownText(document.statusField()->stringValue().get()), "");
    EXPECT_EQ(shownText(code.statusField()->stringValue().get()), "Not found");
}
