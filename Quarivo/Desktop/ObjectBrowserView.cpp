// The desktop view: selection, the rubber rectangle, moving, the link gesture, rows and columns,
// deleting, key commands, drops and drawing.

#include "Quarivo/Desktop/ObjectBrowserView.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"
#include "Quarivo/CarrierForms/NSBezierPathExtension.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"

#include <algorithm>

DEFINE_NOTIFICATION_NAME(ObjectBrowserViewDidChangeNotification);
DEFINE_NOTIFICATION_NAME(ObjectBrowserViewDidTrackItemNotification);

DEFINE_CLASS(ObjectBrowserView, GSImageView,
    c.adopts<DraggingDestination>();
    c.method("makeRow:", &ObjectBrowserView::makeRow);
    c.method("makeColumn:", &ObjectBrowserView::makeColumn);
    c.method("delete:", &ObjectBrowserView::deleteSelection););

namespace {

// Copy, link, generic and private: what a drop on the desktop may do.
constexpr unsigned desktopDragOperations = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
// Smallest gaps for makeRow and makeColumn; a larger gap between the first two items replaces
// them.
constexpr double rowSpacing = 20;
constexpr double columnSpacing = 4;

// Shifts the outer view and the saved anchor by the same amount. A selected item's outer view is
// its selection frame, whose origin may differ from the anchor, so the anchor is offset and not
// copied from it. With dx 10, a frame at x 95 goes to 105 and an anchor at x 100 to 110.
void moveItemBy(ObjectBrowserItem& item, double dx, double dy)
{
    View* tracking = item.trackingView();
    const Rect frame = tracking->frame();
    tracking->setFrameOrigin(makePoint(frame.origin.x + dx, frame.origin.y + dy));
    const Rect anchor = item.anchorRect();
    item.setAnchorOrigin(makePoint(anchor.origin.x + dx, anchor.origin.y + dy));
}

void postDesktopChange(ObjectBrowserView& view)
{
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, &view);
}

} // namespace

const std::vector<Ref<ObjectBrowserItem>>& ObjectBrowserViewDelegate::desktopItems() const
{
    // The function returns a reference, so the empty list must outlive the call; a local vector
    // would dangle.
    static const std::vector<Ref<ObjectBrowserItem>> none;
    return none;
}

ObjectBrowserView::ObjectBrowserView() : ObjectBrowserView(Rect {}) {}

ObjectBrowserView::ObjectBrowserView(Rect frame) : GSImageView(frame), backgroundColor_(defaultBackgroundColor())
{
    setImageScaling(ScaleToFit);
}

ObjectBrowserView::~ObjectBrowserView() = default;

Ref<Color> ObjectBrowserView::defaultBackgroundColor() { return FBContainerView::defaultBackgroundColor(); }

Ref<Array> ObjectBrowserView::acceptedPboardTypes()
{
    return Array::withObjects({String::withUTF8(PasteboardType::Color), String::withUTF8(PasteboardType::Filenames), "OVObjectIDPboardType"_s,
        "OVObjectsPboardType"_s, "com.apple.pasteboard.promised-file-content-type"_s});
}

ObjectBrowserViewDelegate* ObjectBrowserView::desktopDelegate() const
{
    // The delegate is looked up afresh at each use, so a changed window or delegate takes effect
    // at once. The result is null without a window or when its delegate does not adopt the
    // interface, and callers must test for that.
    return window() ? dynamic_cast<ObjectBrowserViewDelegate*>(window()->delegate()) : nullptr;
}

ObjectBrowserItem* ObjectBrowserView::selectedObject() const { return selectedObjects_.empty() ? nullptr : selectedObjects_.back().get(); }

bool ObjectBrowserView::isObjectSelected(const ObjectBrowserItem* item) const
{
    return std::any_of(selectedObjects_.begin(), selectedObjects_.end(), [item](const Ref<ObjectBrowserItem>& member) { return member.get() == item; });
}

// Passing null without extending just clears the selection. An item that was already selected is
// taken out with the others and then put back as the only member.
void ObjectBrowserView::selectObject(ObjectBrowserItem* item, bool extendingSelection)
{
    // The selection emptied below may hold a reference to this very item, so it is kept alive
    // until it has been added again.
    Ref<ObjectBrowserItem> keep(item);
    if (!extendingSelection) {
        // The list is emptied before the members lose their frames, so code reached from
        // setSelected sees an empty selection and not a half-cleared one. The clear() is needed
        // because a moved-from vector has no specified content.
        const std::vector<Ref<ObjectBrowserItem>> deselected = std::move(selectedObjects_);
        selectedObjects_.clear();
        for (const Ref<ObjectBrowserItem>& member : deselected)
            member->setSelected(false);
    }
    // This test keeps each item in the list at most once, and the null check keeps null out of it,
    // which the loops over the selection rely on.
    if (item && !isObjectSelected(item)) {
        selectedObjects_.push_back(keep);
        item->setSelected(true);
    }
    setNeedsDisplay(true);
}

