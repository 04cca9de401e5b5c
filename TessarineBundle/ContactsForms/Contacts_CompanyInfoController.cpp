#include "TessarineBundle/ContactsForms/Contacts_CompanyInfoController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_CompanyInfoController, Contacts_ContactInfoController,
    c.method("createSubsidiary:", &Contacts_CompanyInfoController::createSubsidiary);
    c.method("showSubsidiary:", &Contacts_CompanyInfoController::showSubsidiary);
    c.keySetter("setSubsidiaryDisplayGroup:", &Contacts_CompanyInfoController::setSubsidiaryDisplayGroup);
    c.keySetter("setTableView:", &Contacts_CompanyInfoController::setTableView););

void Contacts_CompanyInfoController::createSubsidiary(Object*)
{
    OVDisplayGroup* subsidiaries = subsidiaryDisplayGroup_.get();
    if (!subsidiaries || !subsidiaries->insert()) {
        Application::beep();
        return;
    }
    // Its viewer is not opened yet: it would edit a copy of the unsaved subsidiary in a context of
    // its own, whose changes never reach this form. It is named in the list and opened after Save.
}

void Contacts_CompanyInfoController::showSubsidiary(Object*) { openSelectedObjectsViewer(*this, subsidiaryDisplayGroup_.get()); }
