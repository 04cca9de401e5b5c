#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Containers/TabView.h"

class GSMarkupPageController;
class GSTabViewItem;

// Posted with the tab view as object before another page is selected and after one was; the user
// info holds "tabView" and "tabViewItem" (the page about to be, or just, selected).
DECLARE_NOTIFICATION_NAME(GSTabViewWillSelectItemNotificationName);
DECLARE_NOTIFICATION_NAME(GSTabViewDidSelectItemNotificationName);

// The "tabView" tag: one page per "tabViewItem" child, in order; "width" and "height" force the
// minimum width and height. Once the pages are in, the tag is the tab view's delegate: the
// controller a page names (its "controllerId", looked up in the carrier's name table), when it
// adopts GSMarkupPageController, hears pageDidResignKey before its page is left, with the edit in
// it still under way, and pageDidBecomeKey once its page is shown.
class GSMarkupTagTabView : public GSMarkupTagView, public TabViewDelegate {
    OBJECT_CLASS(GSMarkupTagTabView)
public:
    const Class* defaultPlatformObjectClass() const override;

    void tabViewWillLeaveTabViewItem(TabView* tabView, TabViewItem* leaving) override;
    void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) override;
    void tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item) override;

protected:
    void platformObjectInit() override;
    void platformObjectAfterInit() override;

private:
    // The page controller the page's "controllerId" names; nothing when it names none.
    GSMarkupPageController* controllerOfPage(TabViewItem* item) const;
};

// The "tabViewItem" tag: a page of the enclosing "tabView", which makes the page. "title"
// (translated; "Untitled" when absent) labels the tab, the last child's view is the page's view.
class GSMarkupTagTabViewItem : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagTabViewItem)
public:
    const Class* defaultPlatformObjectClass() const override;
    // Takes the page the tab view made for it: labels it and gives it its view.
    void preparePage(GSTabViewItem& page);
    // The tag whose view the page shows; nothing without children.
    GSMarkupTagObject* pageViewTag() const;

protected:
    // A page is made by its tab view only.
    void platformObjectInit() override {}
};
