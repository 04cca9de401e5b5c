#include "TessarineBundle/ContactsForms/Contacts_FileAccessController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

#include <vector>

DEFINE_CLASS(Contacts_FileAccessController, NativeSuperController,
    c.method("fetch:", &Contacts_FileAccessController::fetch);
    c.keySetter("setAccessDisplayGroup:", &Contacts_FileAccessController::setAccessDisplayGroup);
    c.keySetter("setUserDisplayGroup:", &Contacts_FileAccessController::setUserDisplayGroup);
    c.keySetter("setFromField:", &Contacts_FileAccessController::setFromField);
    c.keySetter("setUserBox:", &Contacts_FileAccessController::setUserBox););

namespace {

Ref<String> userNameOf(Object* user)
{
    auto* object = as<OVObject>(user);
    return object ? as<String>(nilForNull(object->valueForKey(*"username"_s).get())) : nullptr;
}

} // namespace

void Contacts_FileAccessController::awakeFromSleep()
{
    if (ComboBox* box = userBox_.get()) {
        box->setUsesDataSource(false);
        box->removeAllItems();
        std::vector<Ref<Object>> names {String::string()};
        if (OVDisplayGroup* users = userDisplayGroup_.get())
            for (const Ref<Object>& user : users->displayedObjects())
                if (auto name = userNameOf(user.get()))
                    names.push_back(name);
        box->addItemsWithObjectValues(names);
    }
    if (TextField* from = fromField_.get())
        from->setStringValue(*ContactsClock::now()->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s));
    prepareContactsSearchForm(*this, nullptr, {fromField_.get()});
    fetch(nullptr);
}

OVObject* Contacts_FileAccessController::chosenUser() const
{
    Ref<String> typed = userBox_ ? userBox_->stringValue() : nullptr;
    OVDisplayGroup* users = userDisplayGroup_.get();
    if (!typed || typed->length() == 0 || !users)
        return nullptr;
    for (const Ref<Object>& user : users->displayedObjects())
        if (auto name = userNameOf(user.get()); name && name->caseInsensitiveCompare(*typed) == ComparisonResult::Same)
            return as<OVObject>(user.get());
    return nullptr;
}

void Contacts_FileAccessController::fetch(Object*)
{
    OVDisplayGroup* accesses = accessDisplayGroup_.get();
    if (!accesses || !accesses->dataSource())
        return;
    auto conditions = MutableArray::array();
    if (OVObject* user = chosenUser(); user && user->primaryKey())
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"userId"_s, Selector("isEqualTo:"), user->primaryKey()).get());
    if (auto from = dayTypedInField(fromField_.get()))
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"creation"_s, Selector("isGreaterThanOrEqualTo:"), from).get());
    accesses->dataSource()->setAuxiliaryQualifier(conditions->count() ? OVAndQualifier::qualifierWithQualifierArray(*conditions).get() : nullptr);
    accesses->fetch();
}
