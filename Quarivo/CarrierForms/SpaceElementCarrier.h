#pragma once

#include "Quarivo/CarrierForms/ElementCarrier.h"

class Button;
class FormButton;
class UISpaceElement;

// The carrier of a space element: a square button whose title marks the directions the space
// stretches in the markup layout ("+" both, "-" horizontally, "|" vertically, "" neither). The
// element always takes the size of that button.
//
// Ownership: the button, made at the first layout.
class SpaceElementCarrier : public ElementCarrier {
    OBJECT_CLASS(SpaceElementCarrier)
public:
    SpaceElementCarrier();
    ~SpaceElementCarrier() override;

    UISpaceElement* spaceElement() const;
    Button* button() const;
    // The marker of the element's expandability.
    Ref<String> title() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerdown() override;

private:
    Ref<FormButton> button_;
};
