#include "TessarineBundle/ContactsForms/Contacts_CompanyInfoController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_CompanyInfoController, Contacts_ObjectWithLocationInfoController,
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
    // A viewer opens by the object's identity, which a new object gets when it is saved.
    auto* made = as<OVObject>(subsidiaries->selectedObject());
    if (FBMarkupController* form = formController(); form && made && made->objectID())
        form->openViewerForObject(made);
}

void Contacts_CompanyInfoController::showSubsidiary(Object*) { openSelectedObjectsViewer(*this, subsidiaryDisplayGroup_.get()); }
