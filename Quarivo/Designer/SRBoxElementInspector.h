#pragma once

#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class TextField;
class TextView;
class UIBoxElement;

// The inspector of boxes (BoxElementCarrier): title, class name, the form prefix text and action
// of web pages, proportional layout and border, stored at every change. The title, action and
// border belong to the titled box, the proportional layout to the layout boxes; the others are
// disabled. Outlets are weak.
class SRBoxElementInspector : public SRComponentInspector, public TextViewDelegate {
    OBJECT_CLASS(SRBoxElementInspector)
public:
    SRBoxElementInspector();
    ~SRBoxElementInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
    void textDidChange(Notification* notification) override { extractValues(); }

    TextField* titleField() const;
    TextField* classNameField() const;
    TextView* formPrefixView() const;
    TextField* formActionField() const;
    Button* proportionalSwitch() const;
    Button* hasBorderButton() const;

private:
    template <class Kind, WeakRef<Kind> SRBoxElementInspector::*Outlet>
    static void setOutlet(SRBoxElementInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }
    UIBoxElement* element() const;

    WeakRef<TextField> titleField_;
    WeakRef<TextField> classNameField_;
    WeakRef<TextView> formPrefixView_;
    WeakRef<TextField> formActionField_;
    WeakRef<Button> proportionalSwitch_;
    WeakRef<Button> hasBorderButton_;
};
