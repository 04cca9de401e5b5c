/*
 * Builds the administration window after a successful log-on and fills it with four pages. The
 * pages are kept by pages_, to which tab creation, tab selection and page deactivation are handed,
 * while window events go on to the connection base class. Initialization makes the window, the tab
 * view and the pages; the tabs themselves appear when createTabViewItems is called.
 */
#include "Appterra/Desktop/Administration/DatabaseManager.h"

#include "Appterra/Desktop/Administration/DBCGroupController.h"
#include "Appterra/Desktop/Administration/DBCMemberController.h"
#include "Appterra/Desktop/Administration/DBCRowPrivilegesController.h"
#include "Appterra/Desktop/Administration/DBCUserController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(DatabaseManager, FBConnectionController,
    c.adopts<TabViewDelegate>();
    c.adopts<WindowDelegate>();
    c.method("createTabViewItems", &DatabaseManager::createTabViewItems);
    c.method("showMainWin", &DatabaseManager::showMainWin););

DatabaseManager::DatabaseManager() = default;

DatabaseManager::~DatabaseManager()
{
    // The window may be held elsewhere and outlive this object, so its link back is cut. mainWin_
    // is null when the log-on failed.
    if (mainWin_)
        mainWin_->setDelegate(nullptr);
}

bool DatabaseManager::initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
    const String* databasePassword)
{
    assertMainThread();
    // The log-on comes first: when it fails, no window or page is made.
    if (!FBConnectionController::initWithDatabaseController(databaseController, username, password, databasePassword))
        return false;
    makeMainWin();
    // The order here is the order of the tabs.
    Ref<DBCPageController> pages[] = {make<DBCUserController>(), make<DBCGroupController>(), make<DBCMemberController>(),
        make<DBCRowPrivilegesController>()};
    for (auto& page : pages) {
        // A page makes its views in this call, before it is handed to the host that will show
        // them.
        page->initWithConnectionController(*this);
        addPageViewController(*page);
    }
    return true;
}

void DatabaseManager::makeMainWin()
{
    mainWin_ = make<Window>(makeRect(0, 0, 580, 420), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask);
    // mainWin_ owns the window, which therefore has to survive being closed.
    mainWin_->setReleasedWhenClosed(false);
    auto name = database();
    // A missing database name shows as "?".
    mainWin_->setTitle(*String::format("Administration of %@", name ? name.get() : &*"?"_s));
    tabView_ = make<TabView>(makeRect(10, 10, 560, 400));
    tabView_->setDelegate(this);
    mainWin_->contentView()->addSubview(*tabView_);
    mainWin_->setDelegate(this);
}

void DatabaseManager::addPageViewController(DBCPageController& page) { pages_.addPageViewController(page); }

void DatabaseManager::createTabViewItems() { pages_.createTabViewItems(*tabView_); }

void DatabaseManager::showMainWin() { mainWin_->makeKeyAndOrderFront(nullptr); }

void DatabaseManager::tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) { pages_.tabViewWillSelectTabViewItem(tabView, item); }

bool DatabaseManager::windowShouldClose(Window* window) { return FBConnectionController::windowShouldClose(window); }

void DatabaseManager::windowWillClose(Notification* notification) { FBConnectionController::windowWillClose(notification); }

void DatabaseManager::windowDidBecomeKey(Notification* notification) { FBConnectionController::windowDidBecomeKey(notification); }

void DatabaseManager::windowDidResignKey(Notification* notification)
{
    // The current page is deactivated before the connection handles the loss of key status, so the
    // page's deactivate runs ahead of the base class's work.
    pages_.deactivateCurrentPage();
    FBConnectionController::windowDidResignKey(notification);
}
