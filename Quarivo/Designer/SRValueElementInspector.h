#pragma once

#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class Matrix;
class TextField;
class UIValueElement;

// The inspector of value fields (ValueElementCarrier): formatter kind and format, label, alignment
// and the four flags, stored into the element at every change. Outlets are weak.
class SRValueElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRValueElementInspector)
public:
    SRValueElementInspector();
    ~SRValueElementInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    // Stores every control into the element and posts the change.
    void extractValues();
    // The formatter kind chose: a default format into an empty field, then extractValues.
    void typeMatrixClicked();
    void controlTextDidChange(Notification* notification) override { extractValues(); }

    Matrix* formatterMatrix() const { return formatterMatrix_.get(); }
    TextField* attributeLabelField() const { return attributeLabelField_.get(); }
    TextField* formatField() const { return formatField_.get(); }
    Matrix* alignmentMatrix() const { return alignmentMatrix_.get(); }
    Button* editableButton() const { return editableButton_.get(); }
    Button* horExpandButton() const { return horExpandButton_.get(); }
    Button* secureButton() const { return secureButton_.get(); }
    Button* uploadButton() const { return uploadButton_.get(); }

private:
    template <class Kind, WeakRef<Kind> SRValueElementInspector::*Outlet>
    static void setOutlet(SRValueElementInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }
    UIValueElement* element() const;

    WeakRef<Matrix> formatterMatrix_;
    WeakRef<TextField> attributeLabelField_;
    WeakRef<TextField> formatField_;
    WeakRef<Matrix> alignmentMatrix_;
    WeakRef<Button> editableButton_;
    WeakRef<Button> horExpandButton_;
    WeakRef<Button> secureButton_;
    WeakRef<Button> uploadButton_;
};
