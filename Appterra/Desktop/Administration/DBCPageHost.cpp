/*
 * Keeps a list of pages in step with the tabs of a tab view, so that a tab's index is also its
 * page's index. Pages must be added before createTabViewItems runs, since a page added later has
 * no tab until it runs again.
 */
#include "Appterra/Desktop/Administration/DBCPageHost.h"

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Views/View.h"

void DBCPageHost::addPageViewController(DBCPageController& page) { pages_.emplace_back(&page); }

void DBCPageHost::createTabViewItems(TabView& tabView)
{
    while (tabView.numberOfTabViewItems() > 0)
        tabView.removeTabViewItem(*tabView.tabViewItemAtIndex(0));
    for (const auto& page : pages_) {
        auto title = page->title();
        auto item = make<TabViewItem>(title.get());
        item->setLabel(*title);
        tabView.addTabViewItem(*item);
    }
}

void DBCPageHost::tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item)
{
    long index = tabView && item ? tabView->indexOfTabViewItem(item) : -1;
    if (index < 0 || size_t(index) >= pages_.size())
        return;
    // The old page is deactivated while current_ still refers to it, and the new page's view is in
    // place before activate fills it.
    deactivateCurrentPage();
    DBCPageController& page = *pages_[size_t(index)];
    current_ = &page;
    item->setView(page.pageView());
    page.activate();
}

void DBCPageHost::deactivateCurrentPage()
{
    if (auto* previous = current_.get())
        previous->deactivate();
}
