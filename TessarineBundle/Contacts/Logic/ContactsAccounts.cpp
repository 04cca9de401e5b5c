/*
 * Gives debitors and creditors their computed keys, save checks and lookups. An account takes its
 * name from its party, the contact of a debitor or the company of a creditor, and shared helpers
 * take the party's key to serve both. For debitors, the open invoices are summed on request,
 * validateDubiosityOfDebitor compares the sum with the credit limit and marks the contact, and
 * advancedPaymentOnly reads that mark. The mark is therefore only as fresh as the last validation.
 */
#include "TessarineBundle/Contacts/Logic/ContactsAccounts.h"

#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <string>

// Registering the functions as derived keys lets them be read by name like stored values;
// nameWithShortName and validateDubiosityOfDebitor read "name" and "openInvoiceTotal" that way.
DEFINE_CLASS(Contacts_Debitor, OVCustomClassProtocol,
    c.derivedKey("name", &Contacts_Debitor::name);
    c.derivedKey("openInvoiceTotal", &Contacts_Debitor::openInvoiceTotal);
    c.derivedKey("advancedPaymentOnly", &Contacts_Debitor::advancedPaymentOnly);
    c.derivedKey("namePreferringShort", &Contacts_Debitor::namePreferringShort););
DEFINE_CLASS(Contacts_Creditor, OVCustomClassProtocol,
    c.derivedKey("name", &Contacts_Creditor::name);
    c.derivedKey("namePreferringShort", &Contacts_Creditor::namePreferringShort););

namespace {

// Dates are compared in seconds, so a day counts as 86400 of them: 20 days are 1728000.
constexpr double secondsOfDays(int days) { return days * 86400.0; }

Ref<String> keyPath(const char* party, const char* key) { return String::withUTF8(std::string(party) + "." + key); }

// "short name - name" when the party has a short name, else the name.
Ref<Object> nameWithShortName(OVObject& account, const char* party)
{
    auto name = account.valueForKey(*"name"_s);
    auto shortName = account.valueForKeyPath(*keyPath(party, "shortName"));
    if (!contactsHasText(shortName.get()))
        return name;
    // With the short name "ABC" and the name "Alpha" the result is "ABC - Alpha".
    return String::format("%@ - %@", shortName.get(), name.get());
}

// The save check of debitors and creditors: while contacts must be qualified, no account without
// the party's number; a party without a country gets the business's.
std::shared_ptr<Exception> checkAccountForSave(OVObject& account, const char* party, const char* identKey, const char* refusal)
{
    // The number is demanded only while the user default is on. The refusal is returned, not
    // thrown, and comes before the country is filled in, so a refused account is left unchanged.
    if (UserDefaults::standardUserDefaults().boolForKey(*"ContactQualificationRequired"_s)
        && !contactsHasText(account.valueForKeyPath(*keyPath(party, identKey)).get())) {
        Ref<String> name = as<String>(account.valueForKey(*"name"_s));
        return std::make_shared<InternalInconsistencyException>(contactsMessage(refusal, {name.get()})->utf8());
    }
    Ref<OVObject> location = as<OVObject>(account.valueForKeyPath(*keyPath(party, "location")));
    // Only a missing country is filled, and only in a location that exists; none is made here.
    if (location && !as<OVObject>(location->valueForKey(*"country"_s).get()))
        location->takeValueForKey(account.valueForKeyPath(*"business.location.country"_s).get(), *"country"_s);
    return nullptr;
}

Ref<Array> fetchedAccounts(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier)
{
    return context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), qualifier, nullptr));
}

} // namespace

Ref<OVObject> Contacts_Debitor::debitorForContact(OVObject& contact)
{
    OVEditingContext* context = contact.editingContext();
    auto key = contact.primaryKey();
    // A contact without a context or a primary key cannot be looked up and gives nil.
    return context && key ? context->objectForEntityName(*"Contacts_Debitor"_s, *"contactId"_s, key.get()) : nullptr;
}

// Keeps one revenue record per year: a second call for the same year finds the record made by the
// first and overwrites its revenue.
void Contacts_Debitor::assignRevenue(Object* revenue, Object* year, OVObject& debitor)
{
    Ref<OVObject> record;
    auto revenueRecords = contactsArrayForKey(debitor, "revenueRecords");
    // The search runs to the end, so of several records for the year the last one is used.
    for (const auto& element : revenueRecords->elements())
        if (::isEqual(element->valueForKey(*"year"_s).get(), year))
            record = as<OVObject>(element.get());
    if (!record) {
        OVEditingContext* context = debitor.editingContext();
        record = context ? context->createObjectForEntity(context->entityNamed(*"Contacts_RevenueRecord"_s, false).get()) : nullptr;
        if (!record)
            return;
        context->insertObject(*record);
        record->forceValue(year, "year"_s.get());
        // Linking the record to the debitor is what lets the next call find it among the revenue
        // records.
        debitor.addObjectToBothSidesOfRelationshipWithKey(record.get(), *"revenueRecords"_s);
    }
    record->forceValue(revenue, "revenue"_s.get());
}

