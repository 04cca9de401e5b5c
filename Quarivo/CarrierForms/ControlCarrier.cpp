/*
 * Gives carriers their default answers and converts between a carrier's frame and its place on the
 * surface. Only a selection frame that is the direct superview is taken into account: reading the
 * control rect adds its origin, and writing sets both frames. The lookups for the enclosing views
 * walk up the superviews instead, so they work at any depth.
 */
#include "Quarivo/CarrierForms/ControlCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIControl.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

DEFINE_NOTIFICATION_NAME(ControlCarrierDidChangeStateNotification);

DEFINE_CLASS(ControlCarrier, View, c.method("notifyObservers", &ControlCarrier::notifyObservers););

ControlCarrier::ControlCarrier() = default;

ControlCarrier::ControlCarrier(Rect frame) : View(frame) {}

ControlCarrier::~ControlCarrier() = default;

void ControlCarrier::setControl(UIControl* control) { control_ = control; }

Ref<String> ControlCarrier::outletRoot() const { return String::string(); }

Ref<Array> ControlCarrier::outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) { return nullptr; }

void ControlCarrier::notifyObservers() { NotificationCenter::defaultCenter().postNotificationName(ControlCarrierDidChangeStateNotification, this); }

void ControlCarrier::powerdown() { SRLog("%@ should overwrite powerdown", String::withUTF8(className()).get()); }

void ControlCarrier::powerdownForDesignMode() { SRLog("%@ should overwrite powerdownForDesignMode", String::withUTF8(className()).get()); }

Rect ControlCarrier::controlRect() const
{
    Rect rect = frame();
    // Inside a selection frame the carrier's own frame is relative to that frame: a selection
    // frame at (100, 50) holding the carrier at (4, 4) gives an origin of (104, 54).
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview())) {
        rect.origin.x += selectionFrame->frame().origin.x;
        rect.origin.y += selectionFrame->frame().origin.y;
    }
    return rect;
}

void ControlCarrier::setControlRect(const Rect& rect)
{
    // Both frames are derived from the same rect, the outer one on the surface and the inner one
    // within it. Setting only the carrier's frame would read surface coordinates as selection
    // frame coordinates and leave the selection frame behind.
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview())) {
        selectionFrame->setFrame(SelectedComponentCarrier::carrierRectForComponentRect(rect));
        setFrame(SelectedComponentCarrier::componentRectForComponentRect(rect));
        return;
    }
    setFrame(rect);
}

FBFormContentView* ControlCarrier::formContentView() const
{
    // The search starts at the superview and ends at the first match, or with null when the
    // carrier is not inside such a view.
    for (View* view = superview(); view; view = view->superview())
        if (auto* contentView = as<FBFormContentView>(view))
            return contentView;
    return nullptr;
}

FBRubberbandView* ControlCarrier::rubberbandView() const
{
    for (View* view = superview(); view; view = view->superview())
        if (auto* surface = as<FBRubberbandView>(view))
            return surface;
    return nullptr;
}
