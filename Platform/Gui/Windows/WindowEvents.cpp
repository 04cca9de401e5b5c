// How a window hands its events to views: clicks to the view under the pointer, drags and the
// release to the view that took the press, keys to the first responder, and the pointer's moves
// to tracking areas and cursor rectangles.

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Cursor.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Views/TrackingArea.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <functional>

namespace {

// Visits the view first, then its subviews in order, each with everything below it. Views deeper
// in the tree and later among their siblings are visited last, and updateCursor relies on this
// when it lets the last match win.
void forEachView(View& view, const std::function<void(View&)>& visit)
{
    visit(view);
    // The walk goes over a copy of the list, because a visit runs view code (resetCursorRects)
    // that may add or remove subviews. The references keep a removed subview alive until its turn
    // is over.
    for (auto& subview : std::vector<Ref<View>>(view.subviews()))
        forEachView(*subview, visit);
}

bool isMouseDownType(EventType type)
{
    return type == EventType::LeftMouseDown || type == EventType::RightMouseDown || type == EventType::OtherMouseDown;
}

bool isDragType(EventType type)
{
    return type == EventType::LeftMouseDragged || type == EventType::RightMouseDragged || type == EventType::OtherMouseDragged;
}

bool isMouseUpType(EventType type)
{
    return type == EventType::LeftMouseUp || type == EventType::RightMouseUp || type == EventType::OtherMouseUp;
}

// Sends the event to the responder's method for its type; what the method throws is logged.
void deliver(Responder& responder, Event& event, const char* selectorName)
{
    // A handler may remove the responder from its window and drop the last reference to it; this
    // one holds it until the dispatch has returned.
    Ref<Responder> keep(&responder);
    runCatchingExceptions(responder, selectorName, [&] { responder.dispatchEvent(event); });
}

// The name only labels what runCatchingExceptions reports. The method that runs is chosen by
// dispatchEvent from the event itself, so a type that falls to the default is still dispatched as
// usual.
const char* selectorNameForType(EventType type)
{
    switch (type) {
    case EventType::LeftMouseDown: return "mouseDown:";
    case EventType::LeftMouseUp: return "mouseUp:";
    case EventType::LeftMouseDragged: return "mouseDragged:";
    case EventType::RightMouseDown: return "rightMouseDown:";
    case EventType::RightMouseUp: return "rightMouseUp:";
    case EventType::RightMouseDragged: return "rightMouseDragged:";
    case EventType::OtherMouseDown: return "otherMouseDown:";
    case EventType::OtherMouseUp: return "otherMouseUp:";
    case EventType::OtherMouseDragged: return "otherMouseDragged:";
    case EventType::MouseMoved: return "mouseMoved:";
    case EventType::MouseEntered: return "mouseEntered:";
    case EventType::MouseExited: return "mouseExited:";
    case EventType::KeyDown: return "keyDown:";
    case EventType::KeyUp: return "keyUp:";
    case EventType::FlagsChanged: return "flagsChanged:";
    case EventType::ScrollWheel: return "scrollWheel:";
    default: return "sendEvent:";
    }
}

} // namespace

void Window::sendEvent(Event& event)
{
    // A handler may close the window and release it while its event is still being handled.
    Ref<Window> keep(this);
    Ref<View> content = contentView_;
    EventType type = event.type();
    if (event.isMouseEvent()) {
        sendMouseEvent(event);
        return;
    }
    if (type == EventType::MouseEntered || type == EventType::MouseExited) {
        // An enter or exit event goes straight to the owner of its area, without a hit test; with
        // no area or no owner it is dropped.
        if (Responder* owner = event.trackingArea() ? event.trackingArea()->owner() : nullptr)
            deliver(*owner, event, selectorNameForType(type));
        return;
    }
    if (type == EventType::ScrollWheel) {
        // Scrolling follows the pointer, not the first responder or the view that holds a press.
        if (Ref<View> hit = content ? content->hitTest(event.locationInWindow()) : nullptr)
            deliver(*hit, event, "scrollWheel:");
        return;
    }
    // What remains must be a key or a change of the modifier keys; other types end here.
    if (!event.isKeyEvent() && type != EventType::FlagsChanged)
        return;
    // A key with Command or Control is a possible shortcut: the views are asked first, then the
    // main menu. If neither takes it, it goes on below as an ordinary key press.
    if (type == EventType::KeyDown && (event.modifierFlags() & (CommandKeyMask | ControlKeyMask))) {
        // Stays false when performKeyEquivalent: throws, so the key passes on to the next
        // candidate.
        bool handled = false;
        if (content)
            runCatchingExceptions(*content, "performKeyEquivalent:", [&] { handled = content->performKeyEquivalent(&event); });
        if (handled)
            return;
        if (Menu* menu = Application::sharedApplication().mainMenu()) {
            // The chosen menu action may replace the main menu while the old one is still running
            // it.
            Ref<Menu> keepMenu(menu);
            runCatchingExceptions(*menu, "performKeyEquivalent:", [&] { handled = menu->performKeyEquivalent(event); });
        }
        if (handled)
            return;
    }
    // With no first responder the window takes the key itself, which brings Tab and the button
    // keys to Window::keyDown.
    Responder* target = firstResponder() ? firstResponder() : this;
    deliver(*target, event, selectorNameForType(type));
}