void ObjectBrowserView::selectObjectExclusively(ObjectBrowserItem* item)
{
    // Leaves early when the item is already the sole selection, which avoids taking its selection
    // frame away only to make it again.
    if (selectedObjects_.size() == 1 && selectedObjects_.front().get() == item)
        return;
    selectObject(item, false);
}

void ObjectBrowserView::deselectObject(ObjectBrowserItem* item)
{
    if (!item)
        return;
    // The erase below may drop a reference that the caller depends on: deselectAllObjects passes a
    // bare pointer taken from this same list.
    Ref<ObjectBrowserItem> keep(item);
    item->setSelected(false);
    std::erase_if(selectedObjects_, [item](const Ref<ObjectBrowserItem>& member) { return member.get() == item; });
}

void ObjectBrowserView::deselectAllObjects()
{
    // Each pass erases the last entry, so the loop ends, and no iterator is held across the erase.
    while (!selectedObjects_.empty())
        deselectObject(selectedObjects_.back().get());
}

std::vector<Ref<ObjectBrowserItem>> ObjectBrowserView::sortedSelection(
    ComparisonResult (ObjectBrowserItem::*ordering)(const ObjectBrowserItem&) const) const
{
    // Sorting a copy leaves selectedObjects_ in the order of selecting, on which selectedObject()
    // depends.
    std::vector<Ref<ObjectBrowserItem>> sorted = selectedObjects_;
    sortByOrdering(sorted, [ordering](const Ref<ObjectBrowserItem>& mine, const Ref<ObjectBrowserItem>& other) { return (mine.get()->*ordering)(*other); });
    return sorted;
}

std::vector<Ref<ObjectBrowserItem>> ObjectBrowserView::selectedObjectsVerticallySorted() const
{
    return sortedSelection(&ObjectBrowserItem::compareVerticalPosition);
}

std::vector<Ref<ObjectBrowserItem>> ObjectBrowserView::selectedObjectsHorizontallySorted() const
{
    return sortedSelection(&ObjectBrowserItem::compareHorizontalPosition);
}

std::vector<Ref<ObjectBrowserItem>> ObjectBrowserView::selectedObjectsVerticallyAndHorizontallySorted() const
{
    return sortedSelection(&ObjectBrowserItem::compareVerticalThenHorizontalPosition);
}

void ObjectBrowserView::mouseDown(Event* event)
{
    Ref<ObjectBrowserView> keep(this);
    if (!event || !window())
        return;
    // Shift is read from the press, before tracking starts, so letting go of the key during the
    // drag changes nothing.
    const bool extending = (event->modifierFlags() & ShiftKeyMask) != 0;
    // A press without a drag clears the selection even when Shift is held, because this branch
    // does not look at extending.
    if (!selectionRectangle_.track(*this, eventLocationInView(*this, *event))) {
        deselectAllObjects();
        setNeedsDisplay(true);
        return;
    }
    if (!extending)
        selectObject(nullptr);
    if (ObjectBrowserViewDelegate* delegate = desktopDelegate()) {
        // The list is copied because the delegate returns a reference to its own, which must not
        // change under the loop while selecting rearranges views.
        const std::vector<Ref<ObjectBrowserItem>> items = delegate->desktopItems();
        // Items are only added here: with Shift, one that is already selected stays selected when
        // the rectangle touches it again.
        for (const Ref<ObjectBrowserItem>& item : items)
            if (intersectsRect(item->trackingView()->frame(), selectionRectangle_.rect()))
                selectObject(item.get(), true);
    }
    setNeedsDisplay(true);
}

