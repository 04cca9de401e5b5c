/*
 * Derives a company's texts and contact lists from its stored values, sets the rules for changing
 * and saving it, and finds the business a form should start with. The company's methods keep no
 * state of their own and work on the object passed in; didChangeProperty discards the joined texts
 * when their sources change. The business is found either by following the current employee's
 * profit centre or by matching names against a setting, and both fallbacks share the same pattern
 * helpers.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"


DEFINE_CLASS(Contacts_Company, Contacts_Contact,
    c.derivedKey("documentName", &Contacts_Company::documentName);
    c.derivedKey("shortDescription", &Contacts_Company::shortDescription);
    c.derivedKey("pefcCertificationString", &Contacts_Company::pefcCertificationString);
    c.derivedKey("categoriesString", &Contacts_Company::categoriesString);
    c.derivedKey("productsString", &Contacts_Company::productsString);
    c.derivedKey("companyContacts", &Contacts_Company::companyContacts);
    c.derivedKey("surveyCompanyContact", &Contacts_Company::surveyCompanyContact);
    c.derivedKey("execNewsCompanyContact", &Contacts_Company::execNewsCompanyContact););
DEFINE_CLASS(Contacts_Business, Contacts_Company);

namespace {

// The pattern of a default's name ("Nord*"), nil when the setting is empty.
Ref<String> defaultNamePattern(const char* setting)
{
    // A setting "Nord" gives the pattern "Nord*". An empty setting must give nil, since the bare
    // "*" would match every name.
    Ref<String> name = as<String>(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(setting)));
    return name && name->length() > 0 ? String::format("%@*", name.get()) : nullptr;
}

Ref<String> defaultBusinessPattern() { return defaultNamePattern("Default_Business"); }

Object* lastNamedLike(const Array& objects, const String& pattern)
{
    // Walks to the end without stopping, so the last match wins. Objects without a name are passed
    // over, and nil means no match.
    Object* last = nullptr;
    for (const auto& element : objects.elements()) {
        auto name = element->valueForKey(*"name"_s);
        if (name && isLikeString(*name, const_cast<String*>(&pattern)))
            last = element.get();
    }
    return last;
}

Ref<Object> lastCompanyContactMarked(OVObject& company, const String& mark)
{
    // Looks at all relations of the company, ended ones too, unlike companyContacts. The last one
    // marked wins; nil when none is.
    Ref<Object> last;
    auto companyContacts = contactsArrayForKey(company, "company_contacts");
    for (const auto& element : companyContacts->elements())
        if (contactsValueIsSet(element->valueForKey(mark).get()))
            last = element;
    return last;
}

} // namespace

Ref<Object> Contacts_Company::documentName(OVObject& company)
{
    auto name = company.valueForKey(*"name"_s);
    auto* text = as<String>(name.get());
    if (!text)
        return nullptr;
    Ref<Number> suppress = as<Number>(company.valueForKey(*"suppressNameReversal"_s));
    // Looks for a comma followed by a blank. In "Miller, Anna" it is found at 6 and ends at 8, so
    // the text from 8, "Anna", is put before the text up to 6, "Miller". "Miller,Anna" stays as it
    // is.
    Range comma = text->rangeOfString(*", "_s);
    if ((suppress && suppress->intValue() != 0) || !comma.found())
        return name;
    return String::format("%@ %@", text->substringFromIndex(comma.end()).get(), text->substringToIndex(comma.location).get());
}

Ref<Object> Contacts_Company::shortDescription(OVObject& company)
{
    return String::format("%@ %@", company.valueForKey(*"name"_s).get(), company.valueForKeyPath(*"location.city"_s).get());
}

Ref<Object> Contacts_Company::pefcCertificationString(OVObject& company)
{
    Ref<Number> state = as<Number>(company.valueForKey(*"pefcCertification"_s));
    static const char* const texts[] = {"Nicht PEFC zertifiziert", "Teilweise PEFC zertifiziert", "Komplett PEFC zertifiziert"};
    // A missing state counts as 0 and reads as not certified. The range check keeps other numbers,
    // such as 3 or -1, from indexing past the texts; they give nil.
    int value = state ? state->intValue() : 0;
    return value >= 0 && value <= 2 ? String::withUTF8(texts[value]) : nullptr;
}

Ref<Object> Contacts_Company::categoriesString(OVObject& company) { return contactsNamesJoined(company, "companyCategories"); }

Ref<Object> Contacts_Company::productsString(OVObject& company) { return contactsNamesJoined(company, "companyProducts"); }

Ref<Object> Contacts_Company::companyContacts(OVObject& company)
{
    // Read once, so that all relations are measured against the same moment.
    auto now = ContactsClock::now();
    auto current = MutableArray::array();
    auto companyContacts = contactsArrayForKey(company, "company_contacts");
    for (const auto& element : companyContacts->elements()) {
        Ref<Date> to = as<Date>(element->valueForKey(*"to"_s));
        // A relation that ends exactly now no longer counts; the end must be later. A value that
        // is not a date is treated as no end.
        if (!to || to->compare(*now) == ComparisonResult::Descending)
            current->addObject(element.get());
    }
    return current;
}

Ref<Object> Contacts_Company::surveyCompanyContact(OVObject& company) { return lastCompanyContactMarked(company, *"survey"_s); }

Ref<Object> Contacts_Company::execNewsCompanyContact(OVObject& company) { return lastCompanyContactMarked(company, *"execNews"_s); }

void Contacts_Company::didChangeProperty(const String& key, OVObject& company)
{
    // The joined texts are derived from these relations, so they are discarded here and built anew
    // from the current names when next asked for.
    if (key.isEqualToString(&*"companyCategories"_s))
        company.invalidateDerivedPropertyNamed(*"categoriesString"_s);
    else if (key.isEqualToString(&*"companyProducts"_s))
        company.invalidateDerivedPropertyNamed(*"productsString"_s);
    else if (key.isEqualToString(&*"backTo_Company_agencies"_s) && contactsValueIsSet(company.valueForKey(key).get()))
        company.takeRole(*"Agency"_s);
    // Called for every key, also those handled above, so that the follow-ups common to all
    // contacts still take place.
    Contacts_Contact::didChangeProperty(key, company);
}

Ref<Array> Contacts_Company::changePropertyRules()
{
    // Built once and shared by all companies, so the rules must not depend on a particular
    // company.
    static const Ref<Array> rules = [] {
        auto alwaysChangeable = Array::withObjects({"responsibleemployeeId"_s, "responsibleEmployee"_s, "dispoRemark"_s,
            "openingHoursRemark"_s, "fscCWCertIdent"_s});
        // This list replaces that of Contacts_Contact and does not extend it, so the lock on
        // qualified contacts has to be named here again. Without it a qualified company would lose
        // that lock.
        return Array::withObjects({OVChangePropertyRule::ruleWithPropertyNames(alwaysChangeable.get(), nullptr, nullptr, true),
            qualifiedContactLock()});
    }();
    return rules;
}

Ref<Array> Contacts_Company::saveObjectRules()
{
    static const Ref<Array> rules = Array::withObjects({OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({"name"_s}).get(), nullptr, false)});
    return rules;
}

Ref<OVObject> Contacts_Business::defaultBusinessWithEditingContext(OVEditingContext& context)
{
    auto pattern = defaultBusinessPattern();
    // Without the setting nothing is fetched at all.
    if (!pattern)
        return nullptr;
    auto like = OVKeyValueQualifier::qualifierWithKey(*"name"_s, Selector("isLike:"), pattern);
    auto businesses = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Business"_s, like, nullptr));
    // The last of the fetched businesses is taken when several names fit.
    return businesses && businesses->count() > 0 ? Ref<OVObject>(as<OVObject>(businesses->lastObject())) : nullptr;
}

Ref<OVObject> Contacts_Business::forceDefaultBusinessOnDisplayGroup(OVDisplayGroup& businesses)
{
    // Fetches before the setting is looked at, so the group is filled even when no default
    // business is named. Without a match the selection is left as the fetch made it.
    businesses.fetch();
    auto pattern = defaultBusinessPattern();
    Object* chosen = pattern ? lastNamedLike(businesses.displayedObjects(), *pattern) : nullptr;
    if (chosen)
        businesses.selectObject(chosen);
    return Ref<OVObject>(as<OVObject>(chosen));
}

void Contacts_Business::forceBusinessOnDisplayGroup(OVDisplayGroup& businesses, OVDisplayGroup& profitCenters, bool selectOnly)
{
    OVEditingContext* context = businesses.dataSource()->editingContext();
    // Follows the chain from user to employee, profit centre and business. One missing link leaves
    // business nil, and the settings decide instead.
    auto employee = context ? currentEmployeeWithEditingContext(*context) : nullptr;
    Ref<OVObject> profitCenter = employee ? as<OVObject>(employee->valueForKey(*"backTo_ProfitCenter_employees"_s)) : nullptr;
    Ref<OVObject> business = profitCenter ? as<OVObject>(profitCenter->valueForKey(*"backTo_Business_profitCenters"_s)) : nullptr;
    // A business can only have been reached through a profit centre, so profitCenter needs no
    // check of its own in this branch.
    if (business) {
        // The qualifier has to be in place before the fetch that it narrows.
        businesses.dataSource()->setAuxiliaryQualifier(qualifierForObject(*business->entity(), business.get()).get());
        businesses.fetch();
        // With selectOnly the qualifier is cleared, so that the fetch is not narrowed to the
        // employee's centre, which is then merely selected. Otherwise only that centre is fetched.
        profitCenters.dataSource()->setAuxiliaryQualifier(selectOnly ? nullptr : qualifierForObject(*profitCenter->entity(), profitCenter.get()).get());
        profitCenters.fetch();
        if (selectOnly)
            profitCenters.selectObject(profitCenter.get());
        return;
    }
    // Only the businesses are fetched here. The profit centres are searched among those displayed
    // once the business has been selected, so the order of the two steps matters.
    businesses.fetch();
    if (auto pattern = defaultBusinessPattern())
        if (Object* chosen = lastNamedLike(businesses.displayedObjects(), *pattern))
            businesses.selectObject(chosen);
    if (auto pattern = defaultNamePattern("Default_ProfitCenter"))
        if (Object* chosen = lastNamedLike(profitCenters.displayedObjects(), *pattern))
            profitCenters.selectObject(chosen);
}

Ref<OVObject> Contacts_Business::currentEmployeeWithEditingContext(OVEditingContext& context)
{
    return Contacts_Employee::currentEmployeeWithEditingContext(context);
}