void Window::sendMouseEvent(Event& event)
{
    Ref<View> content = contentView_;
    EventType type = event.type();
    // Done before the event is delivered, so an area's owner hears of the pointer's entering or
    // leaving ahead of the move or drag that caused it.
    if (type == EventType::MouseMoved || isDragType(type))
        updateTrackingAreas(event);
    if (type == EventType::MouseMoved) {
        updateCursor(event.locationInWindow());
        // Only the delivery of plain moves depends on this flag; tracking areas and the cursor
        // have been updated by now either way.
        if (acceptsMouseMoved_)
            deliver(firstResponder() ? *firstResponder() : *this, event, "mouseMoved:");
        return;
    }
    if (!content)
        return;
    if (isMouseDownType(type)) {
        bool wasKey = isKeyWindow();
        // Worked out before the window is made key, since isKeyWindow() can no longer tell
        // afterwards whether this click did it.
        const bool becomesKey = !wasKey && canBecomeKeyWindow();
        if (becomesKey)
            makeKeyAndOrderFront(nullptr);
        Ref<View> hit = content->hitTest(event.locationInWindow());
        if (!hit)
            return;
        // The click that makes a window key only activates it; a window that never becomes key
        // (a drawer, a borderless panel) takes every click.
        if (becomesKey && !hit->acceptsFirstMouse(&event))
            return;
        // Recorded before the delivery, so that drags and a release dispatched while mouseDown: is
        // still running already find the view.
        mouseDownView_ = hit.get();
        // Only the left button moves the keyboard focus; a right or other press leaves the first
        // responder alone.
        if (type == EventType::LeftMouseDown && hit->acceptsFirstResponder())
            makeFirstResponder(hit.get());
        deliver(*hit, event, selectorNameForType(type));
        return;
    }
    // A press in one view that is released over another still ends in the first. Without a
    // recorded press, as after a click that only activated the window, the view under the pointer
    // is taken.
    Ref<View> target = mouseDownView_.get();
    if (!target)
        target = content->hitTest(event.locationInWindow());
    // Cleared before the delivery, so events handled inside mouseUp: no longer see the finished
    // press; target still holds the view.
    if (isMouseUpType(type))
        mouseDownView_ = nullptr;
    if (target)
        deliver(*target, event, selectorNameForType(type));
}

