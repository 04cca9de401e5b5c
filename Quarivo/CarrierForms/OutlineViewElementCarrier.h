#pragma once

#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class FormOutlineView;
class OVEntity;
class ScrollView;

// The carrier of an outline element: a scrolling outline view with its one tree column, sized to
// fit at every layout. Its outline connection shows a display group's objects as a tree in data
// mode, where dragging and multiple selection follow the element and drops are taken.
//
// Ownership: the scroll view and the outline view.
class OutlineViewElementCarrier : public ActionElementCarrier,
                                  public OutlineViewDelegate,
                                  public UIOutlineViewConnectionOwnerProtocol,
                                  public UIActionConnectionOwnerProtocol {
    OBJECT_CLASS(OutlineViewElementCarrier)
public:
    OutlineViewElementCarrier();
    ~OutlineViewElementCarrier() override;

    OutlineView* outlineView() const override;
    UIOutlineViewElement* outlineViewElement() const override;
    // The entity of the display group the element's last "displayGroup" connection aims at.
    OVEntity* entity() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    void powerdown() override;

    // The double-click action and target of the outline view.
    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;

private:
    Ref<ScrollView> scrollView_;
    Ref<FormOutlineView> outlineView_;
};
