// The surface's mouse loops: the rubber rectangle on the background and moving the selected element
// carriers (SurfaceTracking.h: the loops always end and hold what they move).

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

// Only a press in design mode is handled here; otherwise the event goes on to View. The press
// first selects the form, then tracks a rectangle, and a completed rectangle replaces that
// selection with the carriers it touches, or adds them when Shift is down.
void FBRubberbandView::mouseDown(Event* event)
{
    if (!inDesignMode()) {
        View::mouseDown(event);
        return;
    }
    // Held until return, because the selection changes and the mouse loop below run other code
    // that could release this view.
    Ref<FBRubberbandView> keep(this);
    if (!window())
        return;
    const Point start = eventLocationInView(*this, *event);
    const bool extending = (event->modifierFlags() & ShiftKeyMask) != 0;
    if (CarrierFormWindowProtocol* formWindow = carrierFormWindowOf(*this))
        formWindow->setCurrentRubberbandView(this);
    Ref<FBFormContent> content(formContent());
    // The form is selected before tracking starts, so a press that gives no rectangle leaves it
    // selected.
    selectObject(content ? content->form() : nullptr, extending);
    if (!selectionRectangle_.track(*this, start))
        return;
    // Takes the form out of the selection again before carriers are added; with Shift the earlier
    // selection stays.
    if (!extending)
        selectObject(nullptr);
    if (!content)
        return;
    // The content's carriers may sit on other surfaces, and frames compare only within this view's
    // coordinates. Overlap is enough: a frame from x 10 to 60 meets a rectangle from 50 to 100 if
    // their heights overlap too.
    for (const Ref<ElementCarrier>& carrier : content->elementCarriers())
        if (carrier->rubberbandView() == this && intersectsRect(carrier->trackingView()->frame(), selectionRectangle_.rect()))
            selectObject(carrier.get(), true);
}

// Moves all selected element carriers together with the pointer, changing view frames and element
// anchors in step.
void FBRubberbandView::startTrackingElementCarrier(ElementCarrier& carrier, Event* event)
{
    Ref<FBRubberbandView> keep(this);
    Ref<ElementCarrier> clicked(&carrier);
    if (!window())
        return;
    const Point start = eventLocationInView(*this, *event);
    SRLog("startTrackingElementCarrier locA %@", textFromPoint(start).get());
    // A carrier that is already selected keeps the group, so pressing one of three selected
    // carriers drags all three.
    if (!carrier.isSelected())
        selectObject(&carrier, false);
    // The strong references fix the moved set for the whole drag, even if the selection changes
    // meanwhile.
    const std::vector<Ref<ElementCarrier>> moved = selectedElementCarriers();
    const bool dragged = trackMovingPointer(*this, start, true, [&](double dx, double dy) {
        if (dx == 0 && dy == 0)
            return;
        for (const Ref<ElementCarrier>& each : moved) {
            Ref<View> tracking(each->trackingView());
            const Rect old = tracking->frame();
            // The offsets are steps since the last call, added to the current origin: steps of 3
            // and 2 take x from 10 to 13 to 15.
            tracking->setFrameOrigin(makePoint(old.origin.x + dx, old.origin.y + dy));
            if (UIElement* element = each->element()) {
                // The anchor is shifted by the same step, not copied from the frame, so any
                // distance between the two is kept.
                Rect anchor = element->anchorRect();
                anchor.origin = makePoint(anchor.origin.x + dx, anchor.origin.y + dy);
                element->setAnchorRect(anchor);
            }
            // Covers the old and the new place, so the carrier leaves no trace where it stood.
            setNeedsDisplayInRect(unionRect(old, tracking->frame()));
        }
    });
    // Posted once after the loop, with the pressed carrier's element as its object even when
    // several moved.
    if (dragged)
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, clicked->element());
}
