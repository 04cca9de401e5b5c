#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/Contacts_TelecommunicationKind.h"

DEFINE_CLASS(Contacts_Contact, OVCustomClassProtocol,
    c.derivedKey("documentName", &Contacts_Contact::documentName);
    c.derivedKey("phone", &Contacts_Contact::phone);
    c.derivedKey("cellphone", &Contacts_Contact::cellphone);
    c.derivedKey("fax", &Contacts_Contact::fax);
    c.derivedKey("web", &Contacts_Contact::web);
    c.derivedKey("email", &Contacts_Contact::email);
    c.derivedKey("timeTableDescription", &Contacts_Contact::timeTableDescription);
    c.derivedKey("commaSeparatedContactClassesString", &Contacts_Contact::commaSeparatedContactClassesString);
    c.derivedKey("ruvName", &Contacts_Contact::ruvName);
    c.derivedKey("ruvKreditorFestkontoVerbindlichkeit", &Contacts_Contact::ruvKreditorFestkontoVerbindlichkeit);
    c.derivedKey("ruvDebitorFestkontoForderung", &Contacts_Contact::ruvDebitorFestkontoForderung););
DEFINE_CLASS(Contacts_BranchOffice, Contacts_Contact);

namespace {

bool isSet(Object* value)
{
    if (!value || Null::isNull(value))
        return false;
    auto* number = as<Number>(value);
    return !number || number->intValue() != 0;
}

Ref<Array> arrayFor(OVObject& contact, const char* key)
{
    Ref<Array> list = as<Array>(contact.valueForKey(*String::withUTF8(key)));
    return list ? Ref<Array>(list) : Array::array();
}

// The address of the contact's last telecommunication of the kind.
Ref<Object> lastAddressOfKind(OVObject& contact, Contacts_TelecommunicationKind::Purpose purpose)
{
    OVEditingContext* context = contact.editingContext();
    auto kind = context ? Contacts_TelecommunicationKind::kindWithEditingContext(purpose, *context) : nullptr;
    if (!kind)
        return nullptr;
    auto wanted = kind->primaryKey();
    Ref<Object> address;
    for (const auto& element : arrayFor(contact, "telecommunications")->elements()) {
        auto* telecommunication = as<OVObject>(element.get());
        Ref<OVObject> itsKind = telecommunication ? as<OVObject>(telecommunication->valueForKey(*"kind"_s)) : nullptr;
        if (itsKind && (itsKind.get() == kind.get() || ::isEqual(itsKind->primaryKey(), wanted)))
            address = telecommunication->valueForKey(*"address"_s);
    }
    auto* text = as<String>(address.get());
    return text ? Ref<Object>(as<String>(text->copy())) : nullptr;
}

// The domestic account when the country is missing or German.
Ref<Object> accountByCountry(OVObject& contact, const char* domestic, const char* foreign)
{
    Ref<String> country = as<String>(contact.valueForKeyPath(*"location.country.name"_s));
    auto upper = country ? country->uppercaseString() : nullptr;
    const bool home = !upper || upper->hasPrefix(*"DEUTSCHLAND"_s) || upper->hasPrefix(*"GERMANY"_s);
    return String::withUTF8(home ? domestic : foreign);
}

} // namespace

Ref<Object> Contacts_Contact::documentName(OVObject&) { return nullptr; }

Ref<Object> Contacts_Contact::phone(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Phone); }

Ref<Object> Contacts_Contact::cellphone(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Cellphone); }

Ref<Object> Contacts_Contact::fax(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Fax); }

Ref<Object> Contacts_Contact::web(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Web); }

Ref<Object> Contacts_Contact::email(OVObject& contact)
{
    for (const auto& element : arrayFor(contact, "telecommunications")->elements()) {
        auto address = element->valueForKey(*"address"_s);
        auto* text = as<String>(address.get());
        if (text && text->rangeOfString(*"@"_s).found() && !text->rangeOfString(*" "_s).found())
            return address;
    }
    return nullptr;
}

Ref<Object> Contacts_Contact::timeTableDescription(OVObject& contact)
{
    auto described = String::format("%@ - %@", contact.valueForKey(*"documentName"_s).get(), contact.valueForKeyPath(*"location.zipCity"_s).get());
    Ref<String> street = as<String>(contact.valueForKeyPath(*"location.street"_s));
    if (street && street->length() > 0)
        return String::format("%@\n  %@", described.get(), street);
    return described;
}

