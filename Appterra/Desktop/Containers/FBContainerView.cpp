/*
 * Shows the items of a data source as subviews and keeps their selection in those subviews, not in
 * a list of its own. reloadData asks the source for its items, makes and numbers a view for each,
 * lays them out and puts the old selection back by index. The selection methods build a list of
 * indexes and hand it to setSelectionIndexes, which changes the marks and posts the notification
 * that reaches the delegate. Deleting and pasteboard data go to the delegate, drops to the drop
 * handler. The view has to be inside a scroll view before reloadData does anything.
 */
#include "Appterra/Desktop/Containers/FBContainerView.h"

#include "Appterra/Desktop/Containers/ContainerLayout.h"
#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"
#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Appterra/Desktop/Containers/FBItemView.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <vector>

DEFINE_NOTIFICATION_NAME(ContainerViewSelectionDidChangeNotification);

DEFINE_CLASS(FBContainerView, View,
    c.adopts<DraggingDestination>();
    c.adopts<PasteboardOwner>();
    c.method("reloadData", &FBContainerView::reloadData);
    c.method("relayout", &FBContainerView::relayout);
    c.method("selectAll:", &FBContainerView::selectAll);
    c.method("delete:", &FBContainerView::deleteItems);
    c.method("clearSelection", &FBContainerView::clearSelection););

namespace {

// Accepts the object in a role only when it adopts the role's protocol.
template <class Protocol>
Object* adopterOrLogged(Object* object, const char* role)
{
    // Null passes through and clears the role. A refused object also comes back as null, so the
    // setters then drop the object they held before.
    if (!object || dynamic_cast<Protocol*>(object))
        return object;
    writeLogLine("FBContainerView: " + object->className() + " is no " + role + " and is not set");
    return nullptr;
}

constexpr unsigned containerDropOperations = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;

} // namespace

Ref<ScrollView> FBContainerView::scrollViewWithRect(const Rect& rect, const Class& containerClass)
{
    auto scrollView = make<ScrollView>(rect);
    scrollView->setBorderType(BezelBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    scrollView->setHasHorizontalRuler(true);
    scrollView->setRulersVisible(false);
    scrollView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    Ref<Object> instance = containerClass.createInstance();
    auto* container = as<FBContainerView>(instance.get());
    if (!container)
        throw InvalidArgumentException(containerClass.name() + " is no container view class");
    // Read after the border and scrollers are set, as these take space from the content.
    Size contentSize = scrollView->contentSize();
    container->setFrame(makeRect(0, 0, contentSize.width, contentSize.height));
    scrollView->setDocumentView(container);
    return scrollView;
}

FBContainerView::FBContainerView() : FBContainerView(makeRect(0, 0, 0, 0)) {}

FBContainerView::FBContainerView(Rect frame) : View(frame), backgroundColor_(defaultBackgroundColor())
{
    assertMainThread();
}

FBContainerView::~FBContainerView() = default;

Ref<Color> FBContainerView::defaultBackgroundColor()
{
    return Color::colorWithDeviceRed(0.8, 214.0 / 255.0, 1.0, 1.0);
}

// The array of rows is made with the first row, so containerRows answers null until then.
void FBContainerView::addContainerRow(FBContainerRow& row)
{
    if (!containerRows_)
        containerRows_ = MutableArray::array();
    containerRows_->addObject(&row);
    row.setContainerView(this);
}

Array* FBContainerView::containerRows() const
{
    return containerRows_.get();
}

void FBContainerView::setDataSource(Object* dataSource)
{
    dataSource_ = adopterOrLogged<FBContainerViewDataSourceProtocol>(dataSource, "container data source");
}

void FBContainerView::setDelegate(Object* delegate)
{
    delegate = adopterOrLogged<FBContainerViewDelegate>(delegate, "container view delegate");
    // The old observation ends first, so a replaced delegate hears nothing more even when the new
    // one is null or refused.
    delegateObservation_.reset();
    delegate_ = delegate;
    if (!delegate_)
        return;
    // Through a weak link: a delegate that goes away is never called.
    delegateObservation_ = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
        &ContainerViewSelectionDidChangeNotification, this, [weakDelegate = WeakRef<Object>(delegate)](Notification& notification) {
            // The strong reference keeps the delegate alive until its callback returns.
            Ref<Object> alive = weakDelegate.get();
            if (auto* listener = dynamic_cast<FBContainerViewDelegate*>(alive.get()))
                listener->containerViewSelectionDidChange(&notification);
        }));
}

