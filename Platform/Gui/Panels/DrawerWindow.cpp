/*
 * Turns a mouse drag on the drawer's outer edge into proposed content sizes for the drawer, and
 * leaves other events to Panel. A press on the edge records the pointer and the content size; each
 * drag event then proposes a size from the total movement since that press, until the button is
 * released.
 */
#include "Platform/Gui/Panels/DrawerWindow.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Panels/Drawer.h"

#include <algorithm>

DEFINE_CLASS(DrawerWindow, Panel);

DrawerWindow::DrawerWindow(Drawer& drawer, Size contentSize)
    : Panel(Rect {{0, 0}, contentSize}, BorderlessWindowMask)
    , drawer_(&drawer)
{
}

bool DrawerWindow::isOnOuterEdge(Point location) const
{
    Drawer* drawer = drawer_.get();
    if (!drawer)
        return false;
    // The outer edge is the one away from the parent: the left side for a drawer on the left.
    // Locations are in window coordinates, so only the size is needed.
    const Size size = frame().size;
    switch (drawer->edge()) {
    case MinXEdge: return location.x <= edgeGrabWidth;
    case MinYEdge: return location.y <= edgeGrabWidth;
    case MaxYEdge: return location.y >= size.height - edgeGrabWidth;
    default: return location.x >= size.width - edgeGrabWidth;
    }
}

// In screen points: the window moves under the pointer while a drawer on the left or below grows.
Point DrawerWindow::screenLocation(const Event& event) const
{
    const Point origin = frame().origin;
    return {origin.x + event.locationInWindow().x, origin.y + event.locationInWindow().y};
}

void DrawerWindow::sendEvent(Event& event)
{
    // Held strongly, as the delegate called during a resize could release the drawer.
    Ref<Drawer> drawer = drawer_.get();
    const EventType type = event.type();
    if (drawer && type == EventType::LeftMouseDown && isOnOuterEdge(event.locationInWindow())) {
        resizing_ = true;
        dragStart_ = screenLocation(event);
        sizeAtDragStart_ = drawer->contentSize();
        return;
    }
    // While a resize runs, events other than drags and the release are swallowed.
    if (!resizing_ || !drawer) {
        Panel::sendEvent(event);
        return;
    }
    if (type == EventType::LeftMouseUp) {
        resizing_ = false;
        return;
    }
    if (type != EventType::LeftMouseDragged)
        return;
    const Point now = screenLocation(event);
    const double dx = now.x - dragStart_.x;
    const double dy = now.y - dragStart_.y;
    // Starting from the recorded size keeps limits from adding up over events. On the left edge, a
    // width of 150 and a pointer moved 30 to the left give dx = -30 and a width of 180.
    Size proposed = sizeAtDragStart_;
    switch (drawer->edge()) {
    case MinXEdge: proposed.width -= dx; break;
    case MinYEdge: proposed.height -= dy; break;
    case MaxYEdge: proposed.height += dy; break;
    default: proposed.width += dx; break;
    }
    proposed.width = std::max(proposed.width, Drawer::leastDraggedExtent);
    proposed.height = std::max(proposed.height, Drawer::leastDraggedExtent);
    drawer->resizeContentsByDrag(proposed);
}
