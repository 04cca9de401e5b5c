#pragma once

// The inspectors of the parts edited by a few fields and switches: text views, info texts,
// spaces, browsers, the media views (images, maps, web views), sliders and sub-forms. Each stores its controls into
// the element at every change and announces it; the outlets are weak.

#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class Matrix;
class TextField;
class TextView;

// Text views: type, text, editable, class name and both expansions.
class SRTextViewElementInspector : public SRComponentInspector, public TextViewDelegate {
    OBJECT_CLASS(SRTextViewElementInspector)
    INSPECTOR_OUTLET(Matrix, radioMatrix)
    INSPECTOR_OUTLET(TextView, textView)
    INSPECTOR_OUTLET(Button, editableButton)
    INSPECTOR_OUTLET(TextField, classNameField)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    // Type, editable and expansions.
    void matrixClicked();
    // The whole text.
    void textDidChange(Notification* notification) override;
    // The class name.
    void controlTextDidChange(Notification* notification) override;
};

// Info texts: text, link, HTML tag and both expansions.
class SRInfoElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRInfoElementInspector)
    INSPECTOR_OUTLET(TextField, titleField)
    INSPECTOR_OUTLET(TextField, urlField)
    INSPECTOR_OUTLET(TextField, htmlTagField)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
};

// Spaces: the two expansions; a space that expands neither way expands horizontally.
class SRSpaceElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRSpaceElementInspector)
    INSPECTOR_OUTLET(Button, horizontalSwitch)
    INSPECTOR_OUTLET(Button, verticalSwitch)
public:
    Ref<String> smibName() const override;
    void activateClient(Object* client) override;
    void extractValues();
};

// Browsers: class name and both expansions.
class SRBrowserElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRBrowserElementInspector)
    INSPECTOR_OUTLET(TextField, classNameField)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
};

// Map and web views: class name, resource and both expansions; images also scaling, frame and
// editable.
class SRMediaElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRMediaElementInspector)
    INSPECTOR_OUTLET(TextField, classNameField)
    INSPECTOR_OUTLET(TextField, resourceField)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
public:
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    // The switches (and the image's matrices).
    virtual void matrixClicked();
    // Class name and resource.
    void controlTextDidChange(Notification* notification) override;
};

class SRMapViewElementInspector : public SRMediaElementInspector {
    OBJECT_CLASS(SRMapViewElementInspector)
public:
    Ref<String> smibName() const override;
};

class SRWebViewElementInspector : public SRMediaElementInspector {
    OBJECT_CLASS(SRWebViewElementInspector)
public:
    Ref<String> smibName() const override;
};

class SRImageViewElementInspector : public SRMediaElementInspector {
    OBJECT_CLASS(SRImageViewElementInspector)
    INSPECTOR_OUTLET(Matrix, scalingMatrix)
    INSPECTOR_OUTLET(Matrix, frameMatrix)
    INSPECTOR_OUTLET(Button, editableButton)
public:
    Ref<String> smibName() const override;
    void activateClient(Object* client) override;
    void matrixClicked() override;
};

// Sliders: label and the two limits (numbers; an empty field stores none).
class SRSliderElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRSliderElementInspector)
    INSPECTOR_OUTLET(TextField, labelField)
    INSPECTOR_OUTLET(TextField, minField)
    INSPECTOR_OUTLET(TextField, maxField)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
};

// Sub-forms: title, controller class name and whether the sub-form's window is modal.
class SRSubFormInspector : public SRComponentInspector {
    OBJECT_CLASS(SRSubFormInspector)
    INSPECTOR_OUTLET(TextField, titleField)
    INSPECTOR_OUTLET(TextField, classnameField)
    INSPECTOR_OUTLET(Button, modalSwitch)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
};

