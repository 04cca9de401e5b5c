#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ControlElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

class FormSlider;
class Slider;
class UISliderElement;

// The carrier of a slider element: its label left of the anchor (typed in place while selected)
// and a slider of the platform's default range. In data mode moving it announces the carrier's new
// state, or runs the element's actions; other elements' connections read its value.
//
// Ownership: the label field and the slider, made at the first layout.
class SliderElementCarrier : public ControlElementCarrier, public ControlTextEditingDelegate, public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(SliderElementCarrier)
public:
    SliderElementCarrier();
    ~SliderElementCarrier() override;

    UISliderElement* sliderElement() const;
    TextField* labelField() const { return label_.field(); }
    Slider* slider() const;

    Control* mainControl() const override;
    void updateForDesign() override;
    void setSelected(bool selected) override;
    void powerup() override;

    // "value" to a to-one aspect: the slider's value as a number.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;

    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    ElementLabelField label_;
    Ref<FormSlider> slider_;
};
