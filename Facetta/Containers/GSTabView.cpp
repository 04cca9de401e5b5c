/*
 * Works out a tab view's minimum size from its page entries, the platform's minimum and the forced
 * lengths, and caches it. Registering a page or forcing a length does not drop the cached size, so
 * a change after the first measurement needs invalidateMinimumSizeForContent.
 */
#include "Facetta/Containers/GSTabView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

DEFINE_CLASS(GSTabViewItem, TabViewItem, );
DEFINE_CLASS(GSTabView, TabView, );

GSTabViewItem::GSTabViewItem(Object* identifier)
    : TabViewItem(identifier)
{
}

GSTabViewItem::~GSTabViewItem() = default;

void GSTabViewItem::setControllerId(const String* controllerId)
{
    // The copy keeps the name fixed even if the caller's string is mutable and changes later.
    controllerId_ = controllerId ? as<String>(controllerId->copy()) : nullptr;
}

GSTabView::GSTabView()
{
    setAutoresizesSubviews(true);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

GSTabView::~GSTabView() = default;

GSBoxViewInfo& GSTabView::registerTagObject(const GSMarkupTagObject* tag, View& view)
{
    return entries_.registerTagObject(tag, view);
}

bool GSTabView::isExpandableInDirection(int direction) const
{
    return entries_.count() == 0 || entries_.anyExpandableInDirection(direction);
}

void GSTabView::setMinWidth(int width)
{
    minSize_.width = width;
    forcingMinWidth_ = true;
}

void GSTabView::setMinHeight(int height)
{
    minSize_.height = height;
    forcingMinHeight_ = true;
}

Size GSTabView::minimumSize() const
{
    // Forcing can only raise a length: 50 forced against a platform minimum of 120 stays 120.
    Size size = TabView::minimumSize();
    if (forcingMinWidth_)
        size.width = std::max(size.width, minSize_.width);
    if (forcingMinHeight_)
        size.height = std::max(size.height, minSize_.height);
    return size;
}

Size GSTabView::minimumSizeForContent()
{
    if (minimumSizeForContentValid_)
        return minimumSizeForContent_;
    double inset = contentRect().origin.x;
    Size page = entries_.largestMinimumSize();
    Size least = minimumSize();
    // Tabs and page share the width, so the larger counts, but the page lies below the tabs, so
    // heights add up. A least size of 200 by 40, a page of 260 by 150 and an inset of 10 give 280
    // by 190.
    minimumSizeForContent_ = makeSize(std::max(least.width, page.width) + 2 * inset, least.height + page.height);
    minimumSizeForContentValid_ = true;
    return minimumSizeForContent_;
}

void GSTabView::invalidateMinimumSizeForContent()
{
    minimumSizeForContentValid_ = false;
    // The entries cache their minimums too; clearing only the flag above would compute the same
    // old size again.
    entries_.invalidateMinimumSizeForContent();
}

bool GSTabView::chainNextKeyView(View* next)
{
    setNextKeyView(next);
    // Pages not on show are chained as well, so their loops are ready when they are selected.
    for (const auto& item : tabViewItems()) {
        if (View* page = item->view())
            ::chainNextKeyView(*page, nullptr);
    }
    return true;
}
