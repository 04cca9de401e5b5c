#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
struct NewsletterImport;

// The controller of the person manager: the current memberships of persons in companies (those
// without end) of the chosen company categories, person categories, roles and company classes,
// each any of those chosen; the selected ones exported as CSV; a double click opens the person;
// and the two upkeep imports of the executive news (NewsletterImport). Its outlets are connected
// by the form's markup.
class Contacts_PersonManagerController : public NativeSuperController {
    OBJECT_CLASS(Contacts_PersonManagerController)
public:
    // Actions of the form.
    void fetch(Object* sender);
    void exportCSV(Object* sender);
    void contactDoubleClicked(Object* sender);
    void importCSV(Object* sender);
    void importDelCSV(Object* sender);

    // Outlets.
    void setTableView(Object* table) { tableView_ = table; }
    void setCompanyCategoryDisplayGroup(OVDisplayGroup* group) { companyCategoryDisplayGroup_ = group; }
    void setPersonCategoryDisplayGroup(OVDisplayGroup* group) { personCategoryDisplayGroup_ = group; }
    void setCompanyContactDisplayGroup(OVDisplayGroup* group) { companyContactDisplayGroup_ = group; }
    void setRoleDisplayGroup(OVDisplayGroup* group) { roleDisplayGroup_ = group; }
    void setContactClassDisplayGroup(OVDisplayGroup* group) { contactClassDisplayGroup_ = group; }

protected:
    // "selectedCompanyContacts", which the export template lists.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    // The file chosen in the open panel read by the import into the memberships' context.
    void runImport(NewsletterImport (*import)(const String& path, OVEditingContext& context));

    WeakRef<Object> tableView_;
    WeakRef<OVDisplayGroup> companyCategoryDisplayGroup_;
    WeakRef<OVDisplayGroup> personCategoryDisplayGroup_;
    WeakRef<OVDisplayGroup> companyContactDisplayGroup_;
    WeakRef<OVDisplayGroup> roleDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassDisplayGroup_;
};