void FBContainerView::setDragHandler(Object* handler)
{
    dragHandler_ = adopterOrLogged<FBContainerViewDragHandlerProtocol>(handler, "container drag handler");
}

void FBContainerView::setDropHandler(Object* handler)
{
    dropHandler_ = adopterOrLogged<FBContainerViewDropHandler>(handler, "container drop handler");
    if (!dropHandler_) {
        unregisterDraggedTypes();
        return;
    }
    // The types are read now, from the accepted types or else from the delegate. Set those before
    // the drop handler, because their own setters do not register again.
    registerForDraggedTypes(*acceptedPboardTypes());
}

void FBContainerView::setItemViewClass(const Class* itemViewClass)
{
    itemViewClass_ = itemViewClass;
}

void FBContainerView::setBackgroundColor(Color* color)
{
    // The colour is never left null, which drawRect relies on.
    backgroundColor_ = color ? Ref<Color>(color) : defaultBackgroundColor();
    if (ScrollView* scrollView = enclosingScrollView()) {
        scrollView->contentView().setBackgroundColor(backgroundColor_.get());
        scrollView->setNeedsDisplay(true);
    }
    setNeedsDisplay(true);
}

Ref<Array> FBContainerView::acceptedPboardTypes() const
{
    return acceptedPboardTypes_ ? acceptedPboardTypes_ : pboardTypes();
}

void FBContainerView::setAcceptedPboardTypes(Array* types)
{
    acceptedPboardTypes_ = types;
}

bool FBContainerView::displayGroupProvidesData() const
{
    return as<FBContainerViewAssociation>(delegate_.get()) != nullptr;
}

// Answers the nearest scroll view above this one, or null while the view is in none.
ScrollView* FBContainerView::enclosingScrollView() const
{
    for (View* view = superview(); view; view = view->superview())
        if (auto* scrollView = as<ScrollView>(view))
            return scrollView;
    return nullptr;
}

FBContainerItemView* FBContainerView::itemViewOfSubview(View* view) const
{
    // Null for a null view and for a subview that is no item view; callers test the result for
    // this.
    return dynamic_cast<FBContainerItemView*>(view);
}

Ref<Array> FBContainerView::items() const
{
    // A data source that has gone away, or one that answers null, gives an empty list, so callers
    // can loop without a test.
    auto* source = dynamic_cast<FBContainerViewDataSourceProtocol*>(dataSource_.get());
    Ref<Array> list = source ? source->containerItems() : nullptr;
    return list ? list : Array::withElements({});
}

Ref<View> FBContainerView::makeItemView(Object& item) const
{
    const Class& itemClass = itemViewClass_ ? *itemViewClass_ : FBItemView::staticClass();
    Ref<Object> instance = itemClass.createInstance();
    auto* itemView = dynamic_cast<FBContainerItemView*>(instance.get());
    // The instance must be both an item view and a View, since it is added as a subview and also
    // driven through the item view interface.
    if (!itemView || !as<View>(instance.get()))
        throw InvalidArgumentException(itemClass.name() + " makes no item views");
    itemView->initWithItem(item);
    return Ref<View>(static_cast<View*>(instance.get()));
}

