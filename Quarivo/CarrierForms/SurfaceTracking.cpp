/*
 * Runs modal mouse loops on a view's window and turns each drag into a point in that view.
 * trackLeftMouseDrags is the one loop that takes events. SelectionRectangle::track and
 * trackMovingPointer pass it a closure, which builds the rubber rectangle or works out a movement
 * step.
 */
#include "Quarivo/CarrierForms/SurfaceTracking.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t surfaceTrackingMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);

} // namespace

Point eventLocationInView(const View& view, const Event& event) { return view.convertPointFromView(event.locationInWindow(), nullptr); }

bool trackLeftMouseDrags(View& view, FunctionRef<void(Point)> dragged, Point* releasedAt)
{
    Ref<View> keep(&view);
    Ref<Window> window(view.window());
    if (!window)
        return false;
    bool any = false;
    // A null event ends the loop as a release does, but then releasedAt keeps the caller's value.
    while (Ref<Event> next = window->nextEventMatchingMask(surfaceTrackingMask)) {
        if (next->type() == EventType::LeftMouseUp) {
            if (releasedAt)
                *releasedAt = eventLocationInView(view, *next);
            break;
        }
        any = true;
        dragged(eventLocationInView(view, *next));
    }
    return any;
}

// From (50, 20) to (10, 60) this gives origin (10, 20) and size 40 by 40.
Rect rectBetween(Point start, Point end)
{
    return makeRect(std::min(start.x, end.x), std::min(start.y, end.y), std::fabs(end.x - start.x), std::fabs(end.y - start.y));
}

bool SelectionRectangle::track(View& surface, Point start)
{
    const bool dragged = trackLeftMouseDrags(surface, [&](Point pointer) {
        const Rect previous = rect_;
        rect_ = rectBetween(start, pointer);
        selecting_ = true;
        surface.setNeedsDisplayInRect(unionRect(rect_, previous));
    });
    // The flag is cleared before the redisplay, so the next draw leaves the frame out; rect_ keeps
    // the last rectangle for the caller to read.
    if (dragged) {
        selecting_ = false;
        surface.setNeedsDisplayInRect(rect_);
    }
    return dragged;
}

void SelectionRectangle::draw() const
{
    if (!selecting_)
        return;
    Color::grayColor()->set();
    frameRectInside(rect_);
}

bool trackMovingPointer(View& surface, Point start, bool wholePoints, FunctionRef<void(double dx, double dy)> move)
{
    const Size size = surface.bounds().size;
    Point reference = start;
    return trackLeftMouseDrags(surface, [&](Point pointer) {
        // With a width of 200, pointers at 230 and then 215 both count as 200, so the second step
        // has dx 0.
        pointer = makePoint(std::clamp(pointer.x, 0.0, size.width), std::clamp(pointer.y, 0.0, size.height));
        double dx = pointer.x - reference.x;
        double dy = pointer.y - reference.y;
        if (wholePoints) {
            dx = std::round(dx);
            dy = std::round(dy);
        }
        reference = pointer;
        move(dx, dy);
    });
}
