/*
 * Shows an element's label beside a slider and offers the slider's position to connections as a
 * number. Layout runs from the label to the slider, which takes the space the label helper
 * returns. Selecting the carrier makes the label editable, and typed text goes straight into the
 * element.
 */
#include "Quarivo/CarrierForms/SliderElementCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/FormViews/FormControls.h"

DEFINE_CLASS(SliderElementCarrier, ControlElementCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIValueConnectionTargetProtocol>(););

SliderElementCarrier::SliderElementCarrier() = default;

SliderElementCarrier::~SliderElementCarrier() = default;

UISliderElement* SliderElementCarrier::sliderElement() const { return as<UISliderElement>(element()); }

Slider* SliderElementCarrier::slider() const { return slider_.get(); }

Control* SliderElementCarrier::mainControl() const { return slider_.get(); }

void SliderElementCarrier::updateForDesign()
{
    UISliderElement* element = sliderElement();
    // The element may be missing; the label is then laid out with null text and the slider still
    // gets its rectangle.
    const Rect control = label_.layOut(*this, LabelledControlShape::Combo, element ? element->label() : nullptr);
    // The slider is made once and only moved afterwards, so a new layout does not replace it and
    // its value.
    if (!slider_) {
        slider_ = make<FormSlider>(control);
        addSubview(*slider_);
    }
    slider_->setFrame(control);
}

void SliderElementCarrier::setSelected(bool selected)
{
    ControlElementCarrier::setSelected(selected);
    label_.setEditable(selected);
}

void SliderElementCarrier::powerup()
{
    announceChoices();
    ControlElementCarrier::powerup();
}

Ref<Array> SliderElementCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // One shared bit is enough for the outlet to be offered; otherwise the result is null, not an
    // empty list.
    return mask & toOneAspectMask ? Array::withObjects({"value"_s}) : nullptr;
}

Ref<Object> SliderElementCarrier::valueForConnection(UIConnection* connection)
{
    // There is no slider to read before the first layout, and "value" is the one outlet answered.
    if (!slider_ || !connectionOutletIs(connection, "value"))
        return nullptr;
    return Number::numberWithDouble(slider_->doubleValue());
}

void SliderElementCarrier::controlTextDidChange(Notification* notification)
{
    Ref<String> typed = label_.typedText(notification);
    // The label changes only when there is both an element and typed text.
    if (UISliderElement* element = sliderElement(); element && typed)
        element->setLabel(typed.get());
}

void SliderElementCarrier::controlTextDidEndEditing(Notification* notification)
{
    label_.endEditing(*this, notification);
}