// The selection is read before the old item views go, because it lives only in them. It comes back
// by index, not by item: if index 2 was selected, whatever item is now third gets selected.
// Without a scroll view the method returns early and the old item views stay.
void FBContainerView::reloadData()
{
    // A bound display group puts its own selection back through its association.
    Ref<Array> keptSelection = displayGroupProvidesData() ? nullptr : selectionIndexes();
    ScrollView* scrollView = enclosingScrollView();
    if (!scrollView)
        return;
    const double visibleWidth = scrollView->documentVisibleRect().size.width;
    Ref<Array> list = items();
    removeAllItemViews();
    size_t index = 0;
    for (const Ref<Object>& item : *list) {
        Ref<View> view = makeItemView(*item);
        FBContainerItemView* itemView = itemViewOfSubview(view.get());
        itemView->setItemIndex(index++);
        addSubview(*view);
        if (fixedSizeSingleColumn()) {
            itemView->setHasImage(false);
            // The 10 points are the 5 point spacing on both sides. In a view 200 wide the items
            // are 190 and the cells 195, so a second cell would end at 395 and each item gets its
            // own row.
            itemView->setCellWidth(static_cast<float>(visibleWidth - 10));
        }
        itemView->relayout();
    }
    // Runs once all item views have their sizes, since the largest of them sets the cell size for
    // all.
    relayout();
    if (keptSelection)
        setSelectionIndexes(*keptSelection);
}

void FBContainerView::removeAllItemViews()
{
    // An item view that is first responder gives that up before it is removed, so the window does
    // not keep pointing at it.
    if (Window* window = this->window(); window && itemViewOfSubview(dynamic_cast<View*>(window->firstResponder())))
        window->makeFirstResponder(nullptr);
    QuietChanges quiet(*this);
    while (!subviews().empty())
        subviews().back()->removeFromSuperview();
}

void FBContainerView::relayout()
{
    ScrollView* scrollView = enclosingScrollView();
    // Going back to the size of the content view first lets the height shrink when there are fewer
    // rows; arrangeItemViews only ever makes it larger.
    setFrameSize(scrollView ? scrollView->contentView().frame().size : Size {});
    arrangeItemViews();
    setNeedsDisplay(true);
}

// Sizes are gathered in subview order, so each origin in the result belongs to the subview at the
// same index.
void FBContainerView::arrangeItemViews()
{
    std::vector<Size> sizes;
    sizes.reserve(subviews().size());
    for (const Ref<View>& view : subviews())
        sizes.push_back(view->frame().size);
    ContainerFlow flow = containerFlow(sizes, frame().size.width, frame().size.height);
    for (size_t index = 0; index < flow.origins.size(); ++index)
        subviews()[index]->setFrameOrigin(flow.origins[index]);
    if (flow.height > frame().size.height)
        setFrameSize(Size {frame().size.width, flow.height});
}

// Replaces the whole selection. Elements that are no numbers, are negative or lie past the last
// item are ignored, and a repeated index just sets the same flag again.
void FBContainerView::setSelectionIndexes(const Array& indexes)
{
    // The wanted indexes as a table of flags over the items of the last reload: one pass over the
    // list and one over the item views, whatever their number.
    std::vector<bool> wanted(subviews().size(), false);
    for (const Ref<Object>& element : indexes) {
        auto* number = as<Number>(element.get());
        if (!number || number->longLongValue() < 0)
            continue;
        auto index = static_cast<size_t>(number->longLongValue());
        if (index < wanted.size())
            wanted[index] = true;
    }
    bool changed = false;
    bool anyWanted = false;
    FBContainerItemView* lastSelected = nullptr;
    FBContainerItemView* first = nullptr;
    for (const Ref<View>& view : subviews()) {
        FBContainerItemView* itemView = itemViewOfSubview(view.get());
        // The index test guards the lookup in the flags below, as an item view keeps the index of
        // the last reload even if the number of subviews has changed since.
        if (!itemView || itemView->itemIndex() >= wanted.size())
            continue;
        if (!first)
            first = itemView;
        // Must come before the mark is changed below, so that it records the selection as it was.
        if (itemView->isSelected())
            lastSelected = itemView;
        const bool isWanted = wanted[itemView->itemIndex()];
        anyWanted = anyWanted || isWanted;
        if (isWanted == itemView->isSelected())
            continue;
        itemView->setSelected(isWanted);
        changed = true;
    }
    // With items 2 and 5 selected and an empty list given, the loop has cleared both marks by now,
    // and 5 is marked again. The notification goes out even if this restores the very same
    // selection.
    if (!anyWanted && !allowsEmptySelection_ && first) {
        // The selection may not become empty: the last selected item stays, else the first.
        (lastSelected ? lastSelected : first)->setSelected(true);
        postSelectionDidChange();
        return;
    }
    // Asking for the selection that is already there posts nothing.
    if (changed)
        postSelectionDidChange();
}

