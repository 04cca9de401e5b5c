#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class Matrix;
class OVDisplayGroup;
class TextField;

// The controller of the company search form: name, place, channel, telecommunication and class
// criteria (any or all of the chosen channels and classes, by the radio buttons); Return in the
// name, ZIP or city field searches. Its outlets are connected by the form's markup.
class Contacts_CompaniesFetchController : public NativeSuperController {
    OBJECT_CLASS(Contacts_CompaniesFetchController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void extensiveSeekSwitchClicked(Object* sender);

    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setContactClassDisplayGroup(OVDisplayGroup* group) { contactClassDisplayGroup_ = group; }
    void setRadioMatrix(Matrix* matrix) { radioMatrix_ = matrix; }
    void setSeekField(TextField* field) { seekField_ = field; }
    void setZipField(TextField* field) { zipField_ = field; }
    void setCityField(TextField* field) { cityField_ = field; }
    void setStreetField(TextField* field) { streetField_ = field; }
    void setEmailPhoneField(TextField* field) { emailPhoneField_ = field; }
    void setExtensiveSeekSwitch(Button* button) { extensiveSeekSwitch_ = button; }
    void setPhoneSwitch(Button* button) { phoneSwitch_ = button; }
    void setEmailSwitch(Button* button) { emailSwitch_ = button; }
    void setLetterSwitch(Button* button) { letterSwitch_ = button; }

private:
    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassDisplayGroup_;
    WeakRef<Matrix> radioMatrix_;
    WeakRef<TextField> seekField_;
    WeakRef<TextField> zipField_;
    WeakRef<TextField> cityField_;
    WeakRef<TextField> streetField_;
    WeakRef<TextField> emailPhoneField_;
    WeakRef<Button> extensiveSeekSwitch_;
    WeakRef<Button> phoneSwitch_;
    WeakRef<Button> emailSwitch_;
    WeakRef<Button> letterSwitch_;
};
