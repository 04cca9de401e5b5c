/*
 * Checks what a window element in markup becomes: its style, frame, size limits, title, saved
 * frame and place in the document, and how the finished window lays itself out again and passes on
 * save, revert and export. The fixture loads markup into a carrier, finds windows and views by
 * their ids, and closes the windows before it shuts the carrier down. Many tests walk through a
 * table of cases, each with its own carrier. Expected sizes all build on one box whose space can
 * be fixed or can grow in one direction.
 */
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSSpace.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Windows/GSMarkupTagWindow.h"
#include "Facetta/Windows/GSWindow.h"
#include "Facetta/tests/LayoutTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A delegate that takes the document actions and notes each, with whether a field of its window
// was still being edited when the action came.
class ActionTaker : public Object, public WindowDelegate {
    OBJECT_CLASS(ActionTaker)
public:
    void save(Object* sender) { note("save:", sender); }
    void revert(Object* sender) { note("revert:", sender); }
    void exportObjects(Object* sender) { note("export:", sender); }

    // One entry per action in the order of arrival, such as "save: with sender"; the suffix shows
    // that the sender was handed on.
    std::vector<std::string> calls;
    // Optional; while it is null, fieldWasEditing stays empty.
    Ref<TextField> watchedField;
    std::vector<bool> fieldWasEditing;

private:
    void note(const char* action, Object* sender)
    {
        calls.push_back(std::string(action) + (sender ? " with sender" : ""));
        // The state is read inside the action, because afterwards it could no longer be told
        // whether the edit ended before or after the delegate was called.
        if (watchedField)
            fieldWasEditing.push_back(watchedField->isEditing());
    }
};

// A delegate that answers none of them.
class Bystander : public Object, public WindowDelegate {
    OBJECT_CLASS(Bystander)
};

} // namespace

// The window reaches a delegate's actions by these registered names, so a C++ method that is not
// listed here would count as not answered. Bystander registers none and so stands for that case.
DEFINE_CLASS(ActionTaker, Object,
    c.adopts<WindowDelegate>();
    c.method("save:", &ActionTaker::save);
    c.method("revert:", &ActionTaker::revert);
    c.method("export:", &ActionTaker::exportObjects););
DEFINE_CLASS(Bystander, Object, c.adopts<WindowDelegate>(););

namespace {

// A 100 by 50 space in a box; "valign"/"halign" expand make it grow.
const std::string fixedBox = R"(<vbox id="box"><space id="space" width="40" height="20"/></vbox>)";
// The markup counts in units of 2.5 points, so 40 by 20 becomes 100 by 50. Each variant frees a
// single direction, which leaves the other one locked.
const std::string tallBox = R"(<vbox id="box"><space id="space" width="40" height="20" valign="expand"/></vbox>)";
const std::string wideBox = R"(<vbox id="box"><space id="space" width="40" height="20" halign="expand"/></vbox>)";

// The attributes are inserted as they are. The name becomes the id under which the fixture looks
// the window up, so two windows in one document need different names.
std::string windowMarkup(const std::string& attributes, const std::string& content, const char* name = "w")
{
    return std::string("<window id=\"") + name + "\" " + attributes + ">" + content + "</window>";
}

class WindowTags : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    void TearDown() override
    {
        // Only carriers made through load() are listed here; a test that calls loadCarrier()
        // directly has to close and shut down its own.
        for (auto& carrier : carriers)
            closeAndShutDown(*carrier);
    }

    static void closeAndShutDown(GSMarkupCarrier& carrier)
    {
        // The windows are taken from the carrier, so they are closed before it shuts down. The
        // list may be null.
        if (Ref<Array> windows = carrier.windows()) {
            for (const auto& window : windows->elements())
                as<Window>(window.get())->close();
        }
        carrier.shutdown();
    }