void Contacts_Debitor::validateDubiosityOfDebitor(OVObject& debitor)
{
    Ref<OVObject> contact = as<OVObject>(debitor.valueForKey(*"contact"_s));
    if (!contact)
        return;
    Ref<Number> limit = as<Number>(contact->valueForKey(*"creditLimit"_s));
    Ref<Number> total = as<Number>(debitor.valueForKey(*"openInvoiceTotal"_s));
    // Stays nil unless the limit is exceeded, and storing nil below removes an earlier mark once
    // the invoices are paid or an overdraft is allowed.
    Ref<Number> dubious;
    // The total must be above the limit: with a limit of 1000, a total of 1000 is not dubious.
    // Without a limit there is no mark.
    if (limit && total && total->floatValue() > limit->floatValue() && !contactsValueIsSet(contact->valueForKey(*"allowOverdraft"_s).get()))
        dubious = Number::numberWithInt(1);
    contact->takeValueForKey(dubious.get(), *"debitorDubios"_s);
}

bool Contacts_Debitor::solvencyLooksBadForDebitor(OVObject& debitor)
{
    Ref<Date> checked = as<Date>(debitor.valueForKey(*"solvencyCheckedDate"_s));
    // A debitor never checked counts as bad, as does one whose check is more than 365 days old; at
    // exactly 365 days it still holds.
    return !checked || ContactsClock::now()->timeIntervalSinceDate(*checked) > secondsOfDays(365);
}

Ref<OVObject> Contacts_Debitor::diverserDebitorWithEditingContext(OVEditingContext& context)
{
    auto found = fetchedAccounts(context, "Contacts_Debitor",
        OVKeyValueQualifier::qualifierWithKey(*"contact.name"_s, Selector("isLike:"), "Diverser *"_s));
    // The debitor is returned only when it is unambiguous: none or several matches give nil.
    return found->count() == 1 ? Ref<OVObject>(as<OVObject>(found->firstObject())) : nullptr;
}

Ref<Object> Contacts_Debitor::name(OVObject& debitor) { return debitor.valueForKeyPath(*"contact.name"_s); }

Ref<Object> Contacts_Debitor::openInvoiceTotal(OVObject& debitor)
{
    float sum = 0;
    auto records = contactsArrayForKey(debitor, "openInvoiceRecords");
    // Records whose total is not a number are passed over; without records the sum is 0, not nil.
    for (const auto& record : records->elements())
        if (auto* total = as<Number>(record->valueForKey(*"total"_s).get()))
            sum += total->floatValue();
    return decimalWithFloat(sum);
}

Ref<Object> Contacts_Debitor::advancedPaymentOnly(OVObject& debitor)
{
    Ref<Number> dubious = as<Number>(debitor.valueForKeyPath(*"contact.debitorDubios"_s));
    Ref<Date> creation = as<Date>(debitor.valueForKey(*"creation"_s));
    const bool isNew = creation && ContactsClock::now()->timeIntervalSinceDate(*creation) < secondsOfDays(20);
    // The answer is 1 or nil, never 0. Either reason is enough: the contact's dubious mark or a
    // creation less than 20 days ago. A debitor without a creation date does not count as new.
    return (dubious && dubious->intValue() >= 1) || isNew ? Number::numberWithInt(1) : nullptr;
}

Ref<Object> Contacts_Debitor::namePreferringShort(OVObject& debitor) { return nameWithShortName(debitor, "contact"); }

Ref<Array> Contacts_Debitor::saveObjectRules() { return Array::array(); }

std::shared_ptr<Exception> Contacts_Debitor::validateForSave(OVObject& debitor)
{
    return checkAccountForSave(debitor, "contact", "debitorIdent", "Contacts_58");
}

void Contacts_Debitor::didChangeProperty(const String& key, OVObject& debitor)
{
    // Setting a solvency record withdraws the permission to pay by invoice, which then has to be
    // given anew. Clearing the record changes nothing.
    if (key.isEqualToString(&*"solvencyRecord"_s) && contactsValueIsSet(debitor.valueForKey(key).get()))
        debitor.takeValueForKey(nullptr, *"invoicePaymentAllowed"_s);
}

Ref<OVObject> Contacts_Creditor::currentCreditorWithEditingContext(OVEditingContext& context)
{
    auto user = context.currentUserName();
    if (!user)
        return nullptr;
    auto found = fetchedAccounts(context, "Contacts_Creditor",
        OVKeyValueQualifier::qualifierWithKey(*"user.username"_s, Selector("isEqualTo:"), user, false));
    // Unlike diverserDebitorWithEditingContext, this accepts several matches and takes the last.
    return Ref<OVObject>(as<OVObject>(found->lastObject()));
}

Ref<Object> Contacts_Creditor::name(OVObject& creditor) { return creditor.valueForKeyPath(*"company.name"_s); }

Ref<Object> Contacts_Creditor::namePreferringShort(OVObject& creditor) { return nameWithShortName(creditor, "company"); }

Ref<Array> Contacts_Creditor::saveObjectRules() { return Array::array(); }

std::shared_ptr<Exception> Contacts_Creditor::validateForSave(OVObject& creditor)
{
    // Here the required number is "company.creditorIdent"; for a debitor it is
    // "contact.debitorIdent".
    return checkAccountForSave(creditor, "company", "creditorIdent", "Contacts_57");
}
