// The map view's input: Control-clicks create a path point by point, other presses report the
// point or start a rubber rectangle, keys finish, close and shorten the path. The rubber loop takes
// the window's events one by one and holds the view and its window until it returns.

#include "Quarivo/MapViewer/FBMapView.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

constexpr uint64_t mapViewPressFollowMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
// The rubber loop also takes entered and exited events off the queue and passes over them.
constexpr uint64_t mapViewRubberMask = mapViewPressFollowMask | eventMaskFromType(EventType::MouseEntered) | eventMaskFromType(EventType::MouseExited);
constexpr char16_t mapViewEscape = 27;

} // namespace

void FBMapView::postPoint(const Key& name, Point point)
{
    // The key is "mouseDownLoc" for releases and double clicks as well, so observers read one key
    // for each of these notifications.
    NotificationCenter::defaultCenter().postNotificationName(name, this, Dictionary::withEntries({{"mouseDownLoc"_s, textFromPoint(point)}}).get());
}

void FBMapView::postPath()
{
    NotificationCenter::defaultCenter().postNotificationName(MapViewCreatedPathNotificationName, this, Dictionary::withEntries({{"path"_s, points()}}).get());
}

void FBMapView::mouseDown(Event* event)
{
    if (!event)
        return;
    // Observers run inside this method and may let go of the view; this reference keeps it alive
    // until the return.
    Ref<FBMapView> keep(this);
    const Point location = convertPointFromView(event->locationInWindow(), nullptr);
    const uint64_t flags = event->modifierFlags();
    if (flags & ControlKeyMask) {
        if (event->clickCount() >= 2) {
            // The first click of the pair has already added its point, so this one adds none.
            // points() makes its own array of texts, which clearing points_ afterwards does not
            // touch.
            postPath();
            points_.clear();
            return;
        }
        postPoint(MapViewMouseDownNotificationName, location);
        points_.push_back(location);
        updateDrawPath();
        return;
    }
    // Chosen from the keys held at the press, so letting go of Shift during the drag does not
    // change which notification is sent.
    const Key& rubberName = (flags & (ShiftKeyMask | AlternateKeyMask)) ? MapViewSelectedObjectsNotificationName : MapViewSelectedRectNotificationName;
    if (event->clickCount() >= 2) {
        postPoint(MapViewMouseDoubleClickedNotificationName, location);
        return;
    }
    postPoint(MapViewMouseDownNotificationName, location);
    Ref<Window> window(this->window());
    if (!window)
        return;
    // Waits for the next release or drag, which tells a plain click from the start of a rectangle.
    Ref<Event> next = window->nextEventMatchingMask(mapViewPressFollowMask);
    if (!next)
        return;
    if (next->type() == EventType::LeftMouseUp) {
        // A click reports the point of the press for its release too. The event was taken off the
        // queue here, so it is handed to mouseUp by hand.
        postPoint(MapViewMouseUpNotificationName, location);
        mouseUp(next.get());
    } else {
        rubberRectWithEvent(next.get(), rubberName);
    }
}

void FBMapView::rubberRectWithEvent(Event* event, const Key& notificationName)
{
    Ref<FBMapView> keep(this);
    Ref<Window> window(this->window());
    if (!event || !window)
        return;
    // The rectangle starts at the first drag event, not at the press: pressed at (10, 10) and
    // first dragged to (12, 11), it starts at (12, 11).
    const Point origin = convertPointFromView(event->locationInWindow(), nullptr);
    Point previous {};
    Ref<Event> current(event);
    while (current && current->type() != EventType::LeftMouseUp) {
        if (current->type() == EventType::LeftMouseDragged) {
            const Point point = convertPointFromView(current->locationInWindow(), nullptr);
            rubberPath_ = rectPathFromOrigin(origin, point);
            Rect dirty = NSRectFromPoints(origin, point);
            if (previous.x > 0)
                dirty = unionRect(dirty, NSRectFromPoints(origin, previous));
            // The outline is one unit wide and centred on the edge, so it reaches past the
            // rectangle. A 20 by 30 rectangle at (10, 10) redraws 22 by 32 from (9, 9).
            setNeedsDisplayInRect(makeRect(dirty.origin.x - 1, dirty.origin.y - 1, dirty.size.width + 2, dirty.size.height + 2));
            // This loop holds the thread, so the view has to be drawn now for the rectangle to
            // follow the pointer.
            displayIfNeeded();
            previous = point;
        }
        current = window->nextEventMatchingMask(mapViewRubberMask);
    }
    // If the events stop without a release, the last dragged point closes the rectangle.
    const Point last = current ? convertPointFromView(current->locationInWindow(), nullptr) : previous;
    const Rect selected = NSRectFromPoints(origin, last);
    // Removed before the notification goes out, so a redraw caused by an observer no longer shows
    // the rectangle.
    rubberPath_ = nullptr;
    setNeedsDisplay(true);
    if (current)
        mouseUp(current.get());
    NotificationCenter::defaultCenter().postNotificationName(notificationName, this, Dictionary::withEntries({{"rect"_s, textFromRect(selected)}}).get());
}

void FBMapView::keyDown(Event* event)
{
    Ref<String> characters = event ? event->characters() : nullptr;
    if (!characters || characters->length() == 0) {
        VIZMapView::keyDown(event);
        return;
    }
    // Only the first character counts; keys not handled here go on to the map view's own handling.
    switch (characters->characterAtIndex(0)) {
    case u'f':
        if (points_.size() >= 2)
            postPath();
        return;
    case u'c':
        if (points_.size() >= 2) {
            // Closes the path by repeating its start: A, B, C becomes A, B, C, A. Nothing is
            // posted until 'f', and Escape takes the closing point off again.
            points_.push_back(points_.front());
            updateDrawPath();
        }
        return;
    case mapViewEscape:
        if (!points_.empty())
            points_.pop_back();
        updateDrawPath();
        return;
    default:
        VIZMapView::keyDown(event);
    }
}