    // Failure is thrown, since the ASSERT macros of GoogleTest work only in functions that return
    // void. Callers can therefore use the result without a null check.
    Ref<GSMarkupCarrier> loadCarrier(const std::string& objects)
    {
        auto carrier = loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(objects)), owner.get(), nullptr);
        if (!carrier)
            throw std::runtime_error("the markup did not load: " + objects);
        return carrier;
    }
    GSMarkupCarrier& load(const std::string& objects)
    {
        carriers.push_back(loadCarrier(objects));
        // The reference stays good when the vector grows, because the vector holds Refs and only
        // those move.
        return *carriers.back();
    }
    GSWindow& loadWindow(const std::string& attributes, const std::string& content)
    {
        return window(load(windowMarkup(attributes, content)));
    }
    static GSWindow& window(GSMarkupCarrier& carrier, const char* name = "w")
    {
        // An id that is missing and an object of another class both end in null here and then in
        // the exception.
        auto* window = as<GSWindow>(carrier.platformObjectForKey(String::withUTF8(name).get()));
        if (!window)
            throw std::runtime_error(std::string("no window ") + name);
        return *window;
    }
    template <class T>
    static T& view(GSMarkupCarrier& carrier, const char* name)
    {
        auto* view = as<T>(carrier.platformObjectForKey(String::withUTF8(name).get()));
        if (!view)
            throw std::runtime_error(std::string("no view ") + name);
        return *view;
    }
    // Opens the window and waits until the platform shows it, so that input reaches it.
    static void openAndExpose(GSWindow& window)
    {
        window.open();
        QWidget* top = topLevelWidgetOfWindow(window);
        // Qt makes the window handle only when the native window is created, so it may still be
        // null, and exposure is reported through events; hence the loop instead of a single check.
        runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
    }

    // Shared by all carriers of a test, and declared before them so that it is destroyed after
    // them.
    Ref<OwnerSpy> owner = make<OwnerSpy>();
    std::vector<Ref<GSMarkupCarrier>> carriers;
};

// The frame without the title bar: a titled frame of 120 by 92 gives 120 by 70. minSize and
// maxSize, by contrast, are checked as frame sizes.
Size contentSizeOf(Window& window) { return window.contentRectForFrame().size; }

} // namespace

TEST_F(WindowTags, TheStyleFollowsTheAttributesAndWhetherTheContentCanGrow)
{
    struct Case {
        const char* name;
        std::string attributes;
        std::string content;
        unsigned style;
    };
    // The values 7 and 15 differ by the resizable bit, which growing content sets unless the
    // markup says no. An explicit yes sets it for fixed content too. Modal windows and panels lose
    // the close and minimise buttons, and a borderless window keeps only the resizable bit.
    const std::vector<Case> cases {
        {"content that cannot grow", "", fixedBox, TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask},
        {"content that grows", "", tallBox, 15},
        {"modal", R"(modal="yes")", tallBox, TitledWindowMask | ResizableWindowMask},
        {"a panel class", R"(instanceOf="GSPanel")", wideBox, TitledWindowMask | ResizableWindowMask},
        {"borderless and resizable", R"(borderless="yes" resizable="yes")", fixedBox, ResizableWindowMask},
        {"resizable no over growing content", R"(resizable="no")", tallBox, 7},
        {"no title, close or minimise buttons", R"(titled="no" closable="NO" miniaturizable="n" resizable="yes")", fixedBox,
            ResizableWindowMask},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(loadWindow(test.attributes, test.content).styleMask(), test.style);
    }
    // Index 3 is the panel case, as each case added one carrier in table order; a case inserted
    // before it would shift the index.
    EXPECT_TRUE(as<GSPanel>(&window(*carriers[3])));
}

// The box keeps 10 points to every window edge, and a titled window adds its 22-point title bar:
// a 100 by 50 space gives a content of 120 by 70 and a frame of 120 by 92.
TEST_F(WindowTags, ContentThatCannotGrowLocksTheWindowAtItsMinimumAfterOpen)
{
    GSWindow& window = loadWindow("", fixedBox);
    EXPECT_EQ(contentSizeOf(window), makeSize(120, 70));
    EXPECT_EQ(window.frame().size, makeSize(120, 92));

    window.open();
    EXPECT_TRUE(window.isVisible());
    // Minimum and maximum are equal, so the size is locked. Both limits include the title bar,
    // hence 92 and not 70.
    EXPECT_EQ(window.minSize(), makeSize(120, 92));
    EXPECT_EQ(window.maxSize(), makeSize(120, 92));
    EXPECT_EQ(contentSizeOf(window), makeSize(120, 70));
}

