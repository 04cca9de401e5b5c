#pragma once

#include "Platform/Gui/Controls/Button.h"

// The button class of markup buttons and check boxes. It records the button type it was given
// (the control association makes itself the target of check boxes, type 3) and whether a click
// may change a bound value; a press first ends the edit under way in its window, so a typed text
// is written before the click counts.
class GSButton : public Button {
    OBJECT_CLASS(GSButton)
public:
    static constexpr int switchButtonType = 3;

    using Button::Button;

    void setButtonType(int type);
    int buttonType() const { return type_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isEditable() const { return editable_; }
    // The number 1 when on, else nil.
    Ref<Object> value() const;

    void mouseDown(Event* event) override;
    bool canBecomeKeyView() override { return true; }

private:
    int type_ = 0;
    bool editable_ = false;
};
