// The surface's mouse loops: the rubber rectangle on the background and moving the selected element
// carriers. Each loop takes only left-mouse-up and left-mouse-dragged events from the window; a
// window that closes or loses the pointer meanwhile queues a mouse-up, so the loop always ends. The
// loops hold the window and what they move until they return.

#include "Quarivo/CarrierForms/FBRubberbandView.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t surfaceTrackingMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);

Rect rectBetween(Point start, Point end)
{
    return makeRect(std::min(start.x, end.x), std::min(start.y, end.y), std::fabs(end.x - start.x), std::fabs(end.y - start.y));
}

} // namespace

void FBRubberbandView::mouseDown(Event* event)
{
    if (!inDesignMode()) {
        View::mouseDown(event);
        return;
    }
    Ref<FBRubberbandView> keep(this);
    Ref<Window> window(this->window());
    if (!window)
        return;
    const Point start = convertPointFromView(event->locationInWindow(), nullptr);
    const bool extending = (event->modifierFlags() & ShiftKeyMask) != 0;
    if (CarrierFormWindowProtocol* formWindow = carrierFormWindowOf(*this))
        formWindow->setCurrentRubberbandView(this);
    Ref<FBFormContent> content(formContent());
    selectObject(content ? content->form() : nullptr, extending);
    bool dragged = false;
    while (Ref<Event> next = window->nextEventMatchingMask(surfaceTrackingMask)) {
        if (next->type() == EventType::LeftMouseUp)
            break;
        const Rect previous = selectionRect_;
        selectionRect_ = rectBetween(start, convertPointFromView(next->locationInWindow(), nullptr));
        selecting_ = true;
        dragged = true;
        setNeedsDisplayInRect(unionRect(selectionRect_, previous));
    }
    if (!dragged)
        return;
    selecting_ = false;
    setNeedsDisplayInRect(selectionRect_);
    if (!extending)
        selectObject(nullptr);
    if (!content)
        return;
    for (const Ref<ElementCarrier>& carrier : content->elementCarriers())
        if (carrier->rubberbandView() == this && intersectsRect(carrier->trackingView()->frame(), selectionRect_))
            selectObject(carrier.get(), true);
}

void FBRubberbandView::startTrackingElementCarrier(ElementCarrier& carrier, Event* event)
{
    Ref<FBRubberbandView> keep(this);
    Ref<ElementCarrier> clicked(&carrier);
    Ref<Window> window(this->window());
    if (!window)
        return;
    Point reference = convertPointFromView(event->locationInWindow(), nullptr);
    const Size size = bounds().size;
    SRLog("startTrackingElementCarrier locA %@", textFromPoint(reference).get());
    if (!carrier.isSelected())
        selectObject(&carrier, false);
    const std::vector<Ref<ElementCarrier>> moved = selectedElementCarriers();
    bool dragged = false;
    while (Ref<Event> next = window->nextEventMatchingMask(surfaceTrackingMask)) {
        if (next->type() == EventType::LeftMouseUp)
            break;
        dragged = true;
        Point pointer = convertPointFromView(next->locationInWindow(), nullptr);
        pointer = makePoint(std::clamp(pointer.x, 0.0, size.width), std::clamp(pointer.y, 0.0, size.height));
        const double dx = std::round(pointer.x - reference.x);
        const double dy = std::round(pointer.y - reference.y);
        reference = pointer;
        if (dx == 0 && dy == 0)
            continue;
        for (const Ref<ElementCarrier>& each : moved) {
            Ref<View> tracking(each->trackingView());
            const Rect old = tracking->frame();
            tracking->setFrameOrigin(makePoint(old.origin.x + dx, old.origin.y + dy));
            if (UIElement* element = each->element()) {
                Rect anchor = element->anchorRect();
                anchor.origin = makePoint(anchor.origin.x + dx, anchor.origin.y + dy);
                element->setAnchorRect(anchor);
            }
            setNeedsDisplayInRect(unionRect(old, tracking->frame()));
        }
    }
    if (dragged)
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, clicked->element());
}
