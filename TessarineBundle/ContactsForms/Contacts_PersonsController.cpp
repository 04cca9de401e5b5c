/*
 * Searches persons by text and contact classes, and creates, exports and imports them. Each
 * search, including one started by another form through a last name, runs through fetch, which
 * reads its conditions from the controls and not from parameters. Exports name only a template and
 * this controller; the rows come from ownValueForKey, which works them out from the current
 * selection. New and imported persons go into the same display group that the search fills.
 */
#include "TessarineBundle/ContactsForms/Contacts_PersonsController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/PersonCSVImport.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Person.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_PersonsController, NativeSuperController,
    c.method("fetch:", &Contacts_PersonsController::fetch);
    c.method("createPerson:", &Contacts_PersonsController::createPerson);
    c.method("exportCSV:", &Contacts_PersonsController::exportCSV);
    c.method("exportVCF:", &Contacts_PersonsController::exportVCF);
    c.method("importCSV:", &Contacts_PersonsController::importCSV);
    c.method("selectPersonsWithLastnamePrefix:", &Contacts_PersonsController::selectPersonsWithLastnamePrefix);
    c.keySetter("setPersonDisplayGroup:", &Contacts_PersonsController::setPersonDisplayGroup);
    c.keySetter("setContactClassDisplayGroup:", &Contacts_PersonsController::setContactClassDisplayGroup);
    c.keySetter("setSeekField:", &Contacts_PersonsController::setSeekField);
    c.keySetter("setDetailedCSVSwitch:", &Contacts_PersonsController::setDetailedCSVSwitch);
    c.keySetter("setRadioMatrix:", &Contacts_PersonsController::setRadioMatrix););

// This needs the outlets to be connected already, because it passes on the radio buttons and the
// seek field.
void Contacts_PersonsController::awakeFromSleep()
{
    prepareContactsSearchForm(*this, radioMatrix_.get(), {seekField_.get()});
}

void Contacts_PersonsController::fetch(Object*)
{
    OVDisplayGroup* persons = personDisplayGroup_.get();
    if (!persons)
        return;
    // The search keeps plain pointers to the text and the selected classes, so these two local
    // references must live until the qualifier has been built.
    auto text = seekField_ ? seekField_->stringValue() : nullptr;
    OVDisplayGroup* classes = contactClassDisplayGroup_.get();
    auto selectedClasses = classes ? classes->selectedObjects() : nullptr;
    PersonQuickSearch search;
    search.text = text.get();
    search.contactClasses = selectedClasses.get();
    // The radio buttons' first choice (tag 0) is any of the classes, the other all of them.
    search.allClasses = radioMatrix_ && radioMatrix_->selectedTag() != 0;
    persons->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    persons->fetch();
    // The test has to follow the fetch, as it looks at the rows now displayed; a search without
    // hits is answered with a message.
    if (persons->displayedObjects().count() == 0)
        SRErrorManager::errorIdent(*"Contacts_56"_s, *"TessarineBundle"_s);
}

void Contacts_PersonsController::createPerson(Object*)
{
    OVDisplayGroup* persons = personDisplayGroup_.get();
    if (!persons)
        return;
    // The field is emptied before the person is inserted, and the notification is posted after the
    // new text is set, so that an observer reading the field finds it empty.
    if (TextField* field = seekField_.get()) {
        field->setStringValue(*String::string());
        // What is bound to the field's text follows it.
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidChangeNotification, field);
    }
    insertContactWithEmptyLocation(*persons);
}

void Contacts_PersonsController::selectPersonsWithLastnamePrefix(String* prefix)
{
    // "Li" has 2 characters and is only logged, leaving field and list as they were; "Lin" has 3
    // and is searched.
    if (!prefix || prefix->length() < 3) {
        SRLog("selectPersonsWithLastnamePrefix %@ - too short", prefix);
        return;
    }
    // The prefix has to go into the field because fetch takes its text from there. The selected
    // classes and the radio buttons still count, so they can narrow this search too.
    if (seekField_)
        seekField_->setStringValue(*prefix);
    fetch(nullptr);
}

Ref<Object> Contacts_PersonsController::ownValueForKey(const String& key)
{
    if (key.isEqualToString(&*"contacts"_s)) {
        OVDisplayGroup* persons = personDisplayGroup_.get();
        return persons ? Ref<Object>(persons->selectedObjects()) : nullptr;
    }
    // The memberships are gathered anew from the selected persons at each request, in the persons'
    // own context; without a context the value is nil.
    if (key.isEqualToString(&*"records"_s)) {
        OVDisplayGroup* persons = personDisplayGroup_.get();
        OVEditingContext* context = contactsContextOf(persons);
        return context ? Ref<Object>(Contacts_Person::companyContactsOfPersons(*context, *persons->selectedObjects())) : nullptr;
    }
    return NativeSuperController::ownValueForKey(key);
}

void Contacts_PersonsController::exportCSV(Object*)
{
    // A switch that is not connected counts as off, which gives the plain template. Both templates
    // get this controller as the source of their rows.
    const bool detailed = detailedCSVSwitch_ && detailedCSVSwitch_->state() == OnState;
    exportContacts(detailed ? ContactsExportTemplates::personsDetailed : ContactsExportTemplates::persons, this,
        {"Export", "Personen exportieren", "csv"}, ContactsExportEncoding::UTF8);
}

void Contacts_PersonsController::exportVCF(Object*)
{
    // Only the template and the file type differ from the CSV export, so the same selected persons
    // are written.
    exportContacts(ContactsExportTemplates::personVCard, this, {"Export", "Personen exportieren", "vcf"}, ContactsExportEncoding::UTF8);
}

void Contacts_PersonsController::importCSV(Object*)
{
    OVDisplayGroup* persons = personDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(persons);
    if (!context)
        return;
    // The context is checked first, so the user is not asked for a file that could not be read
    // into anything.
    auto path = chosenContactsImportFile("Datensaetzeimportieren", "csv");
    if (!path)
        return;
    OVDisplayGroup* classes = contactClassDisplayGroup_.get();
    // The class is optional: with none selected, or no class list, the import receives nil.
    auto* contactClass = classes ? as<OVObject>(classes->selectedObject()) : nullptr;
    auto imported = PersonCSVImport::importFile(*path, *context, contactClass);
    // No array means that the file was refused, and the reason is shown. An empty array is no
    // refusal: it passes this test and then inserts nothing, while an array of 12 persons adds 12
    // to the list.
    if (!imported.persons) {
        SRErrorManager::inputMessage(*imported.refusal);
        return;
    }
    if (imported.persons->count() > 0)
        persons->insertObjects(*imported.persons);
}
