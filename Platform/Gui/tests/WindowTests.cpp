/*
 * Exercises windows from creation to closing: frame arithmetic, key and main status, saved frames,
 * placement on the screen, and the native widgets behind the views. Many tests compare two sides,
 * what the window object says and what its Qt widget shows. The Qt side can lag behind, so
 * activation and widget deletion are awaited with runUntil while the window's own state is checked
 * at once. Some tests change state shared by the whole process, such as the defaults or the main
 * menu, and put it back before they end.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Platform/Gui/Windows/WindowNative.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A close button of its own window: its click closes the window it lies in.
class CloseButtonView : public View {
    OBJECT_CLASS(CloseButtonView)
public:
    // Sits at the origin of its superview, the lower left corner when that is unflipped, and a
    // test clicks there.
    CloseButtonView() : View(makeRect(0, 0, 40, 20)) {}
    // The window closes while this handler is still running, so the view is let go from inside its
    // own event.
    void mouseDown(Event* event) override { window()->close(); }
};

} // namespace

DEFINE_CLASS(CloseButtonView, View);

TEST(Windows, TheFrameIsTheContentPlusTheTitleBar)
{
    struct Case {
        unsigned styleMask;
        Rect content;
        Rect frame;
    };
    // The title bar adds 22 points above the content, 100 + 22 = 122, and leaves the origin alone
    // because y runs upwards. Being resizable adds nothing to the frame.
    const Case cases[] = {
        {TitledWindowMask | ClosableWindowMask, makeRect(20, 20, 162, 100), makeRect(20, 20, 162, 122)},
        {ResizableWindowMask, makeRect(0, 0, 100, 50), makeRect(0, 0, 100, 50)},
        {BorderlessWindowMask, makeRect(5, 6, 7, 8), makeRect(5, 6, 7, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.styleMask));
        EXPECT_EQ(Window::frameRectForContentRect(c.content, c.styleMask), c.frame);
        EXPECT_EQ(Window::contentRectForFrameRect(c.frame, c.styleMask), c.content);
        // The constructor takes the content rectangle; the frame follows from it and the style.
        auto window = make<Window>(c.content, c.styleMask);
        EXPECT_EQ(window->frame(), c.frame);
        EXPECT_EQ(window->contentView()->frame(), Rect({{0, 0}, c.content.size}));
    }
}

TEST(Windows, KeyAndMainChangesArePostedAndPanelsNeverBecomeMain)
{
    std::vector<std::string> posted;
    auto& center = NotificationCenter::defaultCenter();
    // Declared after the log that the observers write to by reference, so the tokens are destroyed
    // before it.
    std::vector<ObserverToken> tokens;
    for (const Key* name : {&WindowDidBecomeKeyNotification, &WindowDidResignKeyNotification, &WindowDidBecomeMainNotification,
             &WindowDidResignMainNotification}) {
        // The null object asks for these notifications from any window. The cast relies on their
        // sender being a window.
        tokens.push_back(center.observe(name, nullptr, [&](Notification& notification) {
            posted.push_back(notification.name()->utf8() + " " + static_cast<Window&>(*notification.object()).title()->utf8());
        }));
    }
    auto first = make<Window>(makeRect(100, 100, 100, 100), TitledWindowMask);
    // The titles are set before showing, as the log tells the windows apart by title.
    first->setTitle(*"first"_s);
    auto panel = make<Panel>(makeRect(300, 100, 100, 100), TitledWindowMask);
    panel->setTitle(*"panel"_s);
    first->makeKeyAndOrderFront(nullptr);
    panel->makeKeyAndOrderFront(nullptr);
    panel->orderOut(nullptr);

    // The panel takes key status from the first window without any change of main. Ordering it out
    // gives key back, and since the first window stayed main throughout, no second main
    // notification appears.
    EXPECT_EQ(posted, (std::vector<std::string> {"NSWindowDidBecomeKeyNotification first", "NSWindowDidBecomeMainNotification first",
                          "NSWindowDidResignKeyNotification first", "NSWindowDidBecomeKeyNotification panel",
                          "NSWindowDidResignKeyNotification panel", "NSWindowDidBecomeKeyNotification first"}));
    EXPECT_TRUE(first->isMainWindow());
    first->close();
}

TEST(Windows, ASavedFrameOffEveryScreenComesBackOnscreen)
{
    Ref<Screen> screen = Screen::mainScreen();
    ASSERT_TRUE(screen);
    auto& defaults = UserDefaults::standardUserDefaults();
    // Puts a frame far outside the screen under the key that the autosave name "Faraway" leads to,
    // before any window asks for that name.
    defaults.setObjectForKey(String::withUTF8("5000 -3000 300 200 0 0 800 600").get(), *"NSWindow Frame Faraway"_s);
    auto window = make<Window>(makeRect(10, 10, 100, 100), TitledWindowMask | ResizableWindowMask);
    // Taking the name also restores the stored frame, so the size changes from 100 by 100 to 300
    // by 200 and only the position is corrected.
    ASSERT_TRUE(window->setFrameAutosaveName(*"Faraway"_s));

    EXPECT_EQ(window->frame().size, makeSize(300, 200));
    EXPECT_TRUE(intersectsRect(window->frame(), screen->visibleFrame()));
    // The restored frame is saved at once, and every change after it.
    window->setFrameOrigin(makePoint(40, 50));
    // The first 14 characters hold the x, y, width and height of the new frame; the rest of the
    // entry is not compared.
    EXPECT_EQ(defaults.stringForKey(*"NSWindow Frame Faraway"_s)->utf8().substr(0, 14), "40 50 300 200 ");

    auto other = make<Window>(makeRect(10, 10, 100, 100), TitledWindowMask);
    // The first window still holds the name, so a second one is refused it.
    EXPECT_FALSE(other->setFrameAutosaveName(*"Faraway"_s));
    // The standard defaults are shared, and an entry left here would give its frame to a later
    // window of that name.
    defaults.removeObjectForKey(*"NSWindow Frame Faraway"_s);
}

TEST(Windows, AWindowIsShownWithItsTitleBarOnTheScreen)
{
    Ref<Screen> screen = Screen::mainScreen();
    ASSERT_TRUE(screen);
    // The expected frames are worked out from this area, so the cases do not depend on the size of
    // the screen the tests run on.
    Rect visible = screen->visibleFrame();
    struct Case {
        const char* name;
        unsigned styleMask;
        // The y of the upper edge asked for, from which the height is subtracted to get the
        // origin.
        double top;
        double height;
        Rect expected;
    };
    double x = visible.minX() + 30;
    // A window 200 high asked for with its top 150 above the area ends with its top at the edge. A
    // taller one keeps its top there too and runs out at the bottom, unless it is resizable and
    // can be cut to the area's height. The borderless one keeps its origin, 150 - 200 = 50 below
    // the edge.
    const Case cases[] = {
        {"fits", TitledWindowMask, visible.maxY() - 10, 200, makeRect(x, visible.maxY() - 210, 300, 200)},
        {"top above the screen moves down", TitledWindowMask, visible.maxY() + 150, 200,
            makeRect(x, visible.maxY() - 200, 300, 200)},
        {"taller than the screen keeps its size", TitledWindowMask, visible.maxY() + 50, visible.size.height + 100,
            makeRect(x, visible.maxY() - visible.size.height - 100, 300, visible.size.height + 100)},
        {"resizable and taller shrinks to the room", TitledWindowMask | ResizableWindowMask, visible.maxY() + 50,
            visible.size.height + 100, makeRect(x, visible.minY(), 300, visible.size.height)},
        {"borderless stays where it was put", BorderlessWindowMask, visible.maxY() + 150, 200,
            makeRect(x, visible.maxY() - 50, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = make<Window>(makeRect(0, 0, 100, 100), c.styleMask);
        window->setFrame(makeRect(x, c.top - c.height, 300, c.height), false);
        window->orderFront(nullptr);
        EXPECT_EQ(window->frame(), c.expected);
        window->close();
    }

    // With the menu bar the window layer puts between title bar and content, the top edge of the
    // window the desktop shows is on the screen.
    auto item = make<MenuItem>(*"File"_s, std::nullopt, *String::string());
    item->setSubmenu(make<Menu>(*"File"_s).get());
    auto mainMenu = make<Menu>(*"Main"_s);
    mainMenu->addItem(*item);
    // The main menu belongs to the application, so it has to be in place before the window is
    // shown and is removed again at the end.
    Application::sharedApplication().setMainMenu(mainMenu.get());
    auto window = make<Window>(makeRect(0, 0, 100, 100), TitledWindowMask);
    // The origin lies on the upper edge of the visible area, so the whole window starts above it
    // and has to be moved down.
    window->setFrame(makeRect(x, visible.maxY(), 300, 200), false);
    window->orderFront(nullptr);
    // Without a menu bar of some height the next check would prove nothing about it.
    EXPECT_GT(window->native().menuBarHeight(), 0);
    // Qt leaves the desktop's title bar out of geometry(), so the widget's top must lie one title
    // bar height below the top of the available area.
    EXPECT_EQ(window->native().top->geometry().top(), QGuiApplication::primaryScreen()->availableGeometry().top() + Window::TitleBarHeight);
    window->close();
    Application::sharedApplication().setMainMenu(nullptr);
}

// A hidden window's views get their widgets when it is shown or one of them is asked for: all of
// them at once, each inside its superview's, placed and showing what was set on the views before.
TEST(Windows, AHiddenWindowsViewsGetTheirWidgetsWithWhatWasSetBefore)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "a widget asked for");
        auto window = make<Window>(makeRect(100, 100, 300, 200), TitledWindowMask);
        View& content = *window->contentView();
        auto box = make<View>(makeRect(10, 10, 200, 150));
        auto inner = make<View>(makeRect(5, 5, 50, 40));
        auto field = make<TextField>(makeRect(20, 100, 150, 22));
        auto hidden = make<View>(makeRect(60, 5, 20, 20));
        content.addSubview(*box);
        box->addSubview(*inner);
        box->addSubview(*field);
        box->addSubview(*hidden);
        // No widget has been asked for yet, so the text and the disabled state have to be carried
        // over when one is made.
        field->setStringValue(*"Anna"_s);
        field->setEnabled(false);
        hidden->setHidden(true);
        // Changed after the subviews were added, so a widget placed from the box's first frame
        // would fail the geometry check.
        box->setFrame(makeRect(30, 20, 220, 160));

        // The other branch asks only for the widget of a nested view, yet the checks below expect
        // widgets for the whole tree.
        if (shown)
            window->makeKeyAndOrderFront(nullptr);
        else
            nativeWidgetOfView(*inner);
        EXPECT_EQ(nativeWidgetOfView(content)->parentWidget(), contentAreaOfWindow(*window));
        for (View* view : std::initializer_list<View*> {box.get(), inner.get(), field.get(), hidden.get()}) {
            QWidget* widget = nativeWidgetOfView(*view);
            EXPECT_EQ(widget->parentWidget(), nativeWidgetOfView(*view->superview()));
            // The expected place is computed from the view's frame, the superview's bounds and its
            // flippedness, so it holds for either direction of y.
            EXPECT_EQ(widget->geometry(), qtRectForFrame(view->frame(), view->superview()->bounds(), view->superview()->isFlipped()));
        }
        auto* edit = dynamic_cast<QLineEdit*>(nativeWidgetOfView(*field));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), "Anna");
        EXPECT_FALSE(edit->isEnabled());
        // isHidden() reports the widget's own hidden state, so it holds in both passes.
        // isVisible() also needs the ancestors to be shown, so for the inner view it follows the
        // window.
        EXPECT_TRUE(nativeWidgetOfView(*hidden)->isHidden());
        EXPECT_EQ(nativeWidgetOfView(*inner)->isVisible(), shown);
        window->close();
    }
}

TEST(Windows, ClosingAWindowLeavesNoLiveViewsAndItsWidgetsGo)
{
    // Weak references and a guarded pointer watch the objects without keeping them alive.
    WeakRef<View> content;
    WeakRef<View> subview;
    QPointer<QWidget> subviewWidget;
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    {
        // The strong reference ends with this block, so from here on the test itself no longer
        // keeps the view alive.
        auto button = make<CloseButtonView>();
        window->contentView()->addSubview(*button);
        content = window->contentView();
        subview = button.get();
        subviewWidget = nativeWidgetOfView(*button);
    }
    // Pixel y 90 in content 100 high is 10 above the bottom, inside the 40 by 20 button at the
    // origin.
    postMousePress(*window, 10, 90);
    postMouseRelease(*window, 10, 90);
    deliverPostedInput();

    EXPECT_FALSE(window->isVisible());
    // The test still holds the window, so its views must go because it closed and not because it
    // was destroyed.
    EXPECT_EQ(content.get(), nullptr);
    EXPECT_EQ(subview.get(), nullptr);
    // The widget may outlive the views for a moment, so its deletion is awaited while the event
    // loop runs.
    EXPECT_TRUE(runUntil([&] { return subviewWidget.isNull(); }));
}

// Something else (a binding, a controller) may hold a control after its window went: the control
// stays usable, and ending it later leaves the widget its window took along alone.
TEST(Windows, AControlThatOutlivesItsWindowStaysUsableAndEndsCleanly)
{
    // Held outside the block below, so the field outlives both the window and its own widget.
    Ref<TextField> field = make<TextField>(makeRect(10, 10, 150, 24));
    QPointer<QWidget> fieldWidget;
    {
        auto window = makeShownWindow(makeRect(100, 100, 200, 100));
        window->contentView()->addSubview(*field);
        fieldWidget = nativeWidgetOfView(*field);
        // Makes sure a widget existed, since otherwise waiting for it to vanish would succeed at
        // once.
        ASSERT_FALSE(fieldWidget.isNull());
        window->close();
    }
    ASSERT_TRUE(runUntil([&] { return fieldWidget.isNull(); })) << "the window's widgets go with it";
    // The widget is gone by now, so the value has to be kept by the control itself.
    field->setStringValue(*"still here"_s);
    EXPECT_EQ(field->stringValue()->utf8(), "still here");
    // Gives up the test's reference while the widget is already deleted, so any cleanup in the
    // control must not touch it.
    field = nullptr;
}

TEST(Windows, ADelegateCanKeepAWindowOpen)
{
    struct Refusing : Object, WindowDelegate {
        bool windowShouldClose(Window*) override { return false; }
    };
    auto window = makeShownWindow(makeRect(100, 100, 100, 100));
    Refusing refusing;
    // The object lives on the stack, and the extra reference keeps balanced retains and releases
    // by others from bringing its count to zero.
    refusing.retain();
    window->setDelegate(&refusing);
    window->performClose(nullptr);
    EXPECT_TRUE(window->isVisible());
    // Lets the second performClose through, and also drops the pointer before the delegate goes
    // out of scope, which happens before the window does.
    window->setDelegate(nullptr);
    window->performClose(nullptr);
    EXPECT_FALSE(window->isVisible());
}

// The desktop may activate another window while an activation the program asked for is still
// pending, and never grant that one: the program's key window then differs from the desktop's
// active one. Making the key window key again asks the desktop once more.
TEST(Windows, MakingTheKeyWindowKeyAgainActivatesItWhenTheDesktopHasAnotherActive)
{
    auto front = make<Window>(makeRect(100, 100, 200, 200), TitledWindowMask);
    auto other = make<Window>(makeRect(350, 100, 200, 200), TitledWindowMask);
    // Shown first, so that the front window is the one that ends up key.
    other->makeKeyAndOrderFront(nullptr);
    front->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(runUntil([&] { return front->native().top->isActiveWindow(); }));
    // The desktop activates the other window just before the program shows a panel; the panel's
    // activation counts as the echo of the program's own, the other's as stale.
    auto pending = make<Panel>(makeRect(600, 100, 100, 100), BorderlessWindowMask);
    // Goes straight to the Qt widget and past the window object, which is how a desktop's own
    // choice looks to the program.
    other->native().top->activateWindow();
    pending->orderFront(nullptr);
    ASSERT_TRUE(runUntil([&] { return pending->native().top->isActiveWindow(); }));
    pending->orderOut(nullptr);
    ASSERT_TRUE(runUntil([&] { return !pending->native().top->isActiveWindow(); }));
    // These two checks confirm the starting point: the program's key window is the front one, but
    // the desktop does not have it active.
    ASSERT_TRUE(front->isKeyWindow());
    ASSERT_FALSE(front->native().top->isActiveWindow());

    // The window is already key, so returning early for that reason would leave it inactive and
    // the wait below would fail.
    front->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(runUntil([&] { return front->native().top->isActiveWindow(); }));
    EXPECT_TRUE(front->isKeyWindow());
    pending->close();
    other->close();
    front->close();
}

TEST(Windows, ABorderlessWindowBecomesKeyAndTakesTheDesktopsFocusOnlyWhenItTakesTheKeyboard)
{
    auto document = make<Window>(makeRect(100, 100, 200, 200), TitledWindowMask);
    document->makeKeyAndOrderFront(nullptr);
    const struct {
        const char* what;
        bool takesKeyboard;
    } cases[] = {{"a drawer of rows", false}, {"a drawer holding text", true}};
    for (const auto& each : cases) {
        auto side = make<Panel>(makeRect(300, 100, 120, 200), BorderlessWindowMask);
        // Set before the panel is shown, so it is in force when the panel is ordered front and
        // asked to become key.
        side->setTakesKeyboard(each.takesKeyboard);
        side->orderFront(nullptr);
        // Asked for in both cases; a panel that does not take the keyboard must ignore it and
        // leave the document key.
        side->makeKeyWindow();
        EXPECT_EQ(side->isKeyWindow(), each.takesKeyboard) << each.what;
        EXPECT_EQ(document->isKeyWindow(), !each.takesKeyboard) << each.what;
        // The Qt flag tells the desktop not to give the window focus, so it has to be the opposite
        // of the setting.
        EXPECT_EQ(side->native().top->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), !each.takesKeyboard) << each.what;
        side->orderOut(nullptr);
        // Makes the document key again, which the next pass relies on when it checks who holds key
        // status.
        document->makeKeyAndOrderFront(nullptr);
    }
    document->close();
}
