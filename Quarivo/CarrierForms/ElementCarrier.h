#pragma once

#include "Platform/Core/Values/String.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class OVAttribute;
class OVEntity;
class UIConnection;
class UIElement;

// The carrier of a visible element: a flipped view that starts at the element's anchor rectangle,
// which (not the view's frame) is the stored position. In design mode the arrow keys nudge the
// selected elements; in data mode it takes part in the key-view loop. The position orderings sort
// selections and the key views.
//
// The form views hand their design-mode clicks to it (FormComponentCarrier).
class ElementCarrier : public ComponentCarrier, public FormComponentCarrier {
    OBJECT_CLASS(ElementCarrier)
public:
    ElementCarrier();
    ~ElementCarrier() override;

    // Takes the element and its anchor rectangle as frame. Carriers made by createElementCarrier
    // start here; a kind extends it with its control views.
    virtual void initWithElement(UIElement& element);
    UIElement* element() const;
    UIElement* componentElement() const override { return element(); }

    bool isFlipped() const override { return true; }
    bool horizontallyResizable() const override { return true; }
    bool verticallyResizable() const override { return true; }
    // In design mode, moves the anchors of the surface's selected element carriers by one point
    // per arrow key and lays the form out again, announcing one form change.
    void keyDown(Event* event) override;

    // Refreshes the carrier for data mode; YES when it takes part in the key-view loop.
    virtual bool updateForData() { return true; }
    virtual View* firstKeyView() { return nullptr; }
    virtual View* lastKeyView() { return nullptr; }

    // The element's anchor rectangle (setting rounds it to whole points).
    Rect anchorRect() const;
    void setAnchorRect(const Rect& rect);

    // Orderings by the anchor rectangles: Ascending when the receiver comes first. The two row
    // orderings are no strict weak orderings (compare is not even symmetric): sort with
    // sortByOrdering (CarrierOrderings.h), which assumes no transitivity.
    ComparisonResult compareHorizontalPosition(const ElementCarrier& other) const;
    ComparisonResult compareVerticalPosition(const ElementCarrier& other) const;
    // Rows with a tolerance of significantVerticalDistance, left to right within a row.
    ComparisonResult compareVerticalThenHorizontalPosition(const ElementCarrier& other) const;
    // The key-view order: rows with a tolerance of a sixth of the receiver's height plus the
    // other's height.
    ComparisonResult compare(const ElementCarrier& other) const;
    static double significantVerticalDistance();

protected:
    // The attribute the connection's outlet names in the entity of its target, when the target is
    // a display group carrier of this form or of the form around it (paths allowed); nil otherwise.
    Ref<OVAttribute> attributeForConnection(UIConnection* connection) const;
    // The entity of the display group carrier the element's last connection of the aspect aims at.
    OVEntity* entityOfConnectionWithAspect(const char* aspect) const;
    // Shows this carrier in the inspector again (its settings changed under it).
    void reactivateInspector();
};