Ref<Object> Contacts_Contact::commaSeparatedContactClassesString(OVObject& contact)
{
    auto names = MutableArray::array();
    for (const auto& element : arrayFor(contact, "contactClasses")->elements())
        if (auto name = element->valueForKey(*"name"_s))
            names->addObject(name.get());
    return names->componentsJoinedByString(*", "_s);
}

Ref<Object> Contacts_Contact::ruvName(OVObject& contact)
{
    auto name = contact.valueForKey(*"documentName"_s);
    auto* text = as<String>(name.get());
    return text && text->length() > 40 ? Ref<Object>(text->substringToIndex(40)) : name;
}

Ref<Object> Contacts_Contact::ruvKreditorFestkontoVerbindlichkeit(OVObject& contact) { return accountByCountry(contact, "3300", "3310"); }

Ref<Object> Contacts_Contact::ruvDebitorFestkontoForderung(OVObject& contact) { return accountByCountry(contact, "1200", "1210"); }

bool Contacts_Contact::shouldChangeProperty(const String& key, OVObject& contact)
{
    if (!key.isEqualToString(&*"private"_s))
        return true;
    OVEditingContext* context = contact.editingContext();
    auto user = context ? context->currentUser() : nullptr;
    Ref<String> userName = user ? as<String>(user->valueForKey(*"username"_s)) : nullptr;
    if (userName && userName->uppercaseString()->isEqualToString(&*"ROOT"_s))
        return true;
    Ref<OVObject> owner = as<OVObject>(contact.valueForKey(*"owner"_s));
    return user && owner && (owner.get() == user.get() || ::isEqual(owner->primaryKey(), user->primaryKey()));
}

Ref<Object> Contacts_Contact::qualifiedContactLock()
{
    static const Ref<OVChangePropertyRule> rule = [] {
        auto exempt = MutableArray::array();
        for (const char* name : {"isQualifiedContact", "remark", "contactClasses", "localities", "proceedingEntries", "telecommunications",
                 "pefcCertification", "pefcValidThrough", "pefcCertIdent", "debitorDubios", "woodSize", "agricultureSize", "woodOwnerKind",
                 "woodownerkindId", "woodKinds", "lastAcquisitionDate", "deduction", "deductionRemark", "region", "regionId",
                 "vehicleKindsString", "vehicleKinds", "openingHoursRemark", "freightdistancetableId", "freightDistanceTable", "fscCertIdent",
                 "fscControlWood", "fscHundredPercent", "fscMix", "fscValidThrough", "noteOfSavetyBulkPDF", "noteOfSavetyTimberPDF"})
            exempt->addObject(String::withUTF8(name).get());
        return OVChangePropertyRule::ruleForAllAttributeNamesExcept(exempt.get(), nullptr, Array::withObjects({"isQualifiedContact"_s}).get(), false);
    }();
    return rule;
}

Ref<Array> Contacts_Contact::changePropertyRules()
{
    static const Ref<Array> rules = Array::withObjects({qualifiedContactLock()});
    return rules;
}

void Contacts_Contact::didChangeProperty(const String& key, OVObject& contact)
{
    constexpr int32_t sixLowestPrivileges = 63;
    if (key.isEqualToString(&*"private"_s)) {
        if (isSet(contact.valueForKey(key).get()))
            contact.withDrawPrivileges(sixLowestPrivileges);
        else
            contact.grantPrivileges(sixLowestPrivileges);
    } else if (key.isEqualToString(&*"dsgvoConfirmationDate"_s)) {
        const bool confirmed = isSet(contact.valueForKey(key).get());
        contact.takeValueForKey(confirmed ? Number::numberWithInt(1).get() : nullptr, *"dsgvoConfirmed"_s);
    }
}

void Contacts_BranchOffice::awakeFromFetchInEditingContext(OVEditingContext&, OVObject& branchOffice)
{
    auto name = branchOffice.valueForKey(*"name"_s);
    if (name && !Null::isNull(name.get()))
        return;
    if (auto oldName = branchOffice.valueForKey(*"oldName"_s))
        branchOffice.takeValueForKey(oldName.get(), *"name"_s);
}
