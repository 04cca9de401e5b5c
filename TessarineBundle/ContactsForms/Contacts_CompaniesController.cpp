#include "TessarineBundle/ContactsForms/Contacts_CompaniesController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"

#include <atomic>

DEFINE_CLASS(Contacts_CompaniesController, NativeSuperController,
    c.method("fetch:", &Contacts_CompaniesController::fetch);
    c.method("extensiveSeekSwitchClicked:", &Contacts_CompaniesController::extensiveSeekSwitchClicked);
    c.method("add:", &Contacts_CompaniesController::add);
    c.method("showMap:", &Contacts_CompaniesController::showMap);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_CompaniesController::setCompanyDisplayGroup);
    c.keySetter("setContactClassDisplayGroup:", &Contacts_CompaniesController::setContactClassDisplayGroup);
    c.keySetter("setSeekField:", &Contacts_CompaniesController::setSeekField);
    c.keySetter("setExtensiveSeekSwitch:", &Contacts_CompaniesController::setExtensiveSeekSwitch););

void Contacts_CompaniesController::awakeFromSleep()
{
    if (TextField* field = seekField_.get()) {
        field->setTarget(this);
        field->setAction(Selector("fetch:"));
    }
}

Ref<String> Contacts_CompaniesController::seekText() const
{
    TextField* field = seekField_.get();
    return field ? field->stringValue() : nullptr;
}

void Contacts_CompaniesController::fetch(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies)
        return;
    auto text = seekText();
    OVDisplayGroup* classes = contactClassDisplayGroup_.get();
    CompanyQuickSearch search;
    search.text = text.get();
    search.extensive = extensiveSeekSwitch_ && extensiveSeekSwitch_->state() == OnState;
    search.caseSensitive = UserDefaults::standardUserDefaults().boolForKey(*"SeekCaseSensitive"_s);
    auto selectedClasses = classes ? classes->selectedObjects() : nullptr;
    search.contactClasses = selectedClasses.get();
    // The radio buttons that choose "any" or "all" classes come with the class list of the form.
    search.allClasses = false;
    auto qualifier = search.qualifier();
    companies->dataSource()->setFetchSpecification(nullptr);
    companies->dataSource()->setAuxiliaryQualifier(qualifier.get());
    // SQLite's LIKE ignores the case of ASCII letters: the group checks the fetched companies
    // again in memory, where the comparison respects it.
    companies->setQualifier(search.caseSensitive ? qualifier.get() : nullptr);
    companies->fetch();
    if (companies->displayedObjects().count() == 0)
        SRErrorManager::errorIdent(*"Contacts_56"_s, *"TessarineBundle"_s);
}

void Contacts_CompaniesController::extensiveSeekSwitchClicked(Object*)
{
    auto text = seekText();
    if (text && text->length() > 0)
        fetch(nullptr);
}

void Contacts_CompaniesController::add(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies)
        return;
    companies->dataSource()->setAuxiliaryQualifier(nullptr);
    companies->setObjectArray(Array::array().get());
    companies->updateDisplayedObjects();
    if (!companies->insert())
        return;
    // The address fields of the form edit the company's location, which a new company gets here.
    auto* company = as<OVObject>(companies->selectedObject());
    OVEditingContext* context = company ? company->editingContext() : nullptr;
    auto entity = context ? context->entityNamed(*"Contacts_Location"_s, false) : nullptr;
    auto location = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!location)
        return;
    context->insertObject(*location);
    company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *"location"_s);
}

void Contacts_CompaniesController::showMap(Object*)
{
    // The shared map window of the business modules is looked up by its class name.
    static std::atomic<bool> logged {false};
    if (!Class::named("MapViewController") && !logged.exchange(true))
        SRLog("The map window of the business modules is not in this program: Map shows nothing");
    Application::beep();
}
