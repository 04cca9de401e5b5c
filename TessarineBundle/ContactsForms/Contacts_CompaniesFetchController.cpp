/*
 * Searches companies by several fields at once: name, postal code, city, street and a phone or
 * e-mail text, along with the chosen classes. The fetch action copies the controls into a
 * CompanyExtendedSearch, which returns a fetch specification and a qualifier, and both go to the
 * data source of the company group, which then loads the list. The controller keeps no search
 * state of its own, so each search reads the controls afresh.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompaniesFetchController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/CompanyExtendedSearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// These strings are the names by which actions and outlets are reached, so each has to match the
// form's markup exactly; a mismatch shows up only at run time.
DEFINE_CLASS(Contacts_CompaniesFetchController, NativeSuperController,
    c.method("fetch:", &Contacts_CompaniesFetchController::fetch);
    c.method("extensiveSeekSwitchClicked:", &Contacts_CompaniesFetchController::extensiveSeekSwitchClicked);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_CompaniesFetchController::setCompanyDisplayGroup);
    c.keySetter("setContactClassDisplayGroup:", &Contacts_CompaniesFetchController::setContactClassDisplayGroup);
    c.keySetter("setRadioMatrix:", &Contacts_CompaniesFetchController::setRadioMatrix);
    c.keySetter("setSeekField:", &Contacts_CompaniesFetchController::setSeekField);
    c.keySetter("setZipField:", &Contacts_CompaniesFetchController::setZipField);
    c.keySetter("setCityField:", &Contacts_CompaniesFetchController::setCityField);
    c.keySetter("setStreetField:", &Contacts_CompaniesFetchController::setStreetField);
    c.keySetter("setEmailPhoneField:", &Contacts_CompaniesFetchController::setEmailPhoneField);
    c.keySetter("setExtensiveSeekSwitch:", &Contacts_CompaniesFetchController::setExtensiveSeekSwitch);
    c.keySetter("setPhoneSwitch:", &Contacts_CompaniesFetchController::setPhoneSwitch);
    c.keySetter("setEmailSwitch:", &Contacts_CompaniesFetchController::setEmailSwitch);
    c.keySetter("setLetterSwitch:", &Contacts_CompaniesFetchController::setLetterSwitch););

namespace {

// Null for an outlet that is not connected, so a form may leave out a field and the search gets no
// text for it.
Ref<String> fieldText(const WeakRef<TextField>& field)
{
    TextField* shown = field.get();
    return shown ? shown->stringValue() : nullptr;
}

} // namespace

// Three of the five text fields are handed over here; the street field and the e-mail and phone
// field are not.
void Contacts_CompaniesFetchController::awakeFromSleep()
{
    prepareContactsSearchForm(*this, radioMatrix_.get(), {seekField_.get(), zipField_.get(), cityField_.get()});
}

// Runs the whole search in one pass. Missing switches and fields do not stop it, but without an
// editing context nothing is fetched and the list stays as it is.
void Contacts_CompaniesFetchController::fetch(Object*)
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(companies);
    // The context is taken from the company group, so this is also the only test before the group
    // is dereferenced further down.
    if (!context)
        return;
    auto name = fieldText(seekField_);
    auto zip = fieldText(zipField_);
    auto city = fieldText(cityField_);
    auto street = fieldText(streetField_);
    auto telecommunication = fieldText(emailPhoneField_);
    OVDisplayGroup* classes = contactClassDisplayGroup_.get();
    auto selectedClasses = classes ? classes->selectedObjects() : nullptr;
    // The search stores plain pointers to the texts and the class list. The local references above
    // own them and must outlive the call to search.fetch.
    CompanyExtendedSearch search;
    search.name = name.get();
    search.extensive = contactsSwitchIsOn(extensiveSeekSwitch_);
    search.zip = zip.get();
    search.city = city.get();
    search.street = street.get();
    search.telecommunication = telecommunication.get();
    search.phone = contactsSwitchIsOn(phoneSwitch_);
    search.letter = contactsSwitchIsOn(letterSwitch_);
    search.email = contactsSwitchIsOn(emailSwitch_);
    search.contactClasses = selectedClasses.get();
    // Tag 0 asks for companies in any of the selected classes, another tag for those in all of
    // them; without radio buttons it is any.
    search.all = radioMatrix_ && radioMatrix_->selectedTag() != 0;
    auto found = search.fetch(*context);
    // Specification and qualifier belong to the same search and are replaced together; keeping one
    // from an earlier search would mix the conditions of both.
    companies->dataSource()->setFetchSpecification(found.fetchSpecification.get());
    companies->dataSource()->setAuxiliaryQualifier(found.qualifier.get());
    // Clears the group's own filter, so that what the data source delivers is shown without a
    // second check in memory.
    companies->setQualifier(nullptr);
    companies->fetch();
}

void Contacts_CompaniesFetchController::extensiveSeekSwitchClicked(Object*)
{
    auto text = fieldText(seekField_);
    // Only the seek field counts here: with just a city filled in, clicking the switch does not
    // start a search.
    if (text && text->length() > 0)
        fetch(nullptr);
}
