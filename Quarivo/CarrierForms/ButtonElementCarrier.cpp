/*
 * Shows a push button and keeps the element's anchor large enough for its title. Each layout sets
 * the title, measures the button and writes any growth back to the element, so the design layout
 * can change the form's data.
 */
#include "Quarivo/CarrierForms/ButtonElementCarrier.h"

#include "Desivo/Elements/UIButtonElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormControls.h"

#include <algorithm>

DEFINE_CLASS(ButtonElementCarrier, ControlElementCarrier, );

ButtonElementCarrier::ButtonElementCarrier() = default;

ButtonElementCarrier::~ButtonElementCarrier() = default;

UIButtonElement* ButtonElementCarrier::buttonElement() const { return as<UIButtonElement>(element()); }

Button* ButtonElementCarrier::button() const { return button_.get(); }

Control* ButtonElementCarrier::mainControl() const { return button_.get(); }

void ButtonElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!button_) {
        button_ = make<FormButton>(frame);
        button_->setButtonType(0);
        button_->setBordered(true);
        button_->setBezelStyle(1);
        addSubview(*button_);
    }
    button_->setFrame(frame);
    UIButtonElement* element = buttonElement();
    button_->setTitle(element && element->title() ? *element->title() : *""_s);
    // Replaces the frame with the size the title needs, which is read next and compared with the
    // anchor side by side.
    button_->sizeToFit();
    const Size fitted = button_->frame().size;
    const Size grown = makeSize(std::max(fitted.width, anchor.size.width), std::max(fitted.height, anchor.size.height));
    button_->setFrame(makeRect(0, 0, grown.width, grown.height));
    // With an anchor of 60 by 20 and a fitted size of 84 by 18, the anchor becomes 84 by 20. A
    // shorter title later does not shrink it.
    if (element && (grown.width > anchor.size.width || grown.height > anchor.size.height)) {
        element->setAnchorRect(makeRect(anchor.origin.x, anchor.origin.y, grown.width, grown.height));
        setControlRect(anchorRect());
    }
}
