/*
 * Shows an element's text in a borderless field that doubles as its editor in design mode. The
 * text lives in the element: updateForDesign copies it into the field and sizes the carrier,
 * controlTextDidChange writes typing back, and controlTextDidEndEditing lays out again. powerup
 * and powerdown switch the field between fixed and editable text. The field is made by the first
 * layout, and until then the other methods pass over it.
 */
#include "Quarivo/CarrierForms/InfoElementCarrier.h"

#include "Desivo/Elements/UIInfoElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/FormControls.h"

#include <algorithm>

DEFINE_CLASS(InfoElementCarrier, ElementCarrier, c.adopts<ControlTextEditingDelegate>(););

InfoElementCarrier::InfoElementCarrier() = default;

InfoElementCarrier::~InfoElementCarrier() = default;

UIInfoElement* InfoElementCarrier::infoElement() const { return as<UIInfoElement>(element()); }

TextField* InfoElementCarrier::textField() const { return textField_.get(); }

Ref<String> InfoElementCarrier::textString() const
{
    UIInfoElement* element = infoElement();
    // An element without text, or no element at all, gives an empty string, so callers can
    // dereference the result unchecked.
    return element && element->text() ? Ref<String>(element->text()) : ""_s;
}

Size InfoElementCarrier::textSize() const { return elementLabelSize(textString().get()); }

void InfoElementCarrier::updateForDesign()
{
    const Rect anchor = anchorRect();
    const Size text = textSize();
    // Each side takes the larger value: an anchor of 40 by 20 with text of 60 by 16 gives 60 by
    // 20. The result is not written to the element, so shorter text later shrinks the carrier back
    // towards the anchor.
    const Rect control = makeRect(anchor.origin.x, anchor.origin.y, std::max(anchor.size.width, text.width), std::max(anchor.size.height, text.height));
    setControlRect(control);
    // Look, font and delegate are set once, when the field is made; later layouts touch only its
    // frame and text.
    if (!textField_) {
        textField_ = make<InfoTextField>(makeRect(0, 0, control.size.width, control.size.height));
        textField_->setBordered(false);
        textField_->setBezeled(false);
        textField_->setEditable(true);
        textField_->setDrawsBackground(false);
        textField_->setFont(Font::messageFontOfSize(12).get());
        textField_->setDelegate(this);
        addSubview(*textField_);
    }
    // The field follows the carrier: an element resized in the designer shows its text in full.
    textField_->setFrame(makeRect(0, 0, control.size.width, control.size.height));
    // Replaces whatever the field holds with the element's text, which is why typing must reach
    // the element before a layout runs.
    textField_->setStringValue(*textString());
}

View* InfoElementCarrier::firstKeyView() { return textField_.get(); }

View* InfoElementCarrier::lastKeyView() { return textField_.get(); }

void InfoElementCarrier::powerup()
{
    // Locked before the base class powers up, so the text is already fixed when data mode begins
    // there.
    if (textField_)
        textField_->setEditable(false);
    ElementCarrier::powerup();
}

void InfoElementCarrier::powerdown()
{
    if (textField_)
        textField_->setEditable(true);
    ElementCarrier::powerdown();
}

void InfoElementCarrier::controlTextDidChange(Notification* notification)
{
    // Notifications from other controls are ignored.
    if (!textField_ || !notification || notification->object().get() != textField_.get())
        return;
    Ref<String> typed = typedLabel(*textField_);
    // Only the element is updated here. A layout at this point would set the field's string while
    // the user is still typing in it.
    if (UIInfoElement* element = infoElement(); element && typed)
        element->setText(typed.get());
}

void InfoElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    if (!textField_ || !notification || notification->object().get() != textField_.get())
        return;
    // Fits the carrier to the finished text. The whole surface is then redrawn, as the carrier may
    // have shrunk and uncovered what lies around it.
    updateForDesign();
    if (FBFormContentView* contentView = formContentView())
        contentView->setNeedsDisplay(true);
}
