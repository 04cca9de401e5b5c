#pragma once

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Desktop/Administration/DBCPageHost.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

// The administration window of one database: users, groups, group members and default row
// privileges, one tab page each. It is a connection that logs on as the database's system user
// "_SYSTEM" (proposed by the log-on panel, which does not let it be changed) and reads and changes
// the database through its meta controller. It is the delegate of its window (keeping what a
// connection does there) and of its tab view. Main thread only.
class DatabaseManager : public FBConnectionController, public TabViewDelegate, public WindowDelegate {
    OBJECT_CLASS(DatabaseManager)
public:
    DatabaseManager();
    ~DatabaseManager() override;

    Ref<String> forcedUser() const override { return "_SYSTEM"_s; }
    Ref<String> metaControllerClassName() const override { return "QuarivoController"_s; }
    bool downloadModelFromDatabase() override { return true; }

    // Logs on as a connection does, then makes the window and its four pages; NO when the log-on
    // fails.
    bool initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
        const String* databasePassword) override;

    void addPageViewController(DBCPageController& page);
    // One tab per page, in order, each with the page's title as identifier and label.
    void createTabViewItems();
    void showMainWin() override;

    Window& mainWin() const { return *mainWin_; }
    TabView& tabView() const { return *tabView_; }
    const std::vector<Ref<DBCPageController>>& pageViewControllers() const { return pages_.pageViewControllers(); }
    DBCPageController* currentManager() const { return pages_.currentPage(); }

    // The page of the item becomes current: the one before is deactivated, the item shows the
    // page's view, and the page reads the database again.
    void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) override;

    bool windowShouldClose(Window* window) override;
    void windowWillClose(Notification* notification) override;
    void windowDidBecomeKey(Notification* notification) override;
    void windowDidResignKey(Notification* notification) override;

private:
    void makeMainWin();

    Ref<Window> mainWin_;
    Ref<TabView> tabView_;
    DBCPageHost pages_;
};
