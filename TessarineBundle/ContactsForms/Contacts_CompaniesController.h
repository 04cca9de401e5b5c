#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

class Array;
class Button;
class Matrix;
class OVEditingContext;
class OVDisplayGroup;
class TextField;

// The controller of the companies list: the quick search in its seek field (Return runs it) over
// the classes chosen (any or all of them, by the radio buttons), new companies with an empty
// location to fill in, the map of the selected companies, their exports as vCard and CSV, and the
// import of companies from a property-list file. Its outlets are connected by the form's markup.
class Contacts_CompaniesController : public NativeSuperController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(Contacts_CompaniesController)
public:
    // The form's owner hook: Return in the seek field searches.
    void awakeFromSleep() override;
    // Actions of the form.
    void fetch(Object* sender);
    void extensiveSeekSwitchClicked(Object* sender);
    void add(Object* sender);
    void showMap(Object* sender);
    void exportVCF(Object* sender);
    void exportCSV(Object* sender);
    void importCompanies(Object* sender);

    // The map's answer: shows and selects only the companies of these object identities (none
    // found: the list stays as it is).
    void selectObjectsWithObjectIDs(Array* objectIDs) override;
    OVEditingContext* editingContext() override;

    // Outlets.
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setContactClassDisplayGroup(OVDisplayGroup* group) { contactClassDisplayGroup_ = group; }
    void setSeekField(TextField* field) { seekField_ = field; }
    void setExtensiveSeekSwitch(Button* button) { extensiveSeekSwitch_ = button; }
    void setRadioMatrix(Matrix* matrix) { radioMatrix_ = matrix; }

protected:
    // "contacts" and "selectedContacts": the selected companies, which the export templates list.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    Ref<String> seekText() const;

    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassDisplayGroup_;
    WeakRef<TextField> seekField_;
    WeakRef<Button> extensiveSeekSwitch_;
    WeakRef<Matrix> radioMatrix_;
};
