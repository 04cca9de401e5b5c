#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class Matrix;
class OVDisplayGroup;
class TextField;

// The controller of the persons list: the search in its seek field (Return runs it) over the
// classes chosen (any or all of them, by the radio buttons), new persons with an empty location,
// the selected persons exported as CSV (detailed with the switch) and vCard, and persons imported
// from a tab-separated file. Other forms open the list at the persons of a last name through
// selectPersonsWithLastnamePrefix. Its outlets are connected by the form's markup.
class Contacts_PersonsController : public NativeSuperController {
    OBJECT_CLASS(Contacts_PersonsController)
public:
    void awakeFromSleep() override;
    // Actions of the form.
    void fetch(Object* sender);
    void createPerson(Object* sender);
    void exportCSV(Object* sender);
    void exportVCF(Object* sender);
    void importCSV(Object* sender);
    // Searches for the text when it has 3 characters or more; a shorter one is only logged.
    void selectPersonsWithLastnamePrefix(String* prefix);

    // Outlets.
    void setPersonDisplayGroup(OVDisplayGroup* group) { personDisplayGroup_ = group; }
    void setContactClassDisplayGroup(OVDisplayGroup* group) { contactClassDisplayGroup_ = group; }
    void setSeekField(TextField* field) { seekField_ = field; }
    void setDetailedCSVSwitch(Button* button) { detailedCSVSwitch_ = button; }
    void setRadioMatrix(Matrix* matrix) { radioMatrix_ = matrix; }

protected:
    // "contacts": the selected persons, which the export templates list; "records": their
    // memberships in companies.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    WeakRef<OVDisplayGroup> personDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassDisplayGroup_;
    WeakRef<TextField> seekField_;
    WeakRef<Button> detailedCSVSwitch_;
    WeakRef<Matrix> radioMatrix_;
};
