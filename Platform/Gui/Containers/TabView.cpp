/*
 * Shows one page at a time out of a list of items, with a Qt tab bar above the pages. Each item's
 * page is a subview that stays in place and is hidden or shown as the selection changes. The item
 * list and the selection are the truth and updateTabs copies them into the bar; a click travels
 * the other way, through nativeTabClicked to selectTabViewItem. There the delegate or a text being
 * edited can refuse the change, and the bar is then set back. Items report a new label or page
 * through itemChanged.
 */
#include "Platform/Gui/Containers/TabView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

#include <QSignalBlocker>
#include <QTabBar>

DEFINE_CLASS(TabViewItem, Object,
    c.keyAccessor("identifier", &TabViewItem::identifier);
    c.keyAccessor("label", &TabViewItem::label););
DEFINE_CLASS(TabView, View,
    c.keyAccessor("selectedTabViewItem", &TabView::selectedTabViewItem);
    c.keyAccessor("numberOfTabViewItems", &TabView::numberOfTabViewItems););

namespace {

// Looks only at direct children, so the bar of a tab view nested inside a page is not taken for
// this one's. Gives null while there is no native view.
QTabBar* tabBarOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    return native && native->widget ? native->widget->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

TabViewItem::TabViewItem(Object* identifier)
    : identifier_(identifier)
    , label_(String::string())
{
}

TabViewItem::~TabViewItem() = default;

Ref<String> TabViewItem::label() const { return label_; }

void TabViewItem::setLabel(const String& label)
{
    label_ = as<String>(label.copy());
    if (TabView* tabView = tabView_.get())
        tabView->itemChanged(*this);
}

void TabViewItem::setView(View* view)
{
    // The old page is taken out only while it still sits in this tab view; one that has since
    // moved to another superview stays there.
    if (view_ && view_->superview() && tabView_.get() && view_->superview() == tabView_.get())
        view_->removeFromSuperview();
    view_ = view;
    if (TabView* tabView = tabView_.get())
        tabView->itemChanged(*this);
}

TabView::TabView()
    : TabView(Rect {})
{
}

TabView::TabView(Rect frame)
    : View(frame)
{
}

TabView::~TabView() = default;

void TabView::addTabViewItem(TabViewItem& item)
{
    insertTabViewItem(item, numberOfTabViewItems());
}

// An index out of range is clamped: -5 inserts at the front, 99 in a list of three at the end. The
// item's link to the tab view must be set before the selection, because selectTabViewItem refuses
// items that do not point back here. With nothing selected yet, the new item is selected, unless
// the delegate refuses.
void TabView::insertTabViewItem(TabViewItem& item, long index)
{
    index = std::clamp(index, 0L, numberOfTabViewItems());
    items_.insert(items_.begin() + index, Ref<TabViewItem>(&item));
    item.tabView_ = this;
    placePageView(item);
    updateTabs();
    if (!selected_.get())
        selectTabViewItem(&item);
    if (TabViewDelegate* delegate = typedDelegate())
        delegate->tabViewDidChangeNumberOfTabViewItems(this);
}

void TabView::removeTabViewItem(TabViewItem& item)
{
    long index = indexOfTabViewItem(&item);
    if (index < 0)
        return;
    // Erasing the list entry may drop the last reference, and the item is still used afterwards.
    Ref<TabViewItem> keep(&item);
    if (View* view = item.view(); view && view->superview() == this)
        view->removeFromSuperview();
    items_.erase(items_.begin() + index);
    item.tabView_ = nullptr;
    if (selected_.get() == &item) {
        // Cleared first, so selecting the neighbour sees no previous item and makes no will-leave
        // call for the removed one.
        selected_ = nullptr;
        // The item that moved into the gap is selected, or the new last one. From A, B, C,
        // removing B selects C at index 1; removing C selects B, as min(2, 1) is 1.
        if (!items_.empty())
            selectTabViewItem(items_[static_cast<size_t>(std::min(index, numberOfTabViewItems() - 1))].get());
    }
    updateTabs();
    if (TabViewDelegate* delegate = typedDelegate())
        delegate->tabViewDidChangeNumberOfTabViewItems(this);
}

TabViewItem* TabView::tabViewItemAtIndex(long index) const
{
    return index >= 0 && index < numberOfTabViewItems() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

long TabView::indexOfTabViewItem(const TabViewItem* item) const
{
    for (size_t index = 0; index < items_.size(); ++index) {
        if (items_[index].get() == item)
            return static_cast<long>(index);
    }
    return -1;
}

// The first match wins. A null identifier finds the first item that has none.
long TabView::indexOfTabViewItemWithIdentifier(const Object* identifier) const
{
    for (size_t index = 0; index < items_.size(); ++index) {
        Object* own = items_[index]->identifier();
        if (own == identifier || (own && own->isEqual(identifier)))
            return static_cast<long>(index);
    }
    return -1;
}

// Returns whether the item is selected at the end, so choosing the current one gives true without
// any delegate call. The checks that can refuse come before the pages are switched, so a refusal
// leaves the visible page as it was.
bool TabView::selectTabViewItem(TabViewItem* item)
{
    if (!item || item->tabView() != this)
        return false;
    TabViewItem* previous = selected_.get();
    if (item == previous)
        return true;
    Ref<TabView> keep(this);
    Ref<TabViewItem> keepItem(item);
    TabViewDelegate* delegate = typedDelegate();
    // Holds the delegate over all the callbacks below, even if one of them replaces it.
    Ref<Object> keepDelegate(delegate_.get());
    if (delegate && !delegate->tabViewShouldSelectTabViewItem(this, item)) {
        // After a click the Qt bar already shows the new tab; this puts it back on the selected
        // item.
        updateTabs();
        return false;
    }
    if (delegate && previous)
        delegate->tabViewWillLeaveTabViewItem(this, previous);
    // The page going away takes its edit along first; a refused text keeps it.
    if (Window* window = this->window(); window && previous) {
        auto* editing = as<View>(window->firstResponder());
        // Only a responder inside this tab view is asked to give up its edit; editing elsewhere in
        // the window goes on.
        if (editing && editing->isDescendantOf(this) && !window->makeFirstResponder(window)) {
            updateTabs();
            return false;
        }
    }
    if (delegate)
        delegate->tabViewWillSelectTabViewItem(this, item);
    if (previous && previous->view())
        previous->view()->setHidden(true);
    // Must be set before updateTabs, which reads the current tab from it, and before the
    // delegate's did-select call, so that the delegate finds the new selection.
    selected_ = item;
    if (View* view = item->view())
        view->setHidden(false);
    updateTabs();
    if (delegate)
        delegate->tabViewDidSelectTabViewItem(this, item);
    return true;
}

// An index out of range becomes a null item, which is refused with false.
bool TabView::selectTabViewItemAtIndex(long index)
{
    return selectTabViewItem(tabViewItemAtIndex(index));
}

bool TabView::selectTabViewItemWithIdentifier(const Object* identifier)
{
    return selectTabViewItem(tabViewItemAtIndex(indexOfTabViewItemWithIdentifier(identifier)));
}

void TabView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TabViewDelegate*>(delegate)) {
        writeLogLine("TabView: " + delegate->className() + " does not adopt TabViewDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

TabViewDelegate* TabView::typedDelegate() const
{
    return dynamic_cast<TabViewDelegate*>(delegate_.get());
}

// Leaves BorderInset on three sides and TabHeight on the fourth for the bar. The sizes stop at 0;
// minimumSize is the size at which both just reach it.
Rect TabView::contentRect() const
{
    return makeRect(BorderInset, BorderInset, std::max(0.0, bounds().size.width - 2 * BorderInset),
        std::max(0.0, bounds().size.height - TabHeight - BorderInset));
}

Size TabView::minimumSize() const
{
    return makeSize(2 * BorderInset, TabHeight + BorderInset);
}

void TabView::placePageView(TabViewItem& item)
{
    View* view = item.view();
    if (!view)
        return;
    if (view->superview() != this) {
        // Hidden before it is added, so an unselected page never shows over the current one. A
        // page already in place keeps its state and only gets its frame.
        view->setHidden(selected_.get() != &item);
        addSubview(*view);
    }
    view->setFrame(contentRect());
}

void TabView::itemChanged(TabViewItem& item)
{
    placePageView(item);
    updateTabs();
}

void TabView::setFrame(Rect frame)
{
    // Must come first, since contentRect is worked out from the new bounds.
    View::setFrame(frame);
    for (const Ref<TabViewItem>& item : items_) {
        if (item->view())
            item->view()->setFrame(contentRect());
    }
    updateTabs();
}

void TabView::resizeSubviewsWithOldSize(Size oldSize)
{
    for (const Ref<TabViewItem>& item : items_) {
        if (item->view())
            item->view()->setFrame(contentRect());
    }
}

std::unique_ptr<NativeView> TabView::makeNativeView()
{
    ensureQtApplication();
    auto* widget = new ViewWidget<QWidget>();
    auto* tabs = new QTabBar(widget);
    // Clicking a tab then does not move Qt's keyboard focus; selectTabViewItem decides whether an
    // edit ends.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->setDrawBase(false);
    // The view is looked up through the widget at each signal instead of being captured, so a
    // click with no linked tab view does nothing.
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, [widget](int index) {
        if (auto* tabView = dynamic_cast<TabView*>(widget->linkedView))
            tabView->nativeTabClicked(index);
    });
    return std::make_unique<NativeView>(widget, widget, true);
}

void TabView::updateTabs()
{
    setNeedsDisplay(true);
    QTabBar* tabs = tabBarOf(*this);
    if (!tabs)
        return;
    // Adding, removing and choosing tabs can emit currentChanged, which would come back as a click
    // and change the selection during the update.
    QSignalBlocker blocker(tabs);
    // Tabs are matched by position, not by item. When A goes from A, B, C, the third tab is
    // dropped and the other two are relabelled B and C.
    while (tabs->count() > numberOfTabViewItems())
        tabs->removeTab(tabs->count() - 1);
    for (long index = 0; index < numberOfTabViewItems(); ++index) {
        QString label = qtLabelText(*items_[static_cast<size_t>(index)]->label());
        if (index >= tabs->count())
            tabs->addTab(label);
        else
            tabs->setTabText(static_cast<int>(index), label);
    }
    tabs->setCurrentIndex(static_cast<int>(indexOfTabViewItem(selected_.get())));
    // The bar is centred and never wider than the view: a width of 300 in 400 starts at 50, while
    // in 200 it is cut to 200 and starts at 0.
    int width = std::min(tabs->sizeHint().width(), tabs->parentWidget()->width());
    tabs->setGeometry((tabs->parentWidget()->width() - width) / 2, 0, width, static_cast<int>(TabHeight));
}

void TabView::nativeTabClicked(long index)
{
    Ref<TabView> keep(this);
    selectTabViewItemAtIndex(index);
}

void TabView::drawRect(const Rect& dirtyRect)
{
    Color::grayColor()->set();
    Rect content = contentRect();
    // Half a point outside the content, so that a line one point wide runs just around the page
    // and is not covered by it.
    BezierPath::strokeRect(makeRect(content.minX() - 0.5, content.minY() - 0.5, content.size.width + 1, content.size.height + 1));
}
