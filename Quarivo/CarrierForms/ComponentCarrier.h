#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Quarivo/CarrierForms/ControlCarrier.h"

#include <vector>

class Event;
class UIComponent;
class UIConnection;

// The carrier of a component: a part that owns connections (an element, a display group, a
// controller or a sub-form). On the design surface it is selected (it then sits in a selection
// frame), drawn with a highlight frame when a connection points at it, and clicked: Shift toggles
// it in the selection, a plain click moves element carriers or selects, a Control- or Option-drag
// that leaves it draws a connection. In data mode it holds the associations its connections make.
//
// Ownership: the associations, from power-up until power-down.
class ComponentCarrier : public ControlCarrier {
    OBJECT_CLASS(ComponentCarrier)
public:
    ComponentCarrier();
    explicit ComponentCarrier(Rect frame);
    ~ComponentCarrier() override;

    UIComponent* component() const;

    // This carrier or the nearest carrier around it that lies directly on the surface.
    ComponentCarrier* owningCarrierInRubberbandView(const FBRubberbandView* surface);
    bool hasHighlightedFrame() const { return hasHighlightedFrame_; }
    void setHasHighlightedFrame(bool highlighted);
    void drawRect(const Rect& dirtyRect) override;

    // Whether the carrier sits in a selection frame. Selecting puts it into a new frame on its
    // surface and makes the surface the window's current one; deselecting lets the frame go.
    bool isSelected() const;
    virtual void setSelected(bool selected);
    View* trackingView() override;
    void mouseDown(Event* event) override;

    // Whether the selection frame's handles may change the width and the height.
    virtual bool horizontallyResizable() const { return false; }
    virtual bool verticallyResizable() const { return false; }

    // The designer's connection page added the connection to the component; nothing in the base.
    virtual void addedConnection(UIConnection* connection) {}
    // The designer's connection page is about to remove the connection; nothing in the base.
    virtual void willRemoveConnection(UIConnection* connection) {}

    // Makes one association per connection kind of the component's connections and fires each.
    void powerup() override;
    // Both shut the associations down and let them go.
    void powerdown() override;
    void powerdownForDesignMode() override;
    const std::vector<Ref<Object>>& associations() const { return associations_; }

private:
    void trackConnectionDrag(Event* event);
    void shutdownAssociations();

    std::vector<Ref<Object>> associations_;
    std::vector<ObserverToken> associationObservations_;
    bool hasHighlightedFrame_ = false;
};

// The nearest component carrier among the view's superviews (the view itself not counted); a form
// content view answers the carrier that holds it.
ComponentCarrier* componentCarrier(const View& view);
