#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class DBCPageController;
class TabView;
class TabViewItem;

// The pages of a window shown one per tab, labelled with the pages' titles: selecting a tab
// deactivates the page shown before, puts the new page's view into the tab and activates it. The
// window's tab view delegate hands its selections on to this. Main thread only.
class DBCPageHost {
public:
    void addPageViewController(DBCPageController& page);
    // One tab per page, in order, each with the page's title as identifier and label; the first
    // one added is selected and so activated.
    void createTabViewItems(TabView& tabView);
    const std::vector<Ref<DBCPageController>>& pageViewControllers() const { return pages_; }
    DBCPageController* currentPage() const { return current_.get(); }
    void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item);
    void deactivateCurrentPage();

private:
    std::vector<Ref<DBCPageController>> pages_;
    WeakRef<DBCPageController> current_;
};
