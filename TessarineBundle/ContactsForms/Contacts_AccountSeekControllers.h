#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class Matrix;
class OVDisplayGroup;
class OVQualifier;
class TextField;

// What the debitor and creditor search forms share: the classes, ZIP, city and name fields
// (Return in any of the three searches) and the list of accounts they fill. Its outlets are
// connected by the form's markup.
class ContactsAccountSeekController : public NativeSuperController {
    OBJECT_CLASS(ContactsAccountSeekController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    // A fixed condition a form of a narrower kind of account adds; nil here.
    virtual Ref<OVQualifier> designatedQualifier() { return nullptr; }

    void setClassesDisplayGroup(OVDisplayGroup* group) { classesDisplayGroup_ = group; }
    void setRadioMatrix(Matrix* matrix) { radioMatrix_ = matrix; }
    void setSeekField(TextField* field) { seekField_ = field; }
    void setZipField(TextField* field) { zipField_ = field; }
    void setCityField(TextField* field) { cityField_ = field; }
    void setExtensiveSeekSwitch(Button* button) { extensiveSeekSwitch_ = button; }

protected:
    // The account's party whose classes, place and name are searched.
    const char* party_ = "contact";
    // The creditors take any of the chosen classes, whatever the radio buttons say; their fixed
    // condition brings no classes of its own, and the list's own qualifier is cleared.
    bool creditors_ = false;
    WeakRef<OVDisplayGroup> accountDisplayGroup_;

private:
    WeakRef<OVDisplayGroup> classesDisplayGroup_;
    WeakRef<Matrix> radioMatrix_;
    WeakRef<TextField> seekField_;
    WeakRef<TextField> zipField_;
    WeakRef<TextField> cityField_;
    WeakRef<Button> extensiveSeekSwitch_;
};

// The debitors form: the contact's classes, any or all by the radio buttons.
class Contacts_DebitorSeekController : public ContactsAccountSeekController {
    OBJECT_CLASS(Contacts_DebitorSeekController)
public:
    void setDebitorDisplayGroup(OVDisplayGroup* group) { accountDisplayGroup_ = group; }
};

// The creditors form: the company's classes, any of them.
class Contacts_CreditorSeekController : public ContactsAccountSeekController {
    OBJECT_CLASS(Contacts_CreditorSeekController)
public:
    Contacts_CreditorSeekController();
    void seek(Object* sender) { fetch(sender); }
    void setCreditorDisplayGroup(OVDisplayGroup* group) { accountDisplayGroup_ = group; }
};