void ObjectBrowserView::startTrackingObjectBrowserItem(ObjectBrowserItem& item, Event* event)
{
    Ref<ObjectBrowserView> keep(this);
    Ref<ObjectBrowserItem> clicked(&item);
    if (!event || !window())
        return;
    // Pressing an item that is already selected keeps the whole group, so the group can be dragged
    // by any of its members. Pressing another item makes that one the selection first.
    if (!isObjectSelected(&item))
        selectObject(&item, false);
    // The drag works on a snapshot that also holds references, so a selection change during
    // tracking affects neither the loop nor the lifetime of the items.
    const std::vector<Ref<ObjectBrowserItem>> moved = selectedObjects_;
    bool movedAny = false;
    trackMovingPointer(*this, eventLocationInView(*this, *event), false, [&](double dx, double dy) {
        // Steps without movement are ignored, so a plain click does not announce a change.
        if (dx == 0 && dy == 0)
            return;
        movedAny = true;
        for (const Ref<ObjectBrowserItem>& each : moved) {
            const Rect old = each->trackingView()->frame();
            moveItemBy(*each, dx, dy);
            // The union of old and new frame repaints both the area left behind and the area now
            // covered.
            setNeedsDisplayInRect(unionRect(old, each->trackingView()->frame()));
        }
    });
    // Posted once after the drag and not at each step, since observers save the desktop on it.
    if (movedAny)
        postDesktopChange(*this);
}

Ref<BezierPath> ObjectBrowserView::pathFromOrigin(Point origin, Point current)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint(origin);
    path->lineToPoint(current);
    path->setLineWidth(2.0);
    return path;
}

void ObjectBrowserView::setRubberPath(BezierPath* path)
{
    // The old line's area is invalidated before the path is replaced, or its traces would stay on
    // screen. The new line's area follows after the assignment, and passing null only erases.
    if (rubberPath_)
        setNeedsDisplayInRect(correctedBounds(*rubberPath_));
    rubberPath_ = path;
    if (rubberPath_)
        setNeedsDisplayInRect(correctedBounds(*rubberPath_));
}

ObjectBrowserItem* ObjectBrowserView::itemAtPoint(Point point, const ObjectBrowserItem& skipped) const
{
    // A selected item is hidden inside its selection frame, so that frame is unwrapped first.
    // Where items overlap, the first match in subview order wins, and the item the gesture began
    // on is passed over.
    for (const Ref<View>& subview : subviews()) {
        auto* selectionFrame = as<SelectedComponentCarrier>(subview.get());
        auto* item = as<ObjectBrowserItem>(selectionFrame ? selectionFrame->wrappedView() : subview.get());
        if (item && item != &skipped && mouseInRect(point, item->trackingView()->frame()))
            return item;
    }
    return nullptr;
}

