/*
 * Shows a container element through a scroll view that is built on the first design layout and
 * reused by later ones. Data mode then copies the element's flags onto the container view inside
 * it. That view has to exist first: powerup applies no flags without it, and an action or target
 * set earlier is dropped, not kept for later. The view getters return null until then.
 */
#include "Quarivo/CarrierForms/ContainerViewElementCarrier.h"

#include "Desivo/Elements/UIContainerViewElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Quarivo/FormViews/FormContainerView.h"

DEFINE_CLASS(ContainerViewElementCarrier, ActionElementCarrier,
    c.adopts<UIContainerViewConnectionOwnerProtocol>();
    c.adopts<UIActionConnectionOwnerProtocol>();
    c.adopts<UIDragHandlerConnectionOwnerProtocol>(););

ContainerViewElementCarrier::ContainerViewElementCarrier() = default;

ContainerViewElementCarrier::~ContainerViewElementCarrier() = default;

FormContainerView* ContainerViewElementCarrier::containerView() const { return containerView_.get(); }

View* ContainerViewElementCarrier::displayView() const { return containerView_.get(); }

UIContainerViewElement* ContainerViewElementCarrier::containerViewElement() const { return as<UIContainerViewElement>(element()); }

OVEntity* ContainerViewElementCarrier::entity() const { return entityOfConnectionWithAspect("displayGroup"); }

void ContainerViewElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    // The scroll view is a subview, so its frame starts at the carrier's own origin: an anchor at
    // (20, 30) sized 200 by 100 gives (0, 0, 200, 100).
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!scrollView_) {
        scrollView_ = FBContainerView::scrollViewWithRect(frame, FormContainerView::staticClass());
        containerView_ = as<FormContainerView>(scrollView_->documentView());
        addSubview(*scrollView_);
    }
    scrollView_->setFrame(frame);
    if (containerView_)
        containerView_->reloadData();
}

View* ContainerViewElementCarrier::firstKeyView() { return containerView_.get(); }

View* ContainerViewElementCarrier::lastKeyView() { return containerView_.get(); }

void ContainerViewElementCarrier::powerup()
{
    ActionElementCarrier::powerup();
    UIContainerViewElement* element = containerViewElement();
    if (!element || !containerView_)
        return;
    containerView_->setDraggingEnabled(element->draggingEnabled());
    // Dropping is on for every element, while dragging follows the element's flag.
    containerView_->setDroppingEnabled(true);
    containerView_->setAllowsMultipleSelection(element->allowsMultipleSelection());
    containerView_->setAllowsEmptySelection(element->allowsEmptySelection());
    containerView_->setAllowsDeletion(element->allowsDeletion());
    containerView_->setConfirmDeletion(element->confirmDeletion());
    // A null key and an empty key both count as no key. Images are turned off only when the
    // element uses a custom image and has no key; a custom image with a key, or no custom image at
    // all, leaves them on.
    const bool noImageKey = !element->imageKey() || element->imageKey()->length() == 0;
    containerView_->setHasImage(!(element->usesCustomImage() && noImageKey));
}

void ContainerViewElementCarrier::powerdown()
{
    // The container view goes down before the base class, the reverse of powerup, where the base
    // class comes first.
    if (containerView_)
        containerView_->powerdown();
    ActionElementCarrier::powerdown();
}

void ContainerViewElementCarrier::powerdownForDesignMode()
{
    if (containerView_)
        containerView_->powerdown();
    ActionElementCarrier::powerdownForDesignMode();
}

void ContainerViewElementCarrier::setAction(const Selector& action)
{
    if (containerView_)
        containerView_->setDoubleAction(action);
}

void ContainerViewElementCarrier::setTarget(Object* target)
{
    if (containerView_)
        containerView_->setTarget(target);
}
