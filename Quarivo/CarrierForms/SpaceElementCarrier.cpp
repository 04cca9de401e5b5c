/*
 * Shows a space element as a button and makes the element adopt the button's size. The data runs
 * both ways in updateForDesign: the element's anchor and stretch directions shape the button, then
 * the fitted size goes back into the element and the carrier.
 */
#include "Quarivo/CarrierForms/SpaceElementCarrier.h"

#include "Desivo/Elements/UISpaceElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(SpaceElementCarrier, ElementCarrier, );

SpaceElementCarrier::SpaceElementCarrier() = default;

SpaceElementCarrier::~SpaceElementCarrier() = default;

UISpaceElement* SpaceElementCarrier::spaceElement() const { return as<UISpaceElement>(element()); }

Button* SpaceElementCarrier::button() const { return button_.get(); }

Ref<String> SpaceElementCarrier::title() const
{
    UISpaceElement* element = spaceElement();
    if (!element)
        return ""_s;
    // Horizontal is tested first: both directions give "+", horizontal alone "-"; a space that
    // stretches only vertically falls through to "|".
    if (element->horizontallyExpandable())
        return element->verticallyExpandable() ? "+"_s : "-"_s;
    return element->verticallyExpandable() ? "|"_s : ""_s;
}

void SpaceElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!button_) {
        button_ = make<FormButton>(frame);
        button_->setButtonType(0);
        button_->setBordered(true);
        button_->setBezelStyle(6);
        addSubview(*button_);
    }
    button_->setFrame(frame);
    button_->setTitle(*title());
    // Fitting has to follow the title, as the title affects the size.
    button_->sizeToFit();
    if (UISpaceElement* element = spaceElement()) {
        const Size fitted = button_->frame().size;
        // Only the size changes: an anchor at (10, 20) stays there whatever the button measures.
        element->setAnchorRect(makeRect(anchor.origin.x, anchor.origin.y, fitted.width, fitted.height));
        // The anchor is read again because the local copy still has the size from before the fit.
        setControlRect(anchorRect());
    }
}

View* SpaceElementCarrier::firstKeyView() { return button_.get(); }

View* SpaceElementCarrier::lastKeyView() { return button_.get(); }

void SpaceElementCarrier::powerdown()
{
    ElementCarrier::powerdown();
    // Comes after the base class's powerdown, so the button ends up enabled whatever that did to
    // it.
    if (button_)
        button_->setEnabled(true);
}