TEST_F(WindowTags, ContentThatGrowsOneWayLocksTheOtherDirection)
{
    struct Case {
        const char* name;
        std::string content;
        Size maximumAtLoad;
        Size maximumAfterOpen;
    };
    // 10000000 is the maximum of a direction that is free to grow. The locked direction has its
    // minimum as maximum: 120 for the width, 92 for the height. The limits are already there after
    // loading, and opening must not change them.
    const std::vector<Case> cases {
        {"grows vertically", tallBox, makeSize(120, 10000000), makeSize(120, 10000000)},
        {"grows horizontally", wideBox, makeSize(10000000, 92), makeSize(10000000, 92)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GSWindow& window = loadWindow("", test.content);
        EXPECT_TRUE(window.styleMask() & ResizableWindowMask);
        EXPECT_EQ(window.minSize(), makeSize(120, 92));
        EXPECT_EQ(window.maxSize(), test.maximumAtLoad);
        window.open();
        EXPECT_EQ(window.minSize(), makeSize(120, 92));
        EXPECT_EQ(window.maxSize(), test.maximumAfterOpen);
    }
}

// The window's content rectangle is made at (20, 20); the content of fixedBox is 120 by 70.
TEST_F(WindowTags, MarginsSizesAndPlaceFollowTheAttributes)
{
    struct Case {
        const char* name;
        std::string attributes;
        Rect frame;
        // Where the box puts its child, checked where the content has its minimum size.
        std::optional<Point> spaceOrigin;
    };
    // Zero is ignored as a size but counts as a position, and a position may be negative. The
    // height attribute sets the whole frame, so 300 stays 300, while a contentHeight of 100 gets
    // the title bar on top and gives 122. Without margins the frame is 100 by 50 + 22 = 72.
    const std::vector<Case> cases {
        {"defaults", "", makeRect(20, 20, 120, 92), makePoint(10, 10)},
        {"suppressMargin", R"(suppressMargin="yes")", makeRect(20, 20, 100, 72), makePoint(0, 0)},
        {"width 0 is ignored, x 0 moves", R"(width="0" x="0")", makeRect(0, 20, 120, 92), makePoint(10, 10)},
        {"y and height", R"(y="-30" height="300")", makeRect(20, -30, 120, 300), std::nullopt},
        {"content width", R"(contentWidth="300")", makeRect(20, 20, 300, 92), std::nullopt},
        // A new content height keeps the top edge where it was.
        {"content height", R"(contentHeight="100" contentWidth="0")", makeRect(20, -10, 120, 122), std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GSMarkupCarrier& carrier = load(windowMarkup(test.attributes, fixedBox));
        // For the content height case the top edge lies at 20 + 92 = 112, so a frame of 122 has to
        // start at 112 - 122 = -10.
        EXPECT_EQ(window(carrier).frame(), test.frame);
        if (test.spaceOrigin) {
            EXPECT_EQ(view<GSSpace>(carrier, "space").frame().origin, *test.spaceOrigin);
        }
    }
}

TEST_F(WindowTags, SizeLimitAttributesReplaceTheComputedOnes)
{
    struct Case {
        const char* name;
        std::string attributes;
        std::string content;
        Size minimum;
        Size maximum;
    };
    // With fixed content, one usable minimum frees the maximum in both directions, and the minimum
    // that was not given, or was negative, stays the computed one. With tallBox, maxWidth 0 sets
    // no limit but still lifts the lock at 120, whereas maxHeight alone leaves that lock in place.
    const std::vector<Case> cases {
        {"minimum width", R"(minWidth="300")", fixedBox, makeSize(300, 92), makeSize(10000000, 10000000)},
        {"minimum height", R"(minHeight="200" minWidth="-5")", fixedBox, makeSize(120, 200), makeSize(10000000, 10000000)},
        {"both maxima", R"(maxWidth="400" maxHeight="500")", fixedBox, makeSize(120, 92), makeSize(400, 500)},
        {"maxWidth 0 keeps a growing width free", R"(maxWidth="0")", tallBox, makeSize(120, 92), makeSize(10000000, 10000000)},
        {"maxHeight over locked width", R"(maxHeight="700")", tallBox, makeSize(120, 92), makeSize(120, 700)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GSWindow& window = loadWindow(test.attributes, test.content);
        EXPECT_EQ(window.minSize(), test.minimum);
        EXPECT_EQ(window.maxSize(), test.maximum);
    }
}

TEST_F(WindowTags, TitleBackgroundAndReleaseFollowTheAttributes)
{
    GSWindow& plain = window(load(windowMarkup("", fixedBox, "plain")), "plain");
    EXPECT_EQ(plain.title()->utf8(), "");
    EXPECT_FALSE(plain.isReleasedWhenClosed());
    // Loading alone shows nothing; a window appears when it is opened or when its markup has
    // visible="yes", as the second window here.
    EXPECT_FALSE(plain.isVisible());

    // A title also serves as autosave name. Without this switch the window would read and write a
    // frame in the user defaults, under the same name that the autosave test uses.
    GSMarkupTagWindow::setSuppressAutoSaveFrame(true);
    // The switch is static and would reach into later tests; the guard resets it even when an
    // ASSERT leaves the test early.
    ScopeGuard autosaveBack([] { GSMarkupTagWindow::setSuppressAutoSaveFrame(false); });
    GSWindow& set = loadWindow(R"(title="Adressen" releasedWhenClosed="yes" backgroundColor="ff0000" visible="yes")", fixedBox);
    EXPECT_EQ(set.title()->utf8(), "Adressen");
    EXPECT_TRUE(set.isReleasedWhenClosed());
    ASSERT_TRUE(set.backgroundColor());
    EXPECT_EQ(set.backgroundColor()->redComponent(), 1.0);
    EXPECT_TRUE(set.isVisible());
    EXPECT_TRUE(set.isKeyWindow());
}

TEST_F(WindowTags, TheFrameIsSavedUnderTheAutosaveNameOrTheTitleAndComesBackAtTheNextLoad)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    // The defaults can outlast the process, so a frame left behind could change the next run. The
    // keys are "NSWindow Frame " followed by the autosave name.
    ScopeGuard forget([&] {
        defaults.removeObjectForKey(*"NSWindow Frame Adressen"_s);
        defaults.removeObjectForKey(*"NSWindow Frame Liste"_s);
    });
    const std::string titled = windowMarkup(R"(title="Adressen" resizable="yes")", fixedBox);
    {
        // Held locally and not through load(), because this window has to be closed before the
        // next load reads the frame.
        auto carrier = loadCarrier(titled);
        GSWindow& first = window(*carrier);
        EXPECT_EQ(first.frameAutosaveName()->utf8(), "Adressen");
        // Nothing here asks for saving; setting the frame and closing the window must be enough to
        // store it.
        first.setFrame(makeRect(33, 44, 300, 200), false);
        closeAndShutDown(*carrier);
    }
    {
        auto carrier = loadCarrier(titled);
        // Without the saved frame, this markup would give (20, 20) and 120 by 92.
        EXPECT_EQ(window(*carrier).frame(), makeRect(33, 44, 300, 200)) << "the frame of the last load";
        closeAndShutDown(*carrier);
    }
    {
        auto carrier = loadCarrier(windowMarkup(R"(title="Adressen" autosaveName="Liste")", fixedBox));
        EXPECT_EQ(window(*carrier).frameAutosaveName()->utf8(), "Liste") << "the autosave name wins over the title";
        closeAndShutDown(*carrier);
    }
    GSMarkupTagWindow::setUseAutoSaveFrame(false);
    ScopeGuard autosaveBack([] { GSMarkupTagWindow::setUseAutoSaveFrame(true); });
    // setUseAutoSaveFrame and setSuppressAutoSaveFrame turn the same switch in opposite
    // directions.
    EXPECT_TRUE(GSMarkupTagWindow::isAutoSaveFrameSuppressed());
    GSWindow& suppressed = window(load(titled));
    EXPECT_EQ(suppressed.frameAutosaveName()->utf8(), "");
    // The frame saved under "Adressen" is still in the defaults, as the guard removes it only at
    // the end. The default frame therefore shows that a suppressed load does not read it.
    EXPECT_EQ(suppressed.frame(), makeRect(20, 20, 120, 92));
}

TEST_F(WindowTags, RelayoutGrowsTheWindowToGrownContentAndNeverShrinksIt)
{
    GSMarkupCarrier& carrier = load(windowMarkup("", fixedBox));
    // The local variable hides the fixture's method of the same name from its own initialiser on,
    // so the call needs this->.
    GSWindow& window = this->window(carrier);
    auto& space = view<GSSpace>(carrier, "space");
    window.open();

    space.setWidth(80);
    auto& box = view<GSBoxView>(carrier, "box");
    // This only measures the box again: 80 units are 200 points, plus 10 on each side gives 220.
    // The window keeps its size until relayout() is called on it.
    GSWindow::relayoutContentView(&box);
    EXPECT_EQ(box.minimumSizeForContent(), makeSize(220, 70)) << "measured again";
    window.open();
    EXPECT_EQ(contentSizeOf(window), makeSize(120, 70)) << "neither measuring nor opening a shown window resizes it";

    window.relayout();
    EXPECT_EQ(contentSizeOf(window), makeSize(220, 70));
    EXPECT_EQ(window.minSize(), makeSize(220, 92));
    // The space gets all the width inside the margins, 220 - 20 = 200.
    EXPECT_EQ(space.frame(), makeRect(10, 10, 200, 50));

    space.setWidth(10);
    window.relayout();
    EXPECT_EQ(contentSizeOf(window), makeSize(220, 70)) << "the window keeps its size";
    // The minimum does follow the smaller content, 10 * 2.5 + 20 = 45, so the window can be made
    // narrower although it does not shrink by itself.
    EXPECT_EQ(window.minSize(), makeSize(45, 92));

    Rect frame = window.frame();
    // The window is wider than its minimum and the content has not changed since the last
    // relayout, so the frame must stay exactly as it is.
    window.relayoutPostA();
    EXPECT_EQ(window.frame(), frame);
}

TEST_F(WindowTags, ContentWithoutBoxIsLoggedAndTheWindowIsMadeAnyway)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> logged;
    };
    // The second case loads an object that is not a view. It cannot take the margin setting, which
    // logs one more line, and then the window counts as having no content view either.
    const std::vector<Case> cases {
        {"no content", "", {"Warning: no contentView"}},
        {"content that is no view", R"(<instance instanceOf="QuietSpy"/>)",
            {"does not respond to setHasWindowMargin:", "Warning: no contentView"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Created before the load, because the warnings come while the window is being built. It
        // stays in place for the message from relayout() below.
        LogCapture log;
        GSWindow& window = loadWindow("", test.content);
        for (const auto& line : test.logged)
            EXPECT_TRUE(log.containsText(line)) << line;
        EXPECT_EQ(contentSizeOf(window), makeSize(162, 100));
        // Without a box there is nothing to measure: relayout() logs the problem and leaves the
        // size alone.
        window.relayout();
        EXPECT_TRUE(log.containsText("should conform to GSBoxProtocol"));
        EXPECT_EQ(contentSizeOf(window), makeSize(162, 100));
    }
}

TEST_F(WindowTags, APanelNeverBecomesMainWhileAWindowMayBeKeptFromIt)
{
    GSWindow& panel = window(load(windowMarkup(R"(instanceOf="GSPanel")", fixedBox, "panel")), "panel");
    GSWindow& plain = window(load(windowMarkup("", fixedBox, "plain")), "plain");
    // The order matters: the plain window becomes main first, and the panel opened after it must
    // not take that over.
    plain.open();
    panel.open();
    // Sent by name, the call reaches the panel's setter and still has no effect, as a panel
    // answers false regardless of the value.
    panel.perform(Selector("setCanBecomeMainWindow:"), {Number::numberWithBool(true)});
    EXPECT_FALSE(panel.canBecomeMainWindow());
    panel.makeMainWindow();
    EXPECT_FALSE(panel.isMainWindow());
    EXPECT_TRUE(plain.isMainWindow());

    EXPECT_TRUE(plain.canBecomeMainWindow());
    plain.setCanBecomeMainWindow(false);
    EXPECT_FALSE(plain.canBecomeMainWindow());
    // Main and key are separate settings; giving up the one leaves the other untouched.
    EXPECT_TRUE(plain.canBecomeKeyWindow());
    plain.setCanBecomeKeyWindow(false);
    EXPECT_FALSE(plain.canBecomeKeyWindow());
    plain.makeKeyWindow();
    EXPECT_FALSE(plain.isKeyWindow());
}

TEST_F(WindowTags, TheFirstWindowOfADocumentIsItsRoot)
{
    GSMarkupCarrier& one = load(windowMarkup("", fixedBox, "only"));
    EXPECT_EQ(one.rootWindow(), &window(one, "only"));
    // The answer is null here and not an empty array, so callers have to test it before they
    // count.
    EXPECT_FALSE(one.windowsWithoutRootWindow()) << "one window leaves none besides the root";

    // Order in the document decides which window is the root. The second window has no content and
    // is still listed.
    GSMarkupCarrier& two = load(windowMarkup("", fixedBox, "first") + windowMarkup("", "", "second"));
    EXPECT_EQ(two.rootWindow(), &window(two, "first"));
    ASSERT_TRUE(two.windowsWithoutRootWindow());
    ASSERT_EQ(two.windowsWithoutRootWindow()->count(), 1u);
    EXPECT_EQ(two.windowsWithoutRootWindow()->objectAtIndex(0), &window(two, "second"));
}

TEST_F(WindowTags, SaveAndRevertGoToTheMainWinOrTheDelegateAndOtherActionsOnlyToADelegateThatTakesThem)
{
    enum class Delegate { Taker, Bystander, None };
    struct Case {
        const char* name;
        const char* action;
        Delegate delegate;
        bool withMainWin;
        std::vector<std::string> ownCalls;
        std::vector<std::string> mainWinCalls;
        // Expected rise of the beep count during the one action.
        unsigned long beeps;
    };
    // A main window, when set, takes save and revert ahead of the window's own delegate. Otherwise
    // they go to the delegate, and one that does not answer causes a beep and a log line, while
    // having no delegate stays silent. Export goes to the delegate only, never to the main window,
    // and is dropped silently when nobody takes it.
    const std::vector<Case> cases {
        {"save to the delegate", "save:", Delegate::Taker, false, {"save: with sender"}, {}, 0},
        {"revert to the delegate", "revert:", Delegate::Taker, false, {"revert: with sender"}, {}, 0},
        {"save to the main window", "save:", Delegate::Taker, true, {}, {"save: with sender"}, 0},
        {"revert to the main window", "revert:", Delegate::Bystander, true, {}, {"revert: with sender"}, 0},
        {"save to a delegate that does not answer", "save:", Delegate::Bystander, false, {}, {}, 1},
        {"save without delegate", "save:", Delegate::None, false, {}, {}, 0},
        {"export to the delegate", "export:", Delegate::Taker, false, {"export: with sender"}, {}, 0},
        {"export to a delegate that does not answer", "export:", Delegate::Bystander, false, {}, {}, 0},
        {"export is not passed to the main window", "export:", Delegate::None, true, {}, {}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GSMarkupCarrier& carrier = load(windowMarkup("", fixedBox) + windowMarkup("", fixedBox, "main"));
        GSWindow& window = this->window(carrier);
        GSWindow& mainWindow = this->window(carrier, "main");
        auto taker = make<ActionTaker>();
        auto bystander = make<Bystander>();
        // Attached to the second window in every case, linked or not, so an action that strays
        // there is noticed.
        auto mainTaker = make<ActionTaker>();
        // The two classes are unrelated pointer types to the conditional operator, so one side is
        // cast to their common base Object.
        if (test.delegate != Delegate::None)
            window.setDelegate(test.delegate == Delegate::Taker ? static_cast<Object*>(taker.get()) : bystander.get());
        mainWindow.setDelegate(mainTaker.get());
        // Linked by key here, whereas the next test uses the setter.
        if (test.withMainWin)
            window.takeValueForKey(&mainWindow, "mainWin"_key);
        auto sender = make<QuietSpy>();
        LogCapture log;
        // The count is a running total for the whole application, so only the difference belongs
        // to this action. It and the log start after loading, which keeps messages from the load
        // out.
        unsigned long beepsBefore = Application::beepCount();

        // Performed by name, since the window's own C++ methods are not the subject here but its
        // answer to an action sent at run time.
        window.perform(Selector(test.action), {Ref<Object>(sender)});

        EXPECT_EQ(taker->calls, test.ownCalls);
        EXPECT_EQ(mainTaker->calls, test.mainWinCalls);
        EXPECT_EQ(Application::beepCount() - beepsBefore, test.beeps);
        // The log line and the beep go together: either both come or neither does.
        EXPECT_EQ(log.containsText(std::string("does not respond to ") + test.action), test.beeps > 0);
    }
}

TEST_F(WindowTags, MainWindowsThatNameEachOtherStopInsteadOfLooping)
{
    GSMarkupCarrier& carrier = load(windowMarkup("", fixedBox) + windowMarkup("", fixedBox, "other"));
    GSWindow& window = this->window(carrier);
    GSWindow& other = this->window(carrier, "other");
    window.setMainWin(&other);
    other.setMainWin(&window);
    LogCapture log;
    // The save goes from window to other and would come back to window. That the call returns at
    // all is half of the check; the log line below is the other half.
    window.save(nullptr);
    EXPECT_TRUE(log.containsText("passes save: back to itself"));
}

TEST_F(WindowTags, SaveAndCloseEndTheEditUnderWay)
{
    GSMarkupCarrier& carrier = load(windowMarkup("", fixedBox));
    GSWindow& window = this->window(carrier);
    auto field = make<TextField>(makeRect(0, 0, 100, 24));
    view<GSBoxView>(carrier, "box").registerView(*field, 0, 0);
    auto taker = make<ActionTaker>();
    taker->watchedField = field;
    window.setDelegate(taker.get());
    // The window must be on screen before text is posted, or the input would not reach the field.
    openAndExpose(window);
    auto typeInto = [&](const char* text) {
        ASSERT_TRUE(window.makeFirstResponder(field.get()));
        postText(window, text);
        // Posted text only waits in a queue; the field is being edited once it has been delivered.
        deliverPostedInput();
        ASSERT_TRUE(field->isEditing());
    };

    typeInto("abc");
    window.save(nullptr);
    // One entry means that the delegate was called once, and false means that the field had
    // already given up its edit by then.
    EXPECT_EQ(taker->fieldWasEditing, std::vector<bool> {false}) << "the edit ended before the delegate saved";
    EXPECT_EQ(field->stringValue()->utf8(), "abc");

    typeInto("de");
    // The expected text is read from the field, so the check holds whether "de" replaced the old
    // "abc" or was added to it.
    std::string typed = field->displayedText()->utf8();
    window.close();
    EXPECT_FALSE(field->isEditing());
    // Closing must keep the typed text as the field's value and not throw it away with the edit.
    EXPECT_EQ(field->stringValue()->utf8(), typed);
    EXPECT_FALSE(window.isVisible());
}
