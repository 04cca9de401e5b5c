#pragma once

#include "Quarivo/Designer/SRItemListInspector.h"

class TextField;

// The inspector of radio and switch matrices: the items, editable and submit-on-click. A 33rd item
// is refused with a beep: the matrix's value holds one bit per item in 32 bits, so item 33 would
// read as item 1; stored elements with more items keep working as they are.
class SRMatrixElementInspector : public SRItemListInspector {
    OBJECT_CLASS(SRMatrixElementInspector)
public:
    static constexpr size_t maximumItems = 32;

    SRMatrixElementInspector();
    ~SRMatrixElementInspector() override;

    Ref<String> smibName() const override;
    void activateClient(Object* client) override;
    // Stores editable and submit-on-click.
    void buttonClicked();

    Button* editableButton() const;
    Button* submitButton() const;

protected:
    MutableArray* items() const override;
    bool acceptsAnotherItem() const override;

private:
    template <class Kind, WeakRef<Kind> SRMatrixElementInspector::*Outlet>
    static void setOutlet(SRMatrixElementInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }

    WeakRef<Button> editableButton_;
    WeakRef<Button> submitButton_;
};

class SRRadioElementInspector : public SRMatrixElementInspector {
    OBJECT_CLASS(SRRadioElementInspector)
};

class SRSwitchElementInspector : public SRMatrixElementInspector {
    OBJECT_CLASS(SRSwitchElementInspector)
};

// The inspector of pop-ups and combo boxes: the items, the label (switched off: no label),
// submitting after a change of the selection and horizontal expansion.
class SRPopUpElementInspector : public SRItemListInspector {
    OBJECT_CLASS(SRPopUpElementInspector)
public:
    SRPopUpElementInspector();
    ~SRPopUpElementInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    // On enables the label field; off empties and disables it; then extractValues.
    void labelSwitchClicked();
    void controlTextDidChange(Notification* notification) override { extractValues(); }

    TextField* labelField() const;
    Button* labelSwitch() const;
    Button* submitSwitch() const;
    Button* horExpandButton() const;

protected:
    MutableArray* items() const override;

private:
    template <class Kind, WeakRef<Kind> SRPopUpElementInspector::*Outlet>
    static void setOutlet(SRPopUpElementInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }

    WeakRef<TextField> labelField_;
    WeakRef<Button> labelSwitch_;
    WeakRef<Button> submitSwitch_;
    WeakRef<Button> horExpandButton_;
};

class SRComboElementInspector : public SRPopUpElementInspector {
    OBJECT_CLASS(SRComboElementInspector)
};