void ObjectBrowserView::rubberbandWithEvent(Event* event, ObjectBrowserItem& item)
{
    Ref<ObjectBrowserView> keep(this);
    Ref<ObjectBrowserItem> origin(&item);
    if (!event || !window())
        return;
    const Rect start = item.trackingView()->frame();
    // The line starts at the middle of the outer view and not at the press point: a frame at (10,
    // 20) of size 40 by 30 gives (30, 35).
    const Point centre = makePoint(start.midX(), start.midY());
    // Begins as the press point, and the tracking call gets its address to report where the button
    // was released.
    Point released = eventLocationInView(*this, *event);
    trackLeftMouseDrags(*this, [&](Point pointer) { setRubberPath(pathFromOrigin(centre, pointer).get()); }, &released);
    const Rect inside = makeRect(0, 0, bounds().size.width, bounds().size.height);
    // A release outside the view counts as no target, even if an item's frame extends past the
    // edge there.
    Ref<ObjectBrowserItem> target(mouseInRect(released, inside) ? itemAtPoint(released, item) : nullptr);
    if (!target) {
        removeRubberband();
        return;
    }
    auto userInfo = Dictionary::withEntries({{"origin"_s, Ref<Object>(origin)}, {"target"_s, Ref<Object>(target)}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidTrackItemNotification, this, userInfo.get());
}

void ObjectBrowserView::removeRubberband() { setRubberPath(nullptr); }

void ObjectBrowserView::makeRow(Object*)
{
    const std::vector<Ref<ObjectBrowserItem>> items = selectedObjectsHorizontallySorted();
    if (items.empty())
        return;
    const Rect first = items[0]->trackingView()->frame();
    // With a first item from x 0 to 50, a second at x 100 gives a spacing of 50. One at x 60
    // leaves a gap of 10, so 20 is used, and overlapping items give a negative gap and also 20.
    double spacing = rowSpacing;
    if (items.size() >= 2)
        spacing = std::max(spacing, items[1]->trackingView()->frame().origin.x - (first.origin.x + first.size.width));
    // Here next holds the left edge and the common centre line. After a first item at (10, 10) of
    // size 40 by 30 and a spacing of 20, it is (70, 25), so a second item 50 high gets its top at
    // y 0.
    Point next = makePoint(first.origin.x, first.origin.y + first.size.height / 2);
    for (const Ref<ObjectBrowserItem>& item : items) {
        const Rect frame = item->trackingView()->frame();
        moveItemBy(*item, next.x - frame.origin.x, next.y - (frame.origin.y + frame.size.height / 2));
        next.x += frame.size.width + spacing;
    }
    setNeedsDisplay(true);
}

void ObjectBrowserView::makeColumn(Object*)
{
    const std::vector<Ref<ObjectBrowserItem>> items = selectedObjectsVerticallySorted();
    if (items.empty())
        return;
    const Rect first = items[0]->trackingView()->frame();
    double spacing = columnSpacing;
    // The gap runs from the first item's bottom edge to the second's top edge: a bottom at y 30
    // and a top at y 50 give 20, while a top at y 32 leaves 2 and so yields 4.
    if (items.size() >= 2)
        spacing = std::max(spacing, items[1]->trackingView()->frame().origin.y - (first.origin.y + first.size.height));
    // The roles of the axes are swapped against makeRow: x is the common centre line and y the
    // next top edge. The first item therefore moves by zero and anchors the column.
    Point next = makePoint(first.origin.x + first.size.width / 2, first.origin.y);
    for (const Ref<ObjectBrowserItem>& item : items) {
        const Rect frame = item->trackingView()->frame();
        moveItemBy(*item, next.x - (frame.origin.x + frame.size.width / 2), next.y - frame.origin.y);
        next.y += frame.size.height + spacing;
    }
    setNeedsDisplay(true);
}

void ObjectBrowserView::deleteSelection(Object*)
{
    Ref<ObjectBrowserView> keep(this);
    // The loop erases from selectedObjects_, so it runs over a copy, whose references also keep
    // each item alive through the delegate call.
    const std::vector<Ref<ObjectBrowserItem>> deleted = selectedObjects_;
    ObjectBrowserViewDelegate* delegate = desktopDelegate();
    for (const Ref<ObjectBrowserItem>& item : deleted) {
        // Removing the outer view takes the selection frame away together with the item; removing
        // just the item would leave an empty frame on the desktop.
        item->trackingView()->removeFromSuperview();
        if (delegate)
            delegate->removeItem(*item);
        std::erase_if(selectedObjects_, [&](const Ref<ObjectBrowserItem>& member) { return member.get() == item.get(); });
    }
    setNeedsDisplay(true);
    // Posted even when nothing was selected, unlike a drag, which announces only real movement.
    postDesktopChange(*this);
}

bool ObjectBrowserView::performKeyEquivalent(Event* event)
{
    // An event that is not a key event yields an empty string, matches nothing and goes on to the
    // base class. The comparison is case-sensitive, so "r" and "c" are passed on as well.
    const std::string key = event && event->isKeyEvent() ? event->charactersIgnoringModifiers()->utf8() : std::string();
    if (key == "d")
        deleteSelection(this);
    else if (key == "R")
        makeRow(this);
    else if (key == "C")
        makeColumn(this);
    else
        return GSImageView::performKeyEquivalent(event);
    return true;
}

unsigned ObjectBrowserView::draggingEntered(DraggingInfo*) { return desktopDragOperations; }

bool ObjectBrowserView::performDragOperation(DraggingInfo* info)
{
    // The delegate gets the drop first. If it declines or is absent, the answer depends only on
    // whether the pasteboard offers an accepted type; the view reads no data itself.
    if (ObjectBrowserViewDelegate* delegate = desktopDelegate(); delegate && delegate->performDesktopDragOperation(info))
        return true;
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    return pasteboard && pasteboard->availableTypeFromArray(*acceptedPboardTypes());
}

void ObjectBrowserView::concludeDragOperation(DraggingInfo* info)
{
    if (ObjectBrowserViewDelegate* delegate = desktopDelegate())
        delegate->concludeDesktopDragOperation(info);
}

void ObjectBrowserView::draggingEnded(DraggingInfo* info)
{
    if (ObjectBrowserViewDelegate* delegate = desktopDelegate())
        delegate->desktopDraggingEnded(info);
}

void ObjectBrowserView::drawRect(const Rect& dirtyRect)
{
    // Later steps paint over earlier ones, so the order matters: the colour shows where the image
    // leaves it uncovered, and the selection rectangle and link line lie above both.
    backgroundColor_->set();
    BezierPath::fillRect(dirtyRect);
    GSImageView::drawRect(dirtyRect);
    selectionRectangle_.draw();
    if (rubberPath_) {
        Color::blackColor()->set();
        rubberPath_->stroke();
    }
}
