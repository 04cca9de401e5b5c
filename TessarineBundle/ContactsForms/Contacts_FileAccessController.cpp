/*
 * Lists file accesses narrowed by user and by first day. Waking fills the user box, puts today
 * into the from field, prepares the form and then fetches, so the first list already starts from
 * today. Each fetch reads both controls again and replaces the data source's auxiliary qualifier
 * as a whole.
 */
#include "TessarineBundle/ContactsForms/Contacts_FileAccessController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/ContactsUserBox.h"

DEFINE_CLASS(Contacts_FileAccessController, NativeSuperController,
    c.method("fetch:", &Contacts_FileAccessController::fetch);
    c.keySetter("setAccessDisplayGroup:", &Contacts_FileAccessController::setAccessDisplayGroup);
    c.keySetter("setUserDisplayGroup:", &Contacts_FileAccessController::setUserDisplayGroup);
    c.keySetter("setFromField:", &Contacts_FileAccessController::setFromField);
    c.keySetter("setUserBox:", &Contacts_FileAccessController::setUserBox););

void Contacts_FileAccessController::awakeFromSleep()
{
    fillContactsUserBox(userBox_.get(), userDisplayGroup_.get());
    // Set before the first fetch, which would otherwise find no day here and list accesses of any
    // age.
    if (TextField* from = fromField_.get())
        from->setStringValue(*ContactsClock::now()->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s));
    prepareContactsSearchForm(*this, nullptr, {fromField_.get()});
    fetch(nullptr);
}

void Contacts_FileAccessController::fetch(Object*)
{
    OVDisplayGroup* accesses = accessDisplayGroup_.get();
    if (!accesses || !accesses->dataSource())
        return;
    auto conditions = MutableArray::array();
    // No chosen user, or one without a primary key, adds no condition, so the accesses of all
    // users are listed.
    if (OVObject* user = contactsUserChosenInBox(userBox_.get(), userDisplayGroup_.get()); user && user->primaryKey())
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"userId"_s, Selector("isEqualTo:"), user->primaryKey()).get());
    // The comparison includes the bound itself. With a user and a day given, an access must meet
    // both conditions; with the day alone, it may be anyone's.
    if (auto from = dayTypedInField(fromField_.get()))
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"creation"_s, Selector("isGreaterThanOrEqualTo:"), from).get());
    // With no conditions the qualifier is set to null, which also removes the one left by an
    // earlier fetch.
    accesses->dataSource()->setAuxiliaryQualifier(conditions->count() ? OVAndQualifier::qualifierWithQualifierArray(*conditions).get() : nullptr);
    accesses->fetch();
}
