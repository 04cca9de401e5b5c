#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"

class InfoTextField;
class UIInfoElement;

// The carrier of an info element: its static text, never drawn smaller than the text needs (the
// carrier widens, the anchor stays). In design mode the text is typed into the form directly:
// each keystroke sets the element's text, the end of the edit lays the carrier out anew. In data
// mode the text cannot be edited.
//
// Ownership: the text field, made at the first layout.
class InfoElementCarrier : public ElementCarrier, public ControlTextEditingDelegate {
    OBJECT_CLASS(InfoElementCarrier)
public:
    InfoElementCarrier();
    ~InfoElementCarrier() override;

    UIInfoElement* infoElement() const;
    TextField* textField() const;
    // The element's text, "" when it has none, and its size in the label font plus 4 each way.
    Ref<String> textString() const;
    Size textSize() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    void powerdown() override;

    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    Ref<InfoTextField> textField_;
};