void FBContainerView::postSelectionDidChange()
{
    // The view is passed as the object because setDelegate observes the notification for this view
    // only.
    NotificationCenter::defaultCenter().postNotificationName(*&ContainerViewSelectionDidChangeNotification, this);
}

// The indexes come in subview order, not in the order in which the items were selected.
Ref<Array> FBContainerView::selectionIndexes() const
{
    Array::Elements indexes;
    for (FBContainerItemView* itemView : selectedItemViews())
        indexes.push_back(Number::numberWithUnsignedLongLong(itemView->itemIndex()));
    return Array::withElements(std::move(indexes));
}

// With 1 and 3 selected, extending by 2 hands on 1, 3 and 2; without extending, 2 alone replaces
// them.
void FBContainerView::selectItemAtIndex(size_t index, bool extend)
{
    Ref<MutableArray> indexes = extend ? MutableArray::withArray(*selectionIndexes()) : MutableArray::array();
    Ref<Number> number = Number::numberWithUnsignedLongLong(index);
    if (!indexes->containsObject(number.get()))
        indexes->addObject(number.get());
    setSelectionIndexes(*indexes);
}

void FBContainerView::deselectItemAtIndex(size_t index)
{
    Ref<MutableArray> indexes = MutableArray::withArray(*selectionIndexes());
    indexes->removeObject(Number::numberWithUnsignedLongLong(index).get());
    // Taking out the only selected index leaves an empty list, so that item stays selected when an
    // empty selection is not allowed.
    setSelectionIndexes(*indexes);
}

void FBContainerView::selectItem(Object* item)
{
    Ref<Array> list = items();
    size_t index = list->indexOfObject(item);
    // An item that is not in the list gives no index below the count, and the selection then stays
    // as it is.
    if (index < list->count())
        selectItemAtIndex(index, false);
}

void FBContainerView::selectItemView(FBContainerItemView& itemView, bool extend)
{
    selectItemAtIndex(itemView.itemIndex(), extend);
}

void FBContainerView::deselectItemView(FBContainerItemView& itemView)
{
    deselectItemAtIndex(itemView.itemIndex());
}

void FBContainerView::selectAll(Object*)
{
    Array::Elements indexes;
    indexes.reserve(subviews().size());
    // Counting from 0 matches the numbers that reloadData gives the item views.
    for (size_t index = 0; index < subviews().size(); ++index)
        indexes.push_back(Number::numberWithUnsignedLongLong(index));
    setSelectionIndexes(*Array::withElements(std::move(indexes)));
}

void FBContainerView::clearSelection()
{
    // When an empty selection is not allowed, one item remains selected.
    setSelectionIndexes(*Array::withElements({}));
}

std::vector<FBContainerItemView*> FBContainerView::selectedItemViews() const
{
    std::vector<FBContainerItemView*> selected;
    for (const Ref<View>& view : subviews())
        if (FBContainerItemView* itemView = itemViewOfSubview(view.get()); itemView && itemView->isSelected())
            selected.push_back(itemView);
    return selected;
}

