#pragma once

#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class Matrix;
class TextField;
class UIButtonElement;

// The inspector of buttons (ButtonElementCarrier): class name, title, key equivalent, images,
// image position, type and border, stored at every change. A key equivalent of "\r" (backslash
// and r) with no image names the return images "common_ret" and "common_retH". Outlets are weak.
class SRButtonElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRButtonElementInspector)
public:
    SRButtonElementInspector();
    ~SRButtonElementInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }

    TextField* classNameField() const;
    TextField* titleField() const;
    TextField* keyEquivalentField() const;
    TextField* imageField() const;
    TextField* alternateImageField() const;
    Matrix* imageMatrix() const;
    Matrix* typeMatrix() const;
    Button* borderedButton() const;

private:
    template <class Kind, WeakRef<Kind> SRButtonElementInspector::*Outlet>
    static void setOutlet(SRButtonElementInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }
    UIButtonElement* element() const;

    WeakRef<TextField> classNameField_;
    WeakRef<TextField> titleField_;
    WeakRef<TextField> keyEquivalentField_;
    WeakRef<TextField> imageField_;
    WeakRef<TextField> alternateImageField_;
    WeakRef<Matrix> imageMatrix_;
    WeakRef<Matrix> typeMatrix_;
    WeakRef<Button> borderedButton_;
};
