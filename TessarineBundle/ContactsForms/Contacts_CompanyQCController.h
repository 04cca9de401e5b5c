#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The controller of the company exports form: the selected contacts as CSV and vCard, their
// creditor and debitor accounts as ISO Latin 1 CSV for the bookkeeping, and the selected contact
// as the bookkeeping's creditor or debitor XML.
class Contacts_CompanyQCController : public NativeSuperController {
    OBJECT_CLASS(Contacts_CompanyQCController)
public:
    void exportCSV(Object* sender);
    void exportVCF(Object* sender);
    void exportKCSV(Object* sender);
    void exportDCSV(Object* sender);
    void exportKXML(Object* sender);
    void exportDXML(Object* sender);

    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }

protected:
    // "contacts" and "selectedContacts": the selected contacts, which the templates list.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    Object* selectedContact() const;
    // Beeps when nothing is selected.
    bool hasSelection() const;

    WeakRef<OVDisplayGroup> contactDisplayGroup_;
};
