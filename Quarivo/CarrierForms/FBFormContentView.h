#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Quarivo/CarrierForms/FBRubberbandView.h"

class ControlCarrier;
class OVEditingContext;
class Pasteboard;
class UIControl;

// The design surface of a whole form: the content view of a carrier form window, of each page of a
// tab view element and of each embedded sub-form. It owns the form's content, takes drops of the
// palette's parts and of the model's entities, and draws connections out of its carriers.
//
// Ownership: the content; the carrier that holds the view (a tab view's, a sub-form's) is a back
// link.
class FBFormContentView : public FBRubberbandView, public DraggingDestination {
    OBJECT_CLASS(FBFormContentView)
public:
    explicit FBFormContentView(Rect frame);
    FBFormContentView(Rect frame, ComponentCarrier* holdingCarrier);
    ~FBFormContentView() override;

    // The carrier given at creation, if it still lives; nil for a window's content view.
    ComponentCarrier* holdingCarrier() const;
    // The holding carrier, else the nearest component carrier among the superviews.
    ComponentCarrier* componentCarrier() const;
    FBFormContent* formContent() const override { return formContent_.get(); }
    void releaseFormContent();

    OVEditingContext* editingContext() const;
    bool isPoweredUp() const;
    void powerupWithEditingContext(OVEditingContext* editingContext);
    void postFormDidChangeNotification();
    // Asks the content, then the form around this one (of a tab page or sub-form).
    ControlCarrier* controlCarrierForControl(UIControl* control) const;
    ControlCarrier* findControlCarrierForControl(UIControl* control) const;

    // Makes the part of the first type the pasteboard holds, in the order of the drop table, in the
    // box given (elements only) and the form, at the rectangle (elements only); the part is
    // selected a run-loop pass later. NO, changing nothing, when no type is present, when an entity
    // names none of the form's model and when the part's carrier cannot be made (reported).
    bool addElementFromPasteboard(Pasteboard& pasteboard, const Rect& anchorRect, UIBoxElement* foundation);

    bool acceptsFirstMouse(Event* event) override { return true; }
    unsigned draggingEntered(DraggingInfo* info) override;
    bool performDragOperation(DraggingInfo* info) override;

    void rubberbandWithEvent(Event* event, ComponentCarrier* carrier) override;
    bool extendRubberbandWithEvent(Event* event, Point origin, Point mouseLocation, ComponentCarrier* carrier, Point* snappedTarget) override;

private:
    Ref<FBFormContent> formContent_;
    WeakRef<ComponentCarrier> holdingCarrier_;
};

// The surface inside a box element carrier, on which the carriers of the box's elements lie. It has
// no content of its own: drops go to the form content view of the box carrier, with the box as
// the new element's box, and connections released inside the box are not made.
class FBBoxContentView : public FBRubberbandView, public DraggingDestination {
    OBJECT_CLASS(FBBoxContentView)
public:
    explicit FBBoxContentView(Rect frame);
    ~FBBoxContentView() override;

    FBFormContent* formContent() const override;
    unsigned draggingEntered(DraggingInfo* info) override;
    bool performDragOperation(DraggingInfo* info) override;

    void rubberbandWithEvent(Event* event, ComponentCarrier* carrier) override;
    bool extendRubberbandWithEvent(Event* event, Point origin, Point mouseLocation, ComponentCarrier* carrier, Point* snappedTarget) override;
    // Only lets the path go; the highlight stays with the main surface.
    void removeRubberPath() override;
};
