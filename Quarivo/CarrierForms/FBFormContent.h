#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class BezierPath;
class ComponentCarrier;
class ControlCarrier;
class ElementCarrier;
class FBFormContentView;
class OVEditingContext;
class UIComponent;
class UIConnection;
class UIControl;
class UIController;
class UIDisplayGroup;
class UIElement;
class UIForm;
class UISubForm;
class View;

// Posted by the designer after every edit of a form component (inspectors, renaming carriers, the
// selection frame, the design surface), with the component as object; the form content observes
// it for each of its components.
DECLARE_NOTIFICATION_NAME(FBComponentDidChangeNotification);
// Posted with the form description as object after the form changed in the designer.
DECLARE_NOTIFICATION_NAME(FBFormDidChangeNotification);

// The run-time model of one carrier form: it turns a form description into carriers (views that
// stand for its parts), places them on its form content view and switches them between design mode
// and data mode ("powered up": every carrier has built its run-time object over an editing
// context, and the associations bind them). A content nested in a tab page or a sub-form is powered,
// fetched and shut down by the carrier that holds it.
//
// Ownership: the content owns the form and, by the identity of each part (the part held with it,
// so that no new part can take its place), the part's carrier and the observation of the part's
// changes; both end when the carrier goes. The form content view owns the content; the content's
// link to it is weak.
class FBFormContent : public Object {
    OBJECT_CLASS(FBFormContent)
public:
    // An empty content of the view: no form, no carriers, not powered.
    explicit FBFormContent(FBFormContentView& formContentView);
    ~FBFormContent() override;

    // Shows the form: a new form replaces the carriers of the old one; either way the form is laid
    // out for design mode (what the layout raises is reported, as the form is opened).
    void setForm(UIForm* form);
    UIForm* form() const { return form_.get(); }
    FBFormContentView* formContentView() const;
    bool isPoweredUp() const { return poweredUp_; }
    OVEditingContext* editingContext() const;
    // The run-time object of the last controller carrier; nil without controllers.
    Object* filesOwner() const;

    // Lays out every carrier for design mode: the non-visual carriers in rows along the bottom edge,
    // the element carriers where their anchor rectangles put them. Raises where a part's carrier
    // cannot be made.
    void updateForDesign();
    // updateForDesign reporting through the error manager what it raises; answers whether it laid
    // out. A user's action that changed the form lays out this way.
    bool layOutReportingFailure();
    // layOutReportingFailure, then postFormDidChangeNotification.
    void layOutAfterDesignChange();
    // Links the key views of the element carriers for data mode: rows top to bottom, then left to
    // right.
    void updateForData();
    // Data mode in two phases: the carriers that own run-time objects first, then those that build
    // associations aimed at them.
    void powerupWithEditingContext(OVEditingContext* editingContext);
    void powerdownForDesignMode();
    // Leaves data mode without laying out (before shutdown).
    void powerdown();
    void shutdown();
    void fetch();
    void updateAfterRefetch();
    void windowDidBecomeKey();
    void pageDidBecomeKey();
    void pageDidResignKey();
    void postSelectionDidChangeNotification();

    // Find or create the carrier of a part.
    ComponentCarrier* displayGroupCarrierForDisplayGroup(UIDisplayGroup* displayGroup);
    ComponentCarrier* controllerCarrierForController(UIController* controller);
    ComponentCarrier* subFormCarrierForSubForm(UISubForm* subForm);
    ElementCarrier* elementCarrierForElement(UIElement* element);
    // Find only: in this content, then (find...) in the pages of its tab views.
    ComponentCarrier* componentCarrierForComponent(UIComponent* component) const;
    ComponentCarrier* findComponentCarrierForComponent(UIComponent* component) const;
    ControlCarrier* controlCarrierForControl(UIControl* control) const;
    ControlCarrier* findControlCarrierForControl(UIControl* control) const;
    ComponentCarrier* subFormCarrierForSubFormController(Object* subFormController) const;

    std::vector<Ref<ElementCarrier>> elementCarriers() const;
    std::vector<Ref<ComponentCarrier>> subFormCarriers() const;
    std::vector<Ref<Object>> subFormControllers() const;
    std::vector<Ref<ElementCarrier>> tabViewCarriers() const;
    // The carrier lists of power-up and power-down, and those a connection may aim at.
    std::vector<Ref<ControlCarrier>> powerFirstCarriers();
    std::vector<Ref<ControlCarrier>> powerSecondCarriers() const;
    std::vector<Ref<ControlCarrier>> powerDownCarriers() const;
    std::vector<Ref<ControlCarrier>> invisibleCarriers() const;
    std::vector<Ref<ControlCarrier>> receiveConnectionCarriers() const;

    // Moves the carrier into the view its element belongs in (its box's, or this content's), keeping
    // its place on the screen; answers the new superview, nil when it lay there already.
    View* placeElementCarrierOnCorrectSuperView(ElementCarrier& carrier);
    // Removes the part from the description (a box with cascade: its elements first, last first).
    // NO for a part without carrier that is not the anchor display group, and when an element of the
    // box could not be removed. The carrier's view goes at the next layout.
    bool removeControl(UIControl* control) { return removeControl(control, false); }
    bool removeControl(UIControl* control, bool cascade);

    void selectComponent(UIComponent* component) { selectComponent(component, false); }
    void selectComponent(UIComponent* component, bool extendingSelection);
    // Hands the innermost selection (through the boxes) to the inspector; nothing selected selects
    // the form.
    void populateSelectedObjectToInspector();
    void postFormDidChangeNotification();
    void componentDidChange(Notification* notification);

    // The rubber path of connection drawing: from the origin horizontally to the current point's x,
    // then vertically to it; line width 2. The clip view does not change it.
    static Ref<BezierPath> pathFromOrigin(Point origin, Point current, View* clipView);

private:
    template <class Part, class Carrier>
    struct CarrierEntry {
        Ref<Part> part;
        Ref<Carrier> carrier;
        ObserverToken observation;
    };
    template <class Part, class Carrier>
    using CarrierTable = std::vector<CarrierEntry<Part, Carrier>>;
    struct DesignRows;

    ObserverToken observeComponent(Object* part);
    void layOutAnchorAndFilesOwner(DesignRows& rows);
    UIDisplayGroup* designAnchorDisplayGroup(FBFormContentView& view, bool& removedAnchor, bool& ownForm);
    UIDisplayGroup* anchorGroupForConnection(UIConnection* connection, FBFormContentView* holderView, bool& removedAnchor);
    bool removeAnchorCarrier();
    void forgetCarriersOfRemovedParts();
    void clearCarriers();

    WeakRef<FBFormContentView> formContentView_;
    Ref<UIForm> form_;
    CarrierTable<UIElement, ElementCarrier> elementCarriers_;
    CarrierTable<UIDisplayGroup, ComponentCarrier> displayGroupCarriers_;
    CarrierTable<UIController, ComponentCarrier> controllerCarriers_;
    CarrierTable<UISubForm, ComponentCarrier> subFormCarriers_;
    Ref<ControlCarrier> editingContextCarrier_;
    Ref<ComponentCarrier> filesOwnerCarrier_;
    ObserverToken filesOwnerObservation_;
    Ref<ComponentCarrier> anchorDisplayGroupCarrier_;
    Ref<UIDisplayGroup> anchorDisplayGroup_;
    ObserverToken anchorObservation_;
    bool poweredUp_ = false;
};
