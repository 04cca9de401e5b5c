/*
 * Runs the account search of both the debitor and the creditor form through one fetch. The
 * subclasses differ in the party, the creditor flag and the outlet through which their account
 * list arrives in the shared member. A fetch gathers the controls' values into a
 * ContactsAccountSearch, gives the resulting qualifier to the list's data source and then loads
 * the list.
 */
#include "TessarineBundle/ContactsForms/Contacts_AccountSeekControllers.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsAccountSearch.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// These strings are the names under which actions and outlets can be reached at run time; "fetch:"
// must match the action that prepareContactsSearchForm() gives the fields.
DEFINE_CLASS(ContactsAccountSeekController, NativeSuperController,
    c.method("fetch:", &ContactsAccountSeekController::fetch);
    c.keySetter("setClassesDisplayGroup:", &ContactsAccountSeekController::setClassesDisplayGroup);
    c.keySetter("setRadioMatrix:", &ContactsAccountSeekController::setRadioMatrix);
    c.keySetter("setSeekField:", &ContactsAccountSeekController::setSeekField);
    c.keySetter("setZipField:", &ContactsAccountSeekController::setZipField);
    c.keySetter("setCityField:", &ContactsAccountSeekController::setCityField);
    c.keySetter("setExtensiveSeekSwitch:", &ContactsAccountSeekController::setExtensiveSeekSwitch););
DEFINE_CLASS(Contacts_DebitorSeekController, ContactsAccountSeekController,
    c.keySetter("setDebitorDisplayGroup:", &Contacts_DebitorSeekController::setDebitorDisplayGroup););
// "seek:" is a second name for the same search.
DEFINE_CLASS(Contacts_CreditorSeekController, ContactsAccountSeekController,
    c.method("seek:", &Contacts_CreditorSeekController::seek);
    c.keySetter("setCreditorDisplayGroup:", &Contacts_CreditorSeekController::setCreditorDisplayGroup););

void ContactsAccountSeekController::awakeFromSleep()
{
    prepareContactsSearchForm(*this, radioMatrix_.get(), {seekField_.get(), zipField_.get(), cityField_.get()});
}

namespace {

Ref<String> seekFieldText(const WeakRef<TextField>& field)
{
    // A field that is not connected gives nil in place of a text.
    TextField* shown = field.get();
    return shown ? shown->stringValue() : nullptr;
}

} // namespace

void ContactsAccountSeekController::fetch(Object*)
{
    OVDisplayGroup* accounts = accountDisplayGroup_.get();
    if (!accounts)
        return;
    auto designated = designatedQualifier();
    // Class criteria are taken out of the fixed condition and the remaining ones are joined again
    // with And.
    if (creditors_)
        designated = OVAndQualifier::qualifierWithQualifierArray(*criteriaWithoutClasses(designated.get()));
    // This and the texts below are held in locals because the search stores bare pointers to them
    // until its qualifier is built.
    auto classes = classesDisplayGroup_ ? classesDisplayGroup_->selectedObjects() : nullptr;
    auto zip = seekFieldText(zipField_);
    auto city = seekFieldText(cityField_);
    auto name = seekFieldText(seekField_);
    ContactsAccountSearch search;
    search.party = party_;
    search.designated = designated.get();
    search.contactClasses = classes.get();
    // Tag 0 means any of the classes and another tag means all of them. Without radio buttons, and
    // for creditors, it is any.
    search.allClasses = !creditors_ && radioMatrix_ && radioMatrix_->selectedTag() != 0;
    search.zip = zip.get();
    search.city = city.get();
    search.name = name.get();
    search.extensive = extensiveSeekSwitch_ && extensiveSeekSwitch_->state() == OnState;
    accounts->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
    // Cleared before the fetch, so that a condition left on the list itself does not narrow the
    // new result.
    if (creditors_)
        accounts->setQualifier(nullptr);
    accounts->fetch();
}

// Both values are set here once, and the inherited fetch() branches on them.
Contacts_CreditorSeekController::Contacts_CreditorSeekController()
{
    party_ = "company";
    creditors_ = true;
}
