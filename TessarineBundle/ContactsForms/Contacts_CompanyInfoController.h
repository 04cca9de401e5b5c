#pragma once

#include "TessarineBundle/ContactsForms/Contacts_ContactInfoController.h"

// The company viewer's places, Info page and subsidiaries: the map page of the company; its Info
// page as a person's (Map, NAK Member; a company has no birthday); New on its
// Subsidiaries page makes a subsidiary (a branch office) in the list, named there; Open (after
// Save) shows the selected one in its viewer. Its outlets are connected by the
// form's markup.
class Contacts_CompanyInfoController : public Contacts_ContactInfoController {
    OBJECT_CLASS(Contacts_CompanyInfoController)
public:
    void createSubsidiary(Object* sender);
    void showSubsidiary(Object* sender);

    // Outlets.
    void setSubsidiaryDisplayGroup(OVDisplayGroup* group) { subsidiaryDisplayGroup_ = group; }
    void setTableView(Object* table) { tableView_ = table; }

private:
    WeakRef<OVDisplayGroup> subsidiaryDisplayGroup_;
    WeakRef<Object> tableView_;
};