Ref<Array> FBContainerView::selectedItems() const
{
    Array::Elements list;
    for (FBContainerItemView* itemView : selectedItemViews())
        list.emplace_back(itemView->item());
    return Array::withElements(std::move(list));
}

Object* FBContainerView::selectedItem() const
{
    std::vector<FBContainerItemView*> selected = selectedItemViews();
    // The first in subview order when several are selected, or null when none is.
    return selected.empty() ? nullptr : selected.front()->item();
}

size_t FBContainerView::numberOfSelectedItems() const
{
    return selectedItemViews().size();
}

// Beeps when deletion is switched off, and does nothing when the delegate is gone or does not
// delete items. It does not reload the view itself.
void FBContainerView::deleteItems(Object* sender)
{
    if (!allowsDeletion_) {
        Application::beep();
        return;
    }
    auto* deleter = dynamic_cast<FBContainerViewDelegate*>(delegate_.get());
    if (!deleter || !deleter->deletesItems())
        return;
    if (confirmDeletion_) {
        const Ref<String> project = String::withUTF8("Appterra");
        // The default button keeps the items.
        long answer = SRRunAlertPanel(&*"Warning"_s, SRErrorManager::messageForErrorCode(6, *project).get(),
            SRErrorManager::messageForErrorCode(14, *project).get(), SRErrorManager::messageForErrorCode(13, *project).get(), nullptr);
        // Answer 1 is the default button, which keeps the items; any other answer goes on to
        // delete.
        if (answer == 1)
            return;
    }
    // The view's own link to the delegate is weak, so this reference keeps it alive while
    // willDeleteItems and the deletion run.
    Ref<Object> keptDelegate = delegate_.get();
    // The selected items are collected before the delegate deletes, while the item views still
    // hold them.
    willDeleteItems(selectedItems().get());
    deleter->deleteItems(sender);
}

Ref<Array> FBContainerView::pboardTypes() const
{
    auto* owner = dynamic_cast<FBContainerViewDelegate*>(delegate_.get());
    Ref<Array> types = owner ? owner->pboardTypes() : nullptr;
    return types ? types : Array::withElements({});
}

void FBContainerView::pasteboardProvideDataForType(Pasteboard* pasteboard, String* type)
{
    if (auto* owner = dynamic_cast<FBContainerViewDelegate*>(delegate_.get()))
        owner->pasteboardProvideDataForType(pasteboard, type);
}

unsigned FBContainerView::draggingEntered(DraggingInfo*)
{
    // The same operations are offered for every drag; whether the pasteboard has a usable type is
    // tested only in performDragOperation.
    return containerDropOperations;
}

unsigned FBContainerView::draggingUpdated(DraggingInfo*)
{
    return containerDropOperations;
}

// Only decides whether the drop is accepted: false without a pasteboard or when it holds none of
// the accepted types. The handler gets the drop in concludeDragOperation.
bool FBContainerView::performDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return false;
    Ref<Array> accepted = acceptedPboardTypes();
    return pasteboard->availableTypeFromArray(*accepted) != nullptr;
}

void FBContainerView::concludeDragOperation(DraggingInfo* info)
{
    // Keeps the handler alive during its call, as the view's link to it is weak.
    Ref<Object> handler = dropHandler_.get();
    if (auto* dropHandler = dynamic_cast<FBContainerViewDropHandler*>(handler.get()))
        dropHandler->concludeDragOperationContainerView(info, this);
    // Comes after the handler so that items it added are shown; it also runs when there is no
    // handler.
    reloadData();
}

void FBContainerView::drawRect(const Rect& dirtyRect)
{
    backgroundColor_->set();
    // Fills the whole bounds whatever part is dirty, and needs the colour set just before.
    BezierPath::fillRect(bounds());
}