// Works in two passes: the walk updates the inside flags and collects reports, and only then are
// the owners called. Their code may change views and tracking areas, which would upset the loops
// of the walk.
void Window::updateTrackingAreas(Event& event)
{
    if (!contentView_)
        return;
    bool dragging = event.type() != EventType::MouseMoved;
    bool applicationActive = Application::sharedApplication().keyWindow() != nullptr;
    std::vector<std::pair<Ref<TrackingArea>, Ref<Event>>> reports;
    forEachView(*contentView_, [&](View& view) {
        if (view.isHiddenOrHasHiddenAncestor())
            return;
        Point point = view.convertPointFromView(event.locationInWindow(), nullptr);
        for (auto& area : view.trackingAreas()) {
            unsigned options = area->options();
            // One matching condition is enough; an area with none of these options is never
            // active.
            bool active = (options & TrackingActiveAlways) || ((options & TrackingActiveInKeyWindow) && isKeyWindow())
                || ((options & TrackingActiveInActiveApp) && applicationActive)
                || ((options & TrackingActiveWhenFirstResponder) && firstResponder() == &view);
            // A skipped area keeps its inside flag. If a drag leaves an area that does not track
            // drags, nothing is reported until the next plain move, which finds inside false
            // against a stored true and sends the exit.
            if (!active || (dragging && !(options & TrackingEnabledDuringMouseDrag)))
                continue;
            // With this option the area's own rectangle is ignored, and the visible part is read
            // afresh at each move, so it follows scrolling.
            Rect rect = (options & TrackingInVisibleRect) ? view.visibleRect() : area->rect();
            bool inside = view.mouseInRect(point, rect);
            if (inside != area->isInside()) {
                area->setInside(inside);
                if (options & TrackingMouseEnteredAndExited) {
                    reports.emplace_back(area, Event::enterExitEvent(inside ? EventType::MouseEntered : EventType::MouseExited,
                        event.locationInWindow(), event.modifierFlags(), event.timestamp(), this, area.get()));
                }
                // A null event marks a cursorUpdate: report for the second pass.
                if ((options & TrackingCursorUpdate) && inside)
                    reports.emplace_back(area, nullptr);
            }
            // Added after the entry above, so an owner gets mouseEntered: before the first
            // mouseMoved: inside the same area.
            if (inside && (options & TrackingMouseMoved) && event.type() == EventType::MouseMoved)
                reports.emplace_back(area, Ref<Event>(&event));
        }
    });
    for (auto& [area, report] : reports) {
        // Looked up only now, because the handler of an earlier report may have done away with the
        // owner.
        Responder* owner = area->owner();
        if (!owner)
            continue;
        if (!report) {
            Ref<Responder> keepOwner(owner);
            runCatchingExceptions(*owner, "cursorUpdate:", [&] { owner->cursorUpdate(&event); });
            continue;
        }
        deliver(*owner, *report, selectorNameForType(report->type()));
    }
}

// Rebuilds the cursor rectangles on the first move after they became invalid, then sets the cursor
// of the last one that holds the point, so a subview's rectangle wins over its superview's.
void Window::updateCursor(Point locationInWindow)
{
    if (!contentView_)
        return;
    if (!cursorRectsValid_) {
        forEachView(*contentView_, [](View& view) {
            view.discardCursorRects();
            runCatchingExceptions(view, "resetCursorRects", [&] { view.resetCursorRects(); });
        });
        // Set even if some view's resetCursorRects threw, so a failing view is not asked again at
        // every move.
        cursorRectsValid_ = true;
    }
    Cursor* found = nullptr;
    // Tells a pointer outside all rectangles, which gets the arrow, from a window that has none,
    // where the cursor set by other means (cursorUpdate:) must stay.
    bool anyRects = false;
    forEachView(*contentView_, [&](View& view) {
        if (view.isHiddenOrHasHiddenAncestor())
            return;
        Point point = view.convertPointFromView(locationInWindow, nullptr);
        for (auto& cursorRect : view.cursorRects()) {
            anyRects = true;
            if (view.mouseInRect(point, cursorRect.rect))
                found = cursorRect.cursor.get();
        }
    });
    if (found)
        found->set();
    else if (anyRects)
        Cursor::arrowCursor().set();
}

void Window::keyDown(Event* event)
{
    // Tab moves the focus and is used up here, before the button keys are tried. A null event
    // skips both and goes to Responder::keyDown.
    if (event && event->keyCode() == KeyCodeTab) {
        if (event->modifierFlags() & ShiftKeyMask)
            selectPreviousKeyView(nullptr);
        else
            selectNextKeyView(nullptr);
        return;
    }
    // A key nobody took may still press a button (Return the default button, Escape Cancel).
    if (Ref<View> content = contentView_; content && event && content->performKeyEquivalent(event))
        return;
    Responder::keyDown(event);
}

Ref<Event> Window::nextEventMatchingMask(uint64_t mask)
{
    // Waits without a time limit and takes the event off the queue, as a loop that follows the
    // mouse from inside mouseDown: needs.
    return nextEventMatchingMask(mask, Application::DistantFuture, EventTrackingRunLoopMode, true);
}

Ref<Event> Window::nextEventMatchingMask(uint64_t mask, double untilSeconds, const Key& mode, bool dequeue)
{
    return Application::sharedApplication().nextEventMatchingMask(mask, untilSeconds, mode, dequeue, this);
}
