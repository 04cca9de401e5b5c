// Drawing a connection out of a carrier: a Control- or Option-drag that left the carrier runs a loop
// on the surface that holds it until the release. The line stays visible across box and tab page
// borders: each surface the pointer left draws it on the surface around it. Released over another
// carrier the connection's target is highlighted, made the source's potential target and framed by
// the line, and the inspector shows its connections page, where the connection is made.

#include "Quarivo/CarrierForms/FBFormContentView.h"

#include "Desivo/Components/UIComponent.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

namespace {

constexpr uint64_t connectionTrackingMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
constexpr int connectionsPage = 1;

Rect trackingFrameIn(const View& surface, ControlCarrier& carrier)
{
    View* tracking = carrier.trackingView();
    return surface.convertRectFromView(tracking->frame(), tracking->superview());
}

Point centreOf(const Rect& rect) { return makePoint(rect.midX(), rect.midY()); }

// The line from the origin to the location on the surface; past the surface's edge the surface
// around it draws it on, inside it lets go of its own.
void drawConnectionLine(FBRubberbandView& surface, Event* event, Point origin, Point location, ComponentCarrier* source)
{
    surface.setRubberPath(FBFormContent::pathFromOrigin(origin, location, nullptr).get());
    ComponentCarrier* holder = componentCarrier(surface);
    Ref<FBRubberbandView> outer(holder ? holder->rubberbandView() : nullptr);
    if (!outer)
        return;
    if (surface.mouseInRect(location, surface.bounds())) {
        outer->removeRubberPath();
        return;
    }
    Point snapped {};
    outer->extendRubberbandWithEvent(event, outer->convertPointFromView(origin, &surface), outer->convertPointFromView(location, &surface), source, &snapped);
}

// Draws the line while the mouse is dragged; answers the release.
Ref<Event> trackConnection(FBRubberbandView& surface, ComponentCarrier& source, Point origin)
{
    Ref<Window> window(surface.window());
    if (!window)
        return nullptr;
    while (Ref<Event> next = window->nextEventMatchingMask(connectionTrackingMask)) {
        if (next->type() == EventType::LeftMouseUp)
            return next;
        drawConnectionLine(surface, next.get(), origin, surface.convertPointFromView(next->locationInWindow(), nullptr), &source);
    }
    return nullptr;
}

// The component carrier at the hit view or the nearest above it, looking no further than the view
// where the hit test began.
ControlCarrier* componentCarrierAtHit(View* hit, const View* start)
{
    for (View* view = hit; view; view = view->superview()) {
        if (auto* carrier = as<ComponentCarrier>(view))
            return carrier;
        if (view == start)
            break;
    }
    return nullptr;
}

// Highlights the target, makes it the source's potential target, frames the carrier with the line
// from the origin (in the surface's coordinates) and shows the inspector's connections page.
void connectToTarget(FBRubberbandView& surface, ComponentCarrier& source, ControlCarrier& target, ControlCarrier& framed, Point origin)
{
    if (auto* component = as<ComponentCarrier>(&target))
        surface.setHighlightedCarrier(component);
    if (UIComponent* owner = source.component())
        owner->setPotentialTarget(target.control());
    const Rect frame = trackingFrameIn(surface, framed);
    Ref<BezierPath> path = FBFormContent::pathFromOrigin(origin, centreOf(frame), framed.trackingView());
    path->appendBezierPathWithRect(frame);
    surface.setRubberPath(path.get());
    if (CarrierFormInspector* inspector = carrierFormInspector())
        inspector->showPageWithTag(connectionsPage);
}

// A release outside the surface: the carrier at the pointer in the window's form is the target,
// the line drawn on the window's form content view.
void connectOutside(FBRubberbandView& surface, ComponentCarrier& source, Event& release, Point origin)
{
    surface.setRubberPath(nullptr);
    Window* window = surface.window();
    Ref<FBFormContentView> top(window ? as<FBFormContentView>(window->contentView()) : nullptr);
    View* hit = nullptr;
    if (top) {
        const Point location = release.locationInWindow();
        hit = top->hitTest(top->superview() ? top->superview()->convertPointFromView(location, nullptr) : location);
    }
    ControlCarrier* target = hit ? componentCarrierAtHit(hit, top.get()) : nullptr;
    if (!target) {
        surface.removeAllRubberPaths();
        return;
    }
    connectToTarget(*top, source, *target, *target, top->convertPointFromView(origin, &surface));
}

} // namespace

void FBFormContentView::rubberbandWithEvent(Event* event, ComponentCarrier* carrier)
{
    if (!carrier)
        return;
    Ref<FBFormContentView> keep(this);
    Ref<ComponentCarrier> source(carrier);
    const Point origin = centreOf(trackingFrameIn(*this, *carrier));
    Ref<Event> release = trackConnection(*this, *carrier, origin);
    if (!release)
        return;
    const Point location = convertPointFromView(release->locationInWindow(), nullptr);
    if (!mouseInRect(location, bounds())) {
        connectOutside(*this, *carrier, *release, origin);
        return;
    }
    Ref<ControlCarrier> candidate;
    for (const Ref<ControlCarrier>& each : formContent_ ? formContent_->receiveConnectionCarriers() : std::vector<Ref<ControlCarrier>> {})
        if (each.get() != carrier && each->trackingView()->superview() && mouseInRect(location, trackingFrameIn(*this, *each))) {
            candidate = each;
            break;
        }
    if (!candidate) {
        removeAllRubberPaths();
        return;
    }
    View* tracking = candidate->trackingView();
    View* hit = tracking->hitTest(tracking->superview()->convertPointFromView(location, this));
    ControlCarrier* target = hit ? componentCarrierAtHit(hit, tracking) : nullptr;
    connectToTarget(*this, *carrier, target ? *target : *candidate, *candidate, origin);
}

bool FBFormContentView::extendRubberbandWithEvent(Event* event, Point origin, Point mouseLocation, ComponentCarrier* carrier, Point* snappedTarget)
{
    setRubberPath(FBFormContent::pathFromOrigin(origin, mouseLocation, nullptr).get());
    return false;
}

void FBBoxContentView::rubberbandWithEvent(Event* event, ComponentCarrier* carrier)
{
    if (!carrier)
        return;
    Ref<FBBoxContentView> keep(this);
    Ref<ComponentCarrier> source(carrier);
    const Point origin = centreOf(trackingFrameIn(*this, *carrier));
    Ref<Event> release = trackConnection(*this, *carrier, origin);
    if (!release)
        return;
    if (mouseInRect(convertPointFromView(release->locationInWindow(), nullptr), bounds())) {
        removeRubberPath();
        return;
    }
    connectOutside(*this, *carrier, *release, origin);
}

bool FBBoxContentView::extendRubberbandWithEvent(Event* event, Point origin, Point mouseLocation, ComponentCarrier* carrier, Point* snappedTarget)
{
    drawConnectionLine(*this, event, origin, mouseLocation, carrier);
    return false;
}
