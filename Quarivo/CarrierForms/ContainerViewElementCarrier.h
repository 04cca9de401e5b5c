#pragma once

#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class OVEntity;
class ScrollView;

// The carrier of a container view element: a scrolling container of item icons, reloaded at every
// layout. Its container connection shows a display group's objects in data mode, where the
// element's flags apply and the icons show unless the element uses a custom image without image
// key. Leaving data mode, also for design mode, lets the opened items go first.
//
// Ownership: the scroll view and the container view inside it.
class ContainerViewElementCarrier : public ActionElementCarrier,
                                    public UIContainerViewConnectionOwnerProtocol,
                                    public UIActionConnectionOwnerProtocol,
                                    public UIDragHandlerConnectionOwnerProtocol {
    OBJECT_CLASS(ContainerViewElementCarrier)
public:
    ContainerViewElementCarrier();
    ~ContainerViewElementCarrier() override;

    FormContainerView* containerView() const override;
    View* displayView() const override;
    UIContainerViewElement* containerViewElement() const override;
    // The entity of the display group the element's last "displayGroup" connection aims at.
    OVEntity* entity() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    void powerdown() override;
    void powerdownForDesignMode() override;

    // The double-click action and target of the container view.
    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;

private:
    Ref<ScrollView> scrollView_;
    Ref<FormContainerView> containerView_;
};
