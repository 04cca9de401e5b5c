/*
 * Derives what forms and exports show of a contact, chiefly from its list of telecommunications,
 * and carries out what follows from changing or deleting it. Most lookups walk that list and keep
 * the last entry of a wanted kind, which is also the entry setAddressKindInContact overwrites, so
 * reading and writing meet in the same place. The contact is always passed in, and finding a kind
 * or adding an entry needs its editing context; without one these methods answer nil or do
 * nothing. Subclasses replace single derivations, such as the document name, under the same key.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsAccounts.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_TelecommunicationKind.h"

#include <algorithm>
#include <map>
#include <string>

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
    c.derivedKey("ruvDebitorFestkontoForderung", &Contacts_Contact::ruvDebitorFestkontoForderung);
    c.derivedKey("ruvOnlineCommunications", &Contacts_Contact::ruvOnlineCommunications);
    c.derivedKey("ruvOfflineCommunications", &Contacts_Contact::ruvOfflineCommunications);
    c.derivedKey("companyContacts", &Contacts_Contact::companyContacts););
DEFINE_CLASS(Contacts_BranchOffice, Contacts_Contact);

namespace {

// The contact's last telecommunication of the kind object.
Ref<OVObject> lastTelecommunicationOfKind(OVObject& contact, OVObject& kind)
{
    auto wanted = kind.primaryKey();
    Ref<OVObject> last;
    auto telecommunications = contactsArrayForKey(contact, "telecommunications");
    for (const auto& element : telecommunications->elements()) {
        auto* telecommunication = as<OVObject>(element.get());
        Ref<OVObject> itsKind = telecommunication ? as<OVObject>(telecommunication->valueForKey(*"kind"_s)) : nullptr;
        // The kind may be present as another object with the same primary key, so the keys are
        // compared when the pointers differ. Entries without a kind are passed over.
        if (itsKind && (itsKind.get() == &kind || ::isEqual(itsKind->primaryKey(), wanted)))
            last = telecommunication;
    }
    return last;
}

Ref<OVObject> lastTelecommunicationOfPurpose(OVObject& contact, Contacts_TelecommunicationKind::Purpose purpose)
{
    OVEditingContext* context = contact.editingContext();
    // The purpose has to be turned into a kind object through the context. A contact without a
    // context, or a purpose without a kind, has no telecommunication to offer.
    auto kind = context ? Contacts_TelecommunicationKind::kindWithEditingContext(purpose, *context) : nullptr;
    return kind ? lastTelecommunicationOfKind(contact, *kind) : nullptr;
}

// The address of the contact's last telecommunication of the kind.
Ref<Object> lastAddressOfKind(OVObject& contact, Contacts_TelecommunicationKind::Purpose purpose)
{
    auto telecommunication = lastTelecommunicationOfPurpose(contact, purpose);
    auto address = telecommunication ? telecommunication->valueForKey(*"address"_s) : nullptr;
    auto* text = as<String>(address.get());
    // Hands out a copy, so the caller does not hold the telecommunication's own text. Nil when
    // there is no entry or its address is not a text.
    return text ? Ref<Object>(as<String>(text->copy())) : nullptr;
}

// The domestic account when the country is missing or German.
Ref<Object> accountByCountry(OVObject& contact, const char* domestic, const char* foreign)
{
    Ref<String> country = as<String>(contact.valueForKeyPath(*"location.country.name"_s));
    auto upper = country ? country->uppercaseString() : nullptr;
    // Compared in capitals and only by the beginning, so "Deutschland" and "germany" both count as
    // domestic. A contact without a country also gets the domestic account.
    const bool home = !upper || upper->hasPrefix(*"DEUTSCHLAND"_s) || upper->hasPrefix(*"GERMANY"_s);
    return String::withUTF8(home ? domestic : foreign);
}

// The last telecommunication of each of the kind numbers, in the order of the numbers.
Ref<Object> lastTelecommunicationOfEachKindNumber(OVObject& contact, std::initializer_list<int> kindNumbers)
{
    // The map does two jobs: a later entry of the same number replaces the earlier one, and
    // walking the map gives ascending numbers, whatever the order in which the caller names them.
    std::map<int, Ref<Object>> lastOfNumber;
    auto telecommunications = contactsArrayForKey(contact, "telecommunications");
    for (const auto& element : telecommunications->elements()) {
        Ref<Number> number = as<Number>(element->valueForKeyPath(*"kind.kind"_s));
        if (number && std::find(kindNumbers.begin(), kindNumbers.end(), number->intValue()) != kindNumbers.end())
            lastOfNumber[number->intValue()] = element;
    }
    auto found = MutableArray::array();
    // A number without a telecommunication leaves no gap, so the result may be shorter than the
    // list of numbers, or empty.
    for (const auto& [number, telecommunication] : lastOfNumber)
        found->addObject(telecommunication.get());
    return found;
}

} // namespace

bool Contacts_Contact::contactReadyForUse(OVObject& contact)
{
    // While the setting is off every contact is ready; only when it is on does the contact's own
    // mark decide.
    return !UserDefaults::standardUserDefaults().boolForKey(*"ContactQualificationRequired"_s)
        || contactsValueIsSet(contact.valueForKey(*"isQualifiedContact"_s).get());
}

Ref<Object> Contacts_Contact::phoneRemarkForContact(OVObject& contact)
{
    // Uses the same lookup as phone, so the remark belongs to the number shown there.
    auto telecommunication = lastTelecommunicationOfPurpose(contact, Contacts_TelecommunicationKind::Phone);
    return telecommunication ? telecommunication->valueForKey(*"remark"_s) : nullptr;
}

Ref<String> Contacts_Contact::textAfterFillingPlaceHoldersWithContact(const String& text, OVObject& contact)
{
    // Works on UTF-8 bytes. That is sound because "<" and ">" are ASCII and never occur inside a
    // longer character.
    std::string filled = text.utf8();
    size_t from = 0;
    while (true) {
        size_t open = filled.find('<', from);
        size_t close = open == std::string::npos ? std::string::npos : filled.find('>', open + 1);
        // A "<" that is never closed ends the search, and the rest of the text stays as it is.
        if (close == std::string::npos)
            break;
        auto value = contactsModelValue(contact, filled.substr(open + 1, close - open - 1));
        // A place holder without a value stays in the text with its brackets, and the search goes
        // on behind it.
        if (!value) {
            from = close + 1;
            continue;
        }
        std::string inserted = value->description()->utf8();
        // In "Dear <name>!" the brackets stand at 5 and 10, so six bytes are replaced. With the
        // value "Anna" the text becomes "Dear Anna!" and the search goes on at 9, the exclamation
        // mark.
        filled.replace(open, close + 1 - open, inserted);
        // Continuing behind the inserted text keeps it from being read as a place holder itself. A
        // company named "<untitled>" would otherwise have its own name looked up as a key.
        from = open + inserted.size();
    }
    return String::withUTF8(filled);
}

void Contacts_Contact::addPhoneToContact(const String* number, OVObject& contact)
{
    OVEditingContext* context = contact.editingContext();
    if (context)
        addAddressKindToContact(number, Contacts_TelecommunicationKind::phoneKindWithEditingContext(*context).get(), contact);
}

void Contacts_Contact::addAddressKindToContact(const String* address, OVObject* kind, OVObject& contact)
{
    OVEditingContext* context = contact.editingContext();
    // An address without text adds nothing, so no empty telecommunications arise.
    if (!context || !contactsHasText(const_cast<String*>(address)))
        return;
    auto telecommunication = context->createObjectForEntity(context->entityNamed(*"Contacts_Telecommunication"_s, false).get());
    if (!telecommunication)
        return;
    context->insertObject(*telecommunication);
    // Sets both directions of the relation, so the contact's list holds the new entry at once and
    // the lookups above can find it.
    contact.addObjectToBothSidesOfRelationshipWithKey(telecommunication.get(), *"telecommunications"_s);
    telecommunication->takeValueForKey(const_cast<String*>(address), *"address"_s);
    telecommunication->takeValueForKey(kind, *"kind"_s);
}

void Contacts_Contact::setAddressKindInContact(const String* address, int kind, OVObject& contact)
{
    OVEditingContext* context = contact.editingContext();
    // Here the kind is a number that has to be looked up first, whereas addAddressKindToContact
    // takes the kind object. An unknown number is logged and changes nothing.
    auto kindObject = context ? context->objectForEntityName(*"Contacts_TelecommunicationKind"_s, *"kind"_s, Number::numberWithInt(kind).get()) : nullptr;
    if (!kindObject) {
        SRLog("No tele kind %d", kind);
        return;
    }
    // An existing entry takes whatever address is given, nil or empty included, so an address can
    // be cleared this way. If there is none, a text without content creates no entry.
    if (auto last = lastTelecommunicationOfKind(contact, *kindObject))
        last->takeValueForKey(const_cast<String*>(address), *"address"_s);
    else
        addAddressKindToContact(address, kindObject.get(), contact);
}

// A plain contact has no document name. Contacts_Company registers its own derivation under this
// key, which is why the methods below ask for the name by key and do not call this method.
Ref<Object> Contacts_Contact::documentName(OVObject&) { return nullptr; }

Ref<Object> Contacts_Contact::phone(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Phone); }

Ref<Object> Contacts_Contact::cellphone(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Cellphone); }

Ref<Object> Contacts_Contact::fax(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Fax); }

Ref<Object> Contacts_Contact::web(OVObject& contact) { return lastAddressOfKind(contact, Contacts_TelecommunicationKind::Web); }

// Goes by the look of the address and not by the kind: the first one with an "@" and no blank is
// taken, whereas phone, fax and web take the last of their kind.
Ref<Object> Contacts_Contact::email(OVObject& contact)
{
    auto telecommunications = contactsArrayForKey(contact, "telecommunications");
    for (const auto& element : telecommunications->elements()) {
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
    // The street goes on a second line, indented by two blanks. Without a street there is no
    // second line.
    if (street && street->length() > 0)
        return String::format("%@\n  %@", described.get(), street);
    return described;
}

Ref<Object> Contacts_Contact::commaSeparatedContactClassesString(OVObject& contact)
{
    return contactsNamesJoined(contact, "contactClasses");
}

Ref<Object> Contacts_Contact::ruvName(OVObject& contact)
{
    auto name = contact.valueForKey(*"documentName"_s);
    auto* text = as<String>(name.get());
    // Forty characters are the limit: a name of 41 loses its last one, a name of 40 is returned
    // unchanged.
    return text && text->length() > 40 ? Ref<Object>(text->substringToIndex(40)) : name;
}

Ref<Object> Contacts_Contact::ruvKreditorFestkontoVerbindlichkeit(OVObject& contact) { return accountByCountry(contact, "3300", "3310"); }

Ref<Object> Contacts_Contact::ruvDebitorFestkontoForderung(OVObject& contact) { return accountByCountry(contact, "1200", "1210"); }

Ref<Object> Contacts_Contact::ruvOnlineCommunications(OVObject& contact)
{
    return lastTelecommunicationOfEachKindNumber(contact, {Contacts_TelecommunicationKind::EMail, Contacts_TelecommunicationKind::Web});
}

Ref<Object> Contacts_Contact::ruvOfflineCommunications(OVObject& contact)
{
    return lastTelecommunicationOfEachKindNumber(
        contact, {Contacts_TelecommunicationKind::Phone, Contacts_TelecommunicationKind::Fax, Contacts_TelecommunicationKind::Cellphone});
}

// An empty array and not nil, so a caller can walk the result for any contact; Contacts_Company
// answers the real list.
Ref<Object> Contacts_Contact::companyContacts(OVObject&) { return Array::array(); }

bool Contacts_Contact::shouldChangeProperty(const String& key, OVObject& contact)
{
    // Only "private" is restricted here. For every other key the answer is yes without asking
    // about the user.
    return !key.isEqualToString(&*"private"_s) || contactsCurrentUserIsRootOrOwner(contact);
}

Ref<Object> Contacts_Contact::qualifiedContactLock()
{
    // Made once and shared by all callers, Contacts_Company among them, so a change to the
    // exemptions affects companies too.
    static const Ref<OVChangePropertyRule> rule = [] {
        auto exempt = MutableArray::array();
        // The exemptions stay changeable under the lock. The mark "isQualifiedContact" must be
        // among them, otherwise a qualified contact could never be released again.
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
    // 63 is 1+2+4+8+16+32, the six lowest bits set.
    constexpr int32_t sixLowestPrivileges = 63;
    if (key.isEqualToString(&*"private"_s)) {
        // The value is read after the change, so it is the new one: marking a contact private
        // withdraws the privileges, and clearing the mark grants the same ones again.
        if (contactsValueIsSet(contact.valueForKey(key).get()))
            contact.withDrawPrivileges(sixLowestPrivileges);
        else
            contact.grantPrivileges(sixLowestPrivileges);
    } else if (key.isEqualToString(&*"vehicleKinds"_s)) {
        // The joined names are stored as an attribute and not derived on demand, so they have to
        // be written anew with each change. Both keys stand among the exemptions of the lock.
        contact.takeValueForKey(contactsNamesJoined(contact, "vehicleKinds").get(), *"vehicleKindsString"_s);
    } else if (key.isEqualToString(&*"allowOverdraft"_s) || key.isEqualToString(&*"creditLimit"_s)) {
        // Both keys bear on the debtor's standing, so it is judged again; a contact without a
        // debtor needs nothing.
        if (auto debitor = Contacts_Debitor::debitorForContact(contact))
            Contacts_Debitor::validateDubiosityOfDebitor(*debitor);
    } else if (key.isEqualToString(&*"dsgvoConfirmationDate"_s)) {
        const bool confirmed = contactsValueIsSet(contact.valueForKey(key).get());
        // The mark follows the date: a date sets it to 1, and clearing the date sets it to nil,
        // not 0.
        contact.takeValueForKey(confirmed ? Number::numberWithInt(1).get() : nullptr, *"dsgvoConfirmed"_s);
    }
}

// Raises no objection on any path. It uses the moment before the deletion to remove the map
// entries that point to the contact.
std::shared_ptr<Exception> Contacts_Contact::validateForDelete(OVObject& contact)
{
    static const auto layerObjects = "RegioGraph_RegioGraphLayer_objects"_s;
    OVEditingContext* context = contact.editingContext();
    auto key = contact.primaryKey();
    // The map entity may be absent from the model, and a contact may have no primary key yet. In
    // both cases there are no entries to look for.
    if (!context || !key || !context->entityNamed(*layerObjects, false))
        return nullptr;
    // The entries hold the contact's key as a plain value, so they are found by comparing it and
    // not by following a relation.
    auto onMaps = OVKeyValueQualifier::qualifierWithKey(*"txobjectId"_s, Selector("isEqualTo:"), key);
    auto entries = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(layerObjects.get(), onMaps, nullptr));
    for (const auto& entry : entries->elements())
        context->deleteObject(static_cast<OVObject&>(*entry));
    return nullptr;
}

void Contacts_BranchOffice::awakeFromFetchInEditingContext(OVEditingContext&, OVObject& branchOffice)
{
    auto name = branchOffice.valueForKey(*"name"_s);
    // A name already there is kept. Both nil and the Null object count as missing, and only then
    // does the old name take its place.
    if (name && !Null::isNull(name.get()))
        return;
    if (auto oldName = branchOffice.valueForKey(*"oldName"_s))
        branchOffice.takeValueForKey(oldName.get(), *"name"_s);
}
