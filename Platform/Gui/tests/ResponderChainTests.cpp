/*
 * Tests how actions, menu items and keys find the view or delegate that answers them. An action
 * without a target is looked for from the key window and then from the main window, whose delegate
 * may answer; menu items use such an answer to decide whether they are enabled, and Tab follows
 * the links between key views. The helper classes register save: with the runtime and count the
 * calls. Windows are shown, and a first responder set where one is needed, before anything is
 * sent. The application object is shared, so the tests close their windows and take away the main
 * menu when done.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

#include <gtest/gtest.h>

namespace {

// A form's controller: answers save: and counts the calls.
class SavingDelegate : public Object, public WindowDelegate {
    OBJECT_CLASS(SavingDelegate)
public:
    void save(Object* sender) { ++saves; }
    int saves = 0;
};

// A first responder that answers save: and validates its menu items as told.
class ValidatingView : public View, public MenuItemValidation {
    OBJECT_CLASS(ValidatingView)
public:
    ValidatingView() : View(makeRect(0, 0, 50, 20)) {}
    bool acceptsFirstResponder() override { return true; }
    void save(Object* sender) { ++saves; }
    // Gives the same answer for whichever item asks, so a test steers it through allowsSave alone.
    bool validateMenuItem(MenuItem* item) override { return allowsSave; }
    int saves = 0;
    bool allowsSave = true;
};

// A view of the key-view loop that can be disabled, as controls can.
class KeyView : public View {
    OBJECT_CLASS(KeyView)
public:
    KeyView() = default;
    explicit KeyView(Rect frame) : View(frame) {}
    // Asked anew at each move through the loop, so changing enabled takes effect on the next Tab.
    bool acceptsFirstResponder() override { return enabled; }
    bool enabled = true;
};

// Built on the first call rather than while the program's static objects are being set up, then
// reused.
const Selector& saveAction()
{
    static const Selector action("save:");
    return action;
}

// Hands the Save item back through the reference, as tests need it directly. The File item has no
// action and only carries the submenu. Callers hold on to the returned menu while they use the
// item's menu().
Ref<Menu> mainMenuWithSaveItem(Ref<MenuItem>& saveItem)
{
    auto mainMenu = make<Menu>(*"Main"_s);
    auto fileItem = make<MenuItem>(*"File"_s, std::nullopt, *String::string());
    auto fileMenu = make<Menu>(*"File"_s);
    saveItem = make<MenuItem>(*"Save"_s, saveAction(), *"s"_s);
    fileMenu->addItem(*saveItem);
    fileItem->setSubmenu(fileMenu.get());
    mainMenu->addItem(*fileItem);
    return mainMenu;
}

} // namespace

// Binds the selector name to the C++ method; save: is found through this entry, not through the
// method's own name.
DEFINE_CLASS(SavingDelegate, Object, c.adopts<WindowDelegate>(); c.method("save:", &SavingDelegate::save););
DEFINE_CLASS(ValidatingView, View, c.adopts<MenuItemValidation>(); c.method("save:", &ValidatingView::save););
DEFINE_CLASS(KeyView, View);

TEST(ResponderChain, ANilTargetActionReachesTheKeyOrElseTheMainWindowsDelegate)
{
    Application& application = Application::sharedApplication();
    auto delegate = make<SavingDelegate>();
    auto document = makeShownWindow(makeRect(100, 100, 300, 200));
    document->setDelegate(delegate.get());
    // With one window shown it is both key and main. The test stops here if not, since the results
    // below would then say nothing about the search.
    ASSERT_EQ(application.keyWindow(), document.get());
    ASSERT_EQ(application.mainWindow(), document.get());

    EXPECT_TRUE(application.sendAction(saveAction(), nullptr, nullptr));
    EXPECT_EQ(delegate->saves, 1);

    // A key panel (an inspector) does not answer save:, so the main window's chain does.
    auto inspector = make<Panel>(makeRect(500, 100, 200, 200), TitledWindowMask | ClosableWindowMask);
    // The panel becomes key but leaves the document as main window, the split that this part
    // depends on.
    inspector->makeKeyAndOrderFront(nullptr);
    ASSERT_EQ(application.keyWindow(), inspector.get());
    ASSERT_EQ(application.mainWindow(), document.get());
    EXPECT_TRUE(application.sendAction(saveAction(), nullptr, nullptr));
    EXPECT_EQ(delegate->saves, 2);

    // Without a delegate nobody answers.
    document->setDelegate(nullptr);
    // Both windows are still open, so the search runs through both and has to report false instead
    // of failing silently.
    EXPECT_FALSE(application.sendAction(saveAction(), nullptr, nullptr));
    EXPECT_EQ(delegate->saves, 2);
    inspector->close();
    document->close();
}

TEST(ResponderChain, ADelegateThatDoesNotAdoptTheProtocolIsRefused)
{
    auto window = makeShownWindow(makeRect(100, 100, 100, 100));
    auto view = make<View>();
    // A View is an Object but does not adopt WindowDelegate, so the window must keep a null
    // delegate.
    window->setDelegate(view.get());
    EXPECT_EQ(window->delegate(), nullptr);
    window->close();
}

TEST(Menus, ItemsAreEnabledByAResponderAndValidatedByIt)
{
    Application& application = Application::sharedApplication();
    Ref<MenuItem> saveItem;
    auto mainMenu = mainMenuWithSaveItem(saveItem);
    application.setMainMenu(mainMenu.get());
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    Menu* fileMenu = saveItem->menu();

    // Nobody answers save:.
    fileMenu->update();
    EXPECT_FALSE(saveItem->isEnabled());

    auto responder = make<ValidatingView>();
    window->contentView()->addSubview(*responder);
    ASSERT_TRUE(window->makeFirstResponder(responder.get()));
    fileMenu->update();
    EXPECT_TRUE(saveItem->isEnabled());

    // The view still answers save:, so only its validation can turn the item off now.
    responder->allowsSave = false;
    fileMenu->update();
    EXPECT_FALSE(saveItem->isEnabled());

    // Without automatic enabling the item keeps what it was given.
    fileMenu->setAutoenablesItems(false);
    saveItem->setEnabled(true);
    // allowsSave is still false here, so an update that validated regardless would switch the item
    // off again.
    fileMenu->update();
    EXPECT_TRUE(saveItem->isEnabled());
    fileMenu->setAutoenablesItems(true);

    // The main window shows the main menu as its menu bar.
    ASSERT_NE(menuBarOfWindow(*window), nullptr);
    window->close();
    application.setMainMenu(nullptr);
}

TEST(Menus, KeyEquivalentsSendTheActionOnlyWhenTheItemValidates)
{
    Application& application = Application::sharedApplication();
    Ref<MenuItem> saveItem;
    auto mainMenu = mainMenuWithSaveItem(saveItem);
    application.setMainMenu(mainMenu.get());
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto responder = make<ValidatingView>();
    window->contentView()->addSubview(*responder);
    ASSERT_TRUE(window->makeFirstResponder(responder.get()));

    struct Case {
        bool allowsSave;
        Qt::KeyboardModifiers modifiers;
        int expectedSaves;
    };
    // The modifiers have to match the equivalent exactly, and a match still sends nothing when
    // validation says no.
    const Case cases[] = {
        {true, Qt::ControlModifier, 1},
        {false, Qt::ControlModifier, 0},
        // Ctrl+Shift+S is another key equivalent.
        {true, Qt::ControlModifier | Qt::ShiftModifier, 0},
        // A plain S is typing, not a key equivalent.
        {true, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("allows " + std::to_string(c.allowsSave) + ", modifiers " + std::to_string(int(c.modifiers)));
        // Reset for each case, so the expected numbers are not running totals.
        responder->saves = 0;
        responder->allowsSave = c.allowsSave;
        // With Ctrl held, the text of the key is the control character 0x13, S being the 19th
        // letter; without it, the plain letter.
        postKey(*window, Qt::Key_S, c.modifiers, c.modifiers & Qt::ControlModifier ? QString(QChar(0x13)) : QStringLiteral("s"));
        deliverPostedInput();
        EXPECT_EQ(responder->saves, c.expectedSaves);
    }
    window->close();
    application.setMainMenu(nullptr);
}

TEST(KeyViewLoop, TabFollowsTheLoopAndSkipsViewsThatCannotBecomeKey)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 100));
    auto a = make<KeyView>(makeRect(10, 10, 50, 20));
    auto b = make<KeyView>(makeRect(70, 10, 50, 20));
    auto c = make<KeyView>(makeRect(130, 10, 50, 20));
    for (auto* view : {a.get(), b.get(), c.get()})
        window->contentView()->addSubview(*view);
    // The links form a ring from a to b to c and back to a. With b disabled, Tab from a has to
    // pass over it and land on c.
    a->setNextKeyView(b.get());
    b->setNextKeyView(c.get());
    c->setNextKeyView(a.get());
    b->enabled = false;
    ASSERT_TRUE(window->makeFirstResponder(a.get()));

    postKey(*window, Qt::Key_Tab, Qt::NoModifier, "\t");
    deliverPostedInput();
    EXPECT_EQ(window->firstResponder(), c.get());
    // Qt's own keyboard focus has to move along with the first responder, or typed keys would go
    // to another widget.
    EXPECT_EQ(topLevelWidgetOfWindow(*window)->focusWidget(), nativeWidgetOfView(*c));

    // Goes from the last view round to the first.
    postKey(*window, Qt::Key_Tab, Qt::NoModifier, "\t");
    deliverPostedInput();
    EXPECT_EQ(window->firstResponder(), a.get());

    // Qt reports Shift+Tab as a key of its own, Backtab. Going backwards from a leads to c.
    postKey(*window, Qt::Key_Backtab, Qt::ShiftModifier);
    deliverPostedInput();
    EXPECT_EQ(window->firstResponder(), c.get());

    b->enabled = true;
    // Backwards from c now stops at b, which was passed over while disabled. This calls the window
    // directly, without a key.
    window->selectPreviousKeyView(nullptr);
    EXPECT_EQ(window->firstResponder(), b.get());
    window->close();
}
