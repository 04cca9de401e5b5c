/*
 * Drives a window's menu bar with synthetic mouse and key input and checks which action arrives,
 * which menu is open and which window is key. The fixture installs a main menu in the shared
 * application before it shows the window, and takes both away again. A test opens a menu, waits
 * for it in the main loop, and then asks for item positions, which exist only while a menu is
 * open. Results are read from the target's counters, from the menu objects or from the Qt bar
 * itself.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace {

// The target of the test menus' items: counts what each action received.
class MenuTarget : public Object {
    OBJECT_CLASS(MenuTarget)
public:
    void first(Object*) { ++firsts; }
    void second(Object*) { ++seconds; }
    int firsts = 0;
    int seconds = 0;
};

// Records the mouse events it gets.
class ClickCounter : public View {
    OBJECT_CLASS(ClickCounter)
public:
    // Covers the whole 400 by 200 content of the fixture's window, so a press anywhere in the
    // content lands here.
    ClickCounter() : View(makeRect(0, 0, 400, 200)) {}
    void mouseDown(Event*) override { events.push_back("down"); }
    void mouseDragged(Event*) override { events.push_back("dragged"); }
    void mouseUp(Event*) override { events.push_back("up"); }
    std::vector<std::string> events;
};

} // namespace

DEFINE_CLASS(ClickCounter, View);
// The selector names must match those the menu items are made with in SetUp, or choosing an item
// reaches no method.
DEFINE_CLASS(MenuTarget, Object,
    c.method("menuTestFirst:", &MenuTarget::first);
    c.method("menuTestSecond:", &MenuTarget::second););

namespace {

// The main menu belongs to the shared application and outlives a test, so each test builds its own
// and TearDown removes it.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = make<MenuTarget>();
        auto bar = make<Menu>(*"Main"_s);
        for (const char* title : {"File", "Edit"}) {
            auto menu = make<Menu>(*String::withUTF8(title));
            // Both menus send the same two actions, so the counters tell First from Second but not
            // File from Edit. Tests that care which menu was used check the open menu's title.
            for (auto [itemTitle, action] : {std::pair {"First", "menuTestFirst:"}, std::pair {"Second", "menuTestSecond:"}}) {
                // One item alone, First of File, gets the key "k". Command-K therefore has a
                // single possible receiver, and a rise of firsts after it is unambiguous.
                bool hasKey = std::string_view(title) == "File" && std::string_view(itemTitle) == "First";
                auto item = make<MenuItem>(*String::withUTF8(itemTitle), Selector(action), *String::withUTF8(hasKey ? "k" : ""));
                item->setTarget(target.get());
                menu->addItem(*item);
            }
            // The item on the bar has no action of its own; it just carries the submenu.
            auto holder = make<MenuItem>(*String::withUTF8(title), std::nullopt, *""_s);
            holder->setSubmenu(menu.get());
            bar->addItem(*holder);
        }
        Application::sharedApplication().setMainMenu(bar.get());
        window = makeShownWindow(makeRect(100, 100, 400, 200));
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, possibly with a menu still open. TearDown
        // runs even then, so the menu is closed before its window goes.
        if (QMenu* menu = openMenu())
            menu->close();
        window->close();
        Application::sharedApplication().setMainMenu(nullptr);
    }

    Ref<MenuTarget> target;
    Ref<Window> window;
};

} // namespace

TEST_F(MenuBarTest, AClickOpensAMenuAndAClickOnAnItemChoosesIt)
{
    auto title = menuBarTitlePosition(*window, "Edit");
    ASSERT_TRUE(title);
    clickAt(*window, *title);
    // The menu may need further passes of the loop to open. Going on without it would dereference
    // a null menu in the next line.
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    EXPECT_EQ(openMenu()->title(), "Edit");
    auto item = openMenuItemPosition(*window, "Second");
    ASSERT_TRUE(item);
    // The pointer reaches the item with no button held, as it would before a real click.
    moveAt(*window, *item, Qt::NoButton);
    clickAt(*window, *item);
    EXPECT_TRUE(runUntil([&] { return target->seconds == 1; }, 2));
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(MenuBarTest, PressingOnATitleDraggingToAnItemAndReleasingChoosesIt)
{
    auto title = menuBarTitlePosition(*window, "File");
    ASSERT_TRUE(title);
    pressAt(*window, *title);
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    auto item = openMenuItemPosition(*window, "First");
    ASSERT_TRUE(item);
    // A stop halfway between title and item gives the drag two moves with the button held, not one
    // jump to the item.
    moveAt(*window, (*title + *item) / 2, Qt::LeftButton);
    moveAt(*window, *item, Qt::LeftButton);
    releaseAt(*window, *item);
    EXPECT_TRUE(runUntil([&] { return target->firsts == 1; }, 2));
    // The drag may pass near other items; the one under the release is the one that counts.
    EXPECT_EQ(target->seconds, 0);
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(MenuBarTest, KeysMoveThroughTheOpenMenusAndEscapeClosesThem)
{
    clickAt(*window, *menuBarTitlePosition(*window, "File"));
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    pressKey(*window, Qt::Key_Escape);
    EXPECT_TRUE(runUntil([] { return openMenu() == nullptr; }, 2));
    EXPECT_EQ(target->firsts + target->seconds, 0) << "Escape chooses nothing";
    // The bar that keeps the keyboard after Escape lets the window's keys through.
    pressCommandKey(*window, 'k');
    // The key reached First of File. Had the bar kept the keyboard, the count would still be 0.
    EXPECT_EQ(target->firsts, 1);
    target->firsts = 0;

    // Right goes to the next menu, Down to its items, Return chooses.
    clickAt(*window, *menuBarTitlePosition(*window, "File"));
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    pressKey(*window, Qt::Key_Right);
    // No menu may be open for a moment while File gives way to Edit, so the condition tests for
    // null before it asks for the title.
    ASSERT_TRUE(runUntil([] { return openMenu() && openMenu()->title() == "Edit"; }, 2));
    // Edit may open with no item active or with First active, so Second is one or two steps away.
    // The loop stops as soon as Second is active, and the limit of three keeps a menu that ignores
    // the key from hanging the test.
    for (int step = 0; step < 3 && !(openMenu()->activeAction() && openMenu()->activeAction()->text() == "Second"); ++step)
        pressKey(*window, Qt::Key_Down);
    pressKey(*window, Qt::Key_Return);
    EXPECT_TRUE(runUntil([&] { return target->seconds == 1; }, 2));
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(MenuBarTest, AMenuShowsItsItemsAsTheyAreWhenItOpensAndInputGoesBackToTheWindowAfterwards)
{
    Menu* file = Application::sharedApplication().mainMenu()->itemWithTitle(*"File"_s)->submenu();
    auto later = make<MenuItem>(*"Later"_s, Selector("menuTestFirst:"), *""_s);
    later->setTarget(target.get());
    // Added after the window and its bar are on screen, so finding the item below shows that the
    // open menu reflects the change.
    file->addItem(*later);
    clickAt(*window, *menuBarTitlePosition(*window, "File"));
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    EXPECT_TRUE(openMenuItemPosition(*window, "Later"));
    pressKey(*window, Qt::Key_Escape);
    ASSERT_TRUE(runUntil([] { return openMenu() == nullptr; }, 2));

    // A click in the content is the window's again, and a drag from there over the bar stays the
    // content's.
    auto view = make<ClickCounter>();
    window->contentView()->addSubview(*view);
    postMousePress(*window, 50, 50);
    // A y of -5 lies above the content's top edge, where the bar is. The press began in the view,
    // so the view is expected to get the drag and the release too.
    postMouseMove(*window, 50, -5, Qt::LeftButton);
    postMouseRelease(*window, 50, -5);
    deliverPostedInput();
    EXPECT_EQ(view->events, (std::vector<std::string> {"down", "dragged", "up"}));
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(MenuBarTest, TheWindowsMenuListsTheTitledWindowsAndBringsTheChosenOneToTheFront)
{
    auto windowsMenu = make<Menu>(*"Window"_s);
    auto holder = make<MenuItem>(*"Window"_s, std::nullopt, *""_s);
    holder->setSubmenu(windowsMenu.get());
    Application::sharedApplication().mainMenu()->addItem(*holder);
    Application::sharedApplication().setWindowsMenu(windowsMenu.get());
    window->setTitle(*"Persons"_s);
    auto other = makeShownWindow(makeRect(200, 200, 300, 100));
    other->setTitle(*"Databases"_s);
    // The newest window is key, which decides where the mark is expected in the list below.
    ASSERT_TRUE(other->isKeyWindow());

    clickAt(*other, *menuBarTitlePosition(*other, "Window"));
    ASSERT_TRUE(runUntil([] { return openMenu() != nullptr; }, 2));
    std::vector<std::string> titles;
    // State 1 is the check mark, expected on the key window: "Databases" becomes "Databases (key)"
    // and "Persons" stays plain.
    for (const auto& item : windowsMenu->itemArray())
        titles.push_back(item->title()->utf8() + (item->state() == 1 ? " (key)" : ""));
    EXPECT_EQ(titles, (std::vector<std::string> {"Persons", "Databases (key)"}));
    clickAt(*other, *openMenuItemPosition(*other, "Persons"));
    EXPECT_TRUE(runUntil([&] { return window->isKeyWindow(); }, 2));

    other->close();
    // The menu is not opened again here, so the list is brought up to date by hand before it is
    // counted.
    windowsMenu->update();
    EXPECT_EQ(windowsMenu->numberOfItems(), 1u) << "a closed window leaves the list";
    // TearDown does not reset the windows menu, so the test does it itself.
    Application::sharedApplication().setWindowsMenu(nullptr);
}

// A window narrower than its menu bar is widened to show every title, keeping its top left corner;
// one that is wide enough keeps its size.
TEST_F(MenuBarTest, AWindowNarrowerThanItsMenuBarIsWidenedToShowEveryTitle)
{
    for (const char* title : {"Documents", "Databases", "Preferences", "Window"}) {
        auto holder = make<MenuItem>(*String::withUTF8(title), std::nullopt, *""_s);
        holder->setSubmenu(make<Menu>(*String::withUTF8(title)).get());
        Application::sharedApplication().mainMenu()->addItem(*holder);
    }
    // The fixture's window is already shown; its bar must take in the four new titles before it is
    // measured.
    Application::sharedApplication().refreshMenuBars();
    QMenuBar* bar = menuBarOfWindow(*window);
    ASSERT_TRUE(bar);
    // Measured rather than written down, since the width of the titles depends on font and style.
    const double needed = bar->sizeHint().width();
    ASSERT_GT(needed, 120) << "six titles need more than the narrow window below";

    // One width below the need and one above it. If the bar needs 400, the contents become
    // max(120, 400) = 400 and max(450, 400) = 450.
    for (double width : {120.0, needed + 50}) {
        auto shown = makeShownWindow(makeRect(200, 300, width, 80));
        const Rect content = shown->contentRectForFrame();
        EXPECT_EQ(content.size.width, std::max(width, needed)) << width;
        EXPECT_EQ(content.size.height, 80) << width;
        EXPECT_EQ(content.origin.x, 200) << width;
        // y grows upwards here, so the top edge is 300 + 80 = 380.
        EXPECT_EQ(content.maxY(), 380) << "the top stays";
        EXPECT_GE(shown->minSize().width, needed) << "a person cannot make it narrower than its bar again";
        QMenuBar* shownBar = menuBarOfWindow(*shown);
        ASSERT_TRUE(shownBar);
        const QList<QAction*> titles = shownBar->actions();
        ASSERT_FALSE(titles.empty());
        EXPECT_LE(shownBar->actionGeometry(titles.back()).right(), shownBar->width()) << "the last title is on the bar, not behind its extension";
        shown->close();
    }
}
