/*
 * Makes the pages of a tab view and reports page changes both to the controller a page names and
 * to observers of two notifications. Pages are built completely before the tag becomes the
 * delegate, so adding them reports nothing through it. During a change, the controller of the old
 * page is told while its edit is open, the will-select step then ends that edit, and the
 * did-select step tells the new page's controller before the observers.
 */
#include "Facetta/Containers/GSMarkupTagTabView.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Containers/GSMarkupPageController.h"
#include "Facetta/Containers/GSTabView.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_NOTIFICATION_NAME(GSTabViewWillSelectItemNotificationName);
DEFINE_NOTIFICATION_NAME(GSTabViewDidSelectItemNotificationName);

DEFINE_CLASS(GSMarkupTagTabView, GSMarkupTagView, c.adopts<TabViewDelegate>(););
DEFINE_CLASS(GSMarkupTagTabViewItem, GSMarkupTagObject, );

namespace {

void postPageNotification(const Key& name, TabView* tabView, TabViewItem* item)
{
    // The tab view is also the notification's object, so an observer can register for one tab view
    // only.
    auto userInfo = Dictionary::withEntries({{"tabView"_s, Ref<Object>(tabView)}, {"tabViewItem"_s, Ref<Object>(item)}});
    NotificationCenter::defaultCenter().postNotificationName(name, tabView, userInfo.get());
}

} // namespace

const Class* GSMarkupTagTabView::defaultPlatformObjectClass() const { return &GSTabView::staticClass(); }

void GSMarkupTagTabView::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* tabView = as<GSTabView>(existingPlatformObject());
    if (!tabView)
        return;
    // A length is forced only when its attribute is there; otherwise the platform's own minimum
    // stands alone.
    if (valueForAttribute("width"))
        tabView->setMinWidth(intValueForAttribute("width"));
    if (valueForAttribute("height"))
        tabView->setMinHeight(intValueForAttribute("height"));
}

void GSMarkupTagTabView::platformObjectAfterInit()
{
    auto* tabView = as<GSTabView>(existingPlatformObject());
    if (!tabView)
        return;
    for (const auto& child : tagObjects()) {
        auto* pageTag = as<GSMarkupTagTabViewItem>(child.get());
        if (!pageTag) {
            SRLog("tabView: %@ is no tabViewItem and is left out", child.get());
            continue;
        }
        // The page is made here because the page tag's own platformObjectInit makes nothing.
        auto page = make<GSTabViewItem>(pageTag->valueForAttribute("identifier").get());
        page->setControllerId(pageTag->valueForAttribute("controllerId").get());
        tabView->addTabViewItem(*page);
        // From here on the tag stands for this page.
        pageTag->setPlatformObject(page.get());
        pageTag->preparePage(*page);
        // A page without a view keeps its tab but gets no layout entry, so entry indexes need not
        // match page indexes: with three pages and the second empty, the third has entry 1.
        if (View* view = page->view())
            tabView->registerTagObject(pageTag->pageViewTag(), *view);
    }
    tabView->setDelegate(this);
}

GSMarkupPageController* GSMarkupTagTabView::controllerOfPage(TabViewItem* item) const
{
    auto* page = as<GSTabViewItem>(item);
    GSMarkupCarrier* carrier = markupCarrier();
    if (!page || !page->controllerId() || !carrier)
        return nullptr;
    // GSMarkupPageController is no runtime class but a plain C++ base, hence the dynamic_cast; an
    // object that does not derive from it gives null.
    return dynamic_cast<GSMarkupPageController*>(carrier->platformObjectForKey(page->controllerId()));
}

void GSMarkupTagTabView::tabViewWillLeaveTabViewItem(TabView* tabView, TabViewItem* leaving)
{
    if (GSMarkupPageController* controller = controllerOfPage(leaving))
        controller->pageDidResignKey();
}

void GSMarkupTagTabView::tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item)
{
    // Taking away the first responder ends the edit in the old page, so this comes before the
    // observers are told. A tab view outside a window has no such edit.
    if (Window* window = tabView->window())
        window->makeFirstResponder(nullptr);
    postPageNotification(GSTabViewWillSelectItemNotificationName, tabView, item);
}

void GSMarkupTagTabView::tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item)
{
    if (!item)
        return;
    if (GSMarkupPageController* controller = controllerOfPage(item))
        controller->pageDidBecomeKey();
    postPageNotification(GSTabViewDidSelectItemNotificationName, tabView, item);
}

const Class* GSMarkupTagTabViewItem::defaultPlatformObjectClass() const { return &GSTabViewItem::staticClass(); }

GSMarkupTagObject* GSMarkupTagTabViewItem::pageViewTag() const
{
    // The tab view registers this same tag with the page's view, so the alignment comes from the
    // child that made the view.
    return tagObjects().empty() ? nullptr : tagObjects().back().get();
}

void GSMarkupTagTabViewItem::preparePage(GSTabViewItem& page)
{
    auto title = localizedStringValueForAttribute("title");
    page.setLabel(title ? *title : *"Untitled"_s);
    GSMarkupTagObject* viewTag = pageViewTag();
    Object* content = viewTag ? viewTag->platformObject() : nullptr;
    // Only a box that is itself the page's view gets the margin; boxes nested in it are not
    // touched here.
    if (auto* box = as<GSBoxView>(content))
        box->setHasWindowMargin(true);
    // Content that is no view leaves the page without one, and the tab view then registers no
    // entry.
    if (auto* view = as<View>(content)) {
        view->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        page.setView(view);
    }
}
