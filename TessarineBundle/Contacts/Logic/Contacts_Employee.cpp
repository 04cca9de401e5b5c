/*
 * Finds the employee behind a log-on, a user record or a web session, and works out absences,
 * remaining vacation and illness days. The lookup for the current employee asks the web session
 * first and otherwise goes by user name, remembering the result in the application context. The
 * vacation figures are computed from the dated entitlement, the carry-over and the year's
 * vacations. The result for the employee's current year is also stored on the record, and is
 * rewritten when one of the properties it depends on changes.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"
#include "Webbara/Sessions/SRWebSession.h"
#include "Webbara/Sessions/SRWebSessionManager.h"

DEFINE_CLASS(Contacts_Employee, OVCustomClassProtocol,
    c.derivedKey("name", &Contacts_Employee::name););

namespace {

// The current employee is remembered among the lookups of the log-on's application context (the
// form contexts' too): a log-on as another user, to another database or a new log-on finds its own,
// and a log-off forgets it with the context.
OVEditingContext& rememberingContext(OVEditingContext& context)
{
    // A form context without an application context, like a context of another type, remembers the
    // employee itself.
    auto* form = dynamic_cast<OVFormContext*>(&context);
    if (form && form->applicationContext())
        return *form->applicationContext();
    return context;
}

} // namespace

Ref<OVObject> Contacts_Employee::currentEmployeeWithEditingContext(OVEditingContext& context)
{
    if (SRWebSession* session = SRWebSessionManager::sharedManager().sessionOfFormContext(context))
        return employeeForWebSession(*session);
    auto userName = context.currentUserName();
    if (!userName)
        return nullptr;
    // The upper-case name is the key for both reading and remembering, so "anna" and "Anna" share
    // one entry.
    auto key = userName->uppercaseString();
    OVEditingContext& remembering = rememberingContext(context);
    auto employee = remembering.objectForEntityName(*"Contacts_Employee"_s, *"user.username"_s, key.get(), false);
    if (!employee) {
        employee = employeeWithEditingContext(remembering, *userName);
        // A miss is not remembered, so an employee added later for this user is found by the next
        // call.
        if (!employee)
            return nullptr;
        remembering.setObject(employee.get(), *"Contacts_Employee"_s, &*"user.username"_s, key.get());
    }
    // The remembered object belongs to the remembering context. A caller with another context gets
    // its own object by ID, since objects of two contexts must not be mixed.
    return &remembering == &context ? employee : context.objectForObjectIDFetch(*employee->objectID(), true);
}

Ref<OVObject> Contacts_Employee::employeeWithEditingContext(OVEditingContext& context, const String& userName)
{
    auto ofUser = OVKeyValueQualifier::qualifierWithKey(*"user.username"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&userName)), false);
    Ref<Array> employees = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Employee"_s, ofUser, nullptr));
    Ref<String> business = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"Default_Business"_s));
    // The default business matters only when several employees share the user name. It matches as
    // a beginning: "Nord" becomes "Nord*" and finds "Nord Trade".
    if (employees->count() > 1 && business && business->length() > 0) {
        auto pattern = String::format("%@*", business.get());
        auto ofBusiness = MutableArray::array();
        for (const auto& employee : employees->elements()) {
            auto name = employee->valueForKeyPath(*"business.name"_s);
            if (name && isLikeString(*name, pattern.get()))
                ofBusiness->addObject(employee.get());
        }
        // When no employee is of the default business, the full list stays, so the setting narrows
        // the choice but never leaves it empty.
        if (ofBusiness->count() > 0)
            employees = ofBusiness;
    }
    return Ref<OVObject>(as<OVObject>(employees->lastObject()));
}

Ref<OVObject> Contacts_Employee::employeeForUser(OVObject& user)
{
    OVEditingContext* context = user.editingContext();
    // A user without a context or primary key gives nil, as there is nothing to search in or by.
    auto key = user.primaryKey();
    return context && key ? context->objectForEntityName(*"Contacts_Employee"_s, *"userId"_s, key.get()) : nullptr;
}

Ref<OVObject> Contacts_Employee::employeeForWebsiteUser(OVObject& websiteUser)
{
    OVEditingContext* context = websiteUser.editingContext();
    auto key = websiteUser.primaryKey();
    return context && key ? context->objectForEntityName(*"Contacts_Employee"_s, *"websiteuserId"_s, key.get()) : nullptr;
}

Ref<OVObject> Contacts_Employee::employeeForWebSession(SRWebSession& session)
{
    // The database user decides alone: if it has no employee the result is nil, and the website
    // user is not tried.
    if (OVObject* user = session.databaseUser())
        return employeeForUser(*user);
    if (OVObject* websiteUser = session.websiteUser())
        return employeeForWebsiteUser(*websiteUser);
    return nullptr;
}

Ref<Object> Contacts_Employee::name(OVObject& employee) { return employee.valueForKeyPath(*"person.name"_s); }

void Contacts_Employee::awakeFromInsertionInEditingContext(OVEditingContext&, OVObject& employee)
{
    employee.takeValueForKey(Number::numberWithInt(ContactsClock::now()->dateWithTimeZone(nullptr)->yearOfCommonEra()).get(),
        *"remainingVacationEntitlementCurrentYear"_s);
}

bool Contacts_Employee::employeeAvailableAtDate(OVObject& employee, const Date& date)
{
    const int year = date.dateWithTimeZone(nullptr)->yearOfCommonEra();
    // The vacations are copied into a new array, so adding the illnesses leaves the list they came
    // from unchanged.
    auto absences = MutableArray::withArray(*Contacts_Holiday::holidayEventsForEmployee(employee, year));
    absences->addObjectsFromArray(*Contacts_Illness::illnessEventsForEmployee(employee, year));
    for (const auto& absence : absences->elements()) {
        Ref<Date> first = as<Date>(absence->valueForKey(*"date"_s));
        Ref<Date> last = as<Date>(absence->valueForKey(*"toDate"_s));
        // Moments are compared, not calendar days, and both ends count as absent: an absence up to
        // 7 March 18:00 covers 18:00 but not 18:01. One lacking either end blocks nothing.
        if (first && last && date.timeIntervalSinceDate(*first) >= 0 && date.timeIntervalSinceDate(*last) <= 0)
            return false;
    }
    return true;
}

Ref<Number> Contacts_Employee::remainingVacationEntitlementForEmployee(OVObject& employee, int year)
{
    // The value at the end of the year counts for the whole year: raised from 28 to 30 days on 1
    // July, the entitlement is 30.
    Ref<Number> entitlement = as<Number>(valueForKeyAtTime(employee, *"vacationEntitlement"_s, Date::dateWithYear(year, 12, 31, 0, 0, 0, nullptr).get()));
    if (!entitlement)
        return Number::numberWithInt(0);
    float remaining = entitlement->floatValue();
    Ref<Number> currentYear = as<Number>(employee.valueForKey(*"remainingVacationEntitlementCurrentYear"_s));
    // The carry-over belongs to the one year stored on the employee; a calculation for any other
    // year leaves it out. With 30 days, 3.5 carried over and 12 taken, 21.5 remain.
    if (currentYear && currentYear->intValue() == year && contactsValueIsSet(employee.valueForKey(*"honorLastYearVacationEntitlement"_s).get()))
        if (auto carried = as<Number>(employee.valueForKey(*"remainingVacationEntitlementForLastYear"_s)))
            remaining += carried->floatValue();
    // Without a context the general holidays cannot be fetched, so the entitlement is returned
    // with no vacations deducted.
    OVEditingContext* context = employee.editingContext();
    if (!context)
        return Number::numberWithFloat(remaining);
    // The general holidays once for every vacation of the year.
    auto holidays = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_GeneralHoliday"_s, nullptr, nullptr));
    auto vacations = Contacts_Holiday::holidayEventsForEmployee(employee, year);
    // Nothing stops the result at zero: 30 days less 32 taken gives -2.
    for (const auto& vacation : vacations->elements())
        if (auto days = as<Number>(Contacts_Holiday::vacationDaysInYear(year, static_cast<OVObject&>(*vacation), *holidays)))
            remaining -= days->floatValue();
    return Number::numberWithFloat(remaining);
}

void Contacts_Employee::calculateRemainingVacationEntitlementForEmployee(OVObject& employee)
{
    // Two similar keys are in play: "remainingVacationEntitlementCurrentYear" holds the year,
    // "remainingVacationEntitlementForCurrentYear" the days left in it.
    Ref<Number> year = as<Number>(employee.valueForKey(*"remainingVacationEntitlementCurrentYear"_s));
    employee.takeValueForKey(remainingVacationEntitlementForEmployee(employee, year ? year->intValue() : 0).get(),
        *"remainingVacationEntitlementForCurrentYear"_s);
}

Ref<Number> Contacts_Employee::illnessDaysForEmployee(OVObject& employee, int year)
{
    if (year == 0)
        return nullptr;
    float days = 0;
    auto illnesses = Contacts_Illness::illnessEventsForEmployee(employee, year);
    for (const auto& illness : illnesses->elements())
        if (auto counted = as<Number>(illness->valueForKey(*"illnessDays"_s)))
            days += counted->floatValue();
    // The fraction is cut only after summing, so half days add up: 1.5 and 1.5 give 3, while 1.5
    // and 2 give 3 as well.
    return Number::numberWithInt(static_cast<int>(days));
}

void Contacts_Employee::didChangeProperty(const String& key, OVObject& employee)
{
    // The entitlement is kept by date, so its change is awaited under the history's key.
    for (const char* name : {"vacationEntitlementHistory", "honorLastYearVacationEntitlement", "remainingVacationEntitlementForLastYear", "workingSaturdays"})
        if (key.isEqualToString(String::withUTF8(name).get())) {
            // The key written by this call is not in the list above, so storing the result does
            // not start another calculation.
            calculateRemainingVacationEntitlementForEmployee(employee);
            return;
        }
}
