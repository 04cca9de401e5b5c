#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Views/View.h"

#include <cstdint>

class Array;
class FBFormContentView;
class FBRubberbandView;
class OVEditingContext;
class String;
class UIConnection;
class UIControl;

// Posted by a carrier (notifyObservers) whose state changed in data mode, with the carrier as
// object; associations that depend on the carrier refresh on it.
DECLARE_NOTIFICATION_NAME(ControlCarrierDidChangeStateNotification);

// A view that stands for one part of a form description (its control) on a carrier form: the base
// of every carrier. It defines what every carrier answers: the power states of data mode, the
// design and data updates, what it offers to connections and its place on the design surface.
// Concrete carriers override the operations they need; the base answers nothing.
//
// Ownership: the carrier owns its control. The form content owns the carrier; its superview (the
// surface, a box's surface or its selection frame) holds it too.
class ControlCarrier : public View {
    OBJECT_CLASS(ControlCarrier)
public:
    ControlCarrier();
    explicit ControlCarrier(Rect frame);
    ~ControlCarrier() override;

    UIControl* control() const { return control_.get(); }
    virtual void setControl(UIControl* control);

    virtual void updateAfterRefetch() {}
    virtual void awakeFromSleep() {}
    // The view that is moved and hit-tested for the carrier: the carrier itself, or the selection
    // frame around a selected component carrier.
    virtual View* trackingView() { return this; }
    // The root of the outlet names the carrier offers to connections; "" in the base.
    virtual Ref<String> outletRoot() const;
    // The outlets offered to a connection of the aspect mask; the receiver, action and value the
    // carrier supplies for a connection aimed at it. nil in the base.
    virtual Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath);
    virtual Ref<Object> receiverForConnection(UIConnection* connection);
    virtual Ref<String> selectorForConnection(UIConnection* connection);
    virtual Ref<Object> valueForConnection(UIConnection* connection);
    // Posts ControlCarrierDidChangeStateNotification with the carrier.
    void notifyObservers();

    // Data mode. Every concrete carrier overrides the two power-downs; the base only logs them.
    virtual void powerupWithEditingContext(OVEditingContext* editingContext) {}
    virtual void powerup() {}
    virtual void powerdown();
    virtual void powerdownForDesignMode();
    virtual void windowDidBecomeKey() {}

    // The carrier's frame in the coordinates of the surface it lies on, also while it sits in its
    // selection frame.
    Rect controlRect() const;
    void setControlRect(const Rect& rect);
    // Lays the carrier out for design mode; nothing in the base.
    virtual void updateForDesign() {}

    // The nearest form content view, and the nearest surface, among the superviews.
    FBFormContentView* formContentView() const;
    FBRubberbandView* rubberbandView() const;

private:
    Ref<UIControl> control_;
};
