#pragma once

#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class OBAttribute;
class OBModel;
class PopUpButton;
class TextField;
class TextView;

// What the attribute inspector asks of the model editor that activates it (the user info's
// "modelController"): its class model, and that it marks the model edited. A class adopts it by
// deriving from it next to Object and registering `c.adopts<SRAttributeInspectorModelController>()`.
class SRAttributeInspectorModelController {
public:
    virtual ~SRAttributeInspectorModelController() = default;
    virtual OBModel& obmodel() const = 0;
    virtual void setModelEdited(bool edited) = 0;

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("obmodel", &SRAttributeInspectorModelController::obmodel);
        c.method("setModelEdited:", &SRAttributeInspectorModelController::setModelEdited);
    }
};

// The inspector of an attribute of the class model: allows-null (plain attributes), the role class
// of a many-to-many relation (from the model editor's classes, by name), validate-to-many-back
// (the other relations) and the info text, each stored at once and marked on the model editor; the
// width and the faults to fire are shown, not stored. It shows its attributes page alone (no
// connections page). Owns the attribute and the model editor; outlets are weak.
class SRAttributeInspector : public SRComponentInspector, public TextViewDelegate {
    OBJECT_CLASS(SRAttributeInspector)
    INSPECTOR_OUTLET(Button, roleSwitch)
    INSPECTOR_OUTLET(PopUpButton, popUp)
    INSPECTOR_OUTLET(Button, allowsNullSwitch)
    INSPECTOR_OUTLET(Button, validateToManyBackSwitch)
    INSPECTOR_OUTLET(TextField, widthField)
    INSPECTOR_OUTLET(TextField, faultsField)
    INSPECTOR_OUTLET(TextView, infoView)
public:
    SRAttributeInspector();
    ~SRAttributeInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    View* inspectorView() override;
    void activateClient(Object* client) override { activateClientUserInfo(client, nullptr); }
    void activateClientUserInfo(Object* client, Dictionary* userInfo) override;
    Object* client() const override;
    // Lets go of the model editor, which may be closing.
    void deactivate() override;
    OBAttribute* attribute() const { return attribute_.get(); }

    // The three switches.
    void extractValues();
    // The role class chosen.
    void popUpClicked();
    // The info text.
    void textDidChange(Notification* notification) override;

private:
    void markModelEdited();
    void showRoleClasses();

    Ref<OBAttribute> attribute_;
    Ref<Object> modelController_;
};

// The name the inspector registry gives the attribute inspector.
class OBAttributeInspector : public SRAttributeInspector {
    OBJECT_CLASS(OBAttributeInspector)
};
