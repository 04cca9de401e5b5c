#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Qualifiers/OVComparisonMethods.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDatabaseKey.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <map>
#include <string>

DEFINE_CLASS(Contacts_Employee, OVCustomClassProtocol,
    c.derivedKey("name", &Contacts_Employee::name););

namespace {

// The current employees found, by database and user name.
std::map<std::string, Ref<OVObjectID>>& currentEmployeeIDs()
{
    static std::map<std::string, Ref<OVObjectID>> ids;
    return ids;
}

} // namespace

Ref<OVObject> Contacts_Employee::currentEmployeeWithEditingContext(OVEditingContext& context)
{
    auto userName = context.currentUserName();
    if (!userName)
        return nullptr;
    auto& remembered = currentEmployeeIDs()[contactsDatabaseKey(context) + userName->uppercaseString()->utf8()];
    if (remembered)
        if (auto known = context.objectForObjectIDFetch(*remembered, true))
            return known;
    auto employee = employeeWithEditingContext(context, *userName);
    remembered = employee ? Ref<OVObjectID>(employee->objectID()) : nullptr;
    return employee;
}

Ref<OVObject> Contacts_Employee::employeeWithEditingContext(OVEditingContext& context, const String& userName)
{
    auto ofUser = OVKeyValueQualifier::qualifierWithKey(*"user.username"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&userName)), false);
    Ref<Array> employees = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Employee"_s, ofUser, nullptr));
    Ref<String> business = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"Default_Business"_s));
    if (employees->count() > 1 && business && business->length() > 0) {
        auto pattern = String::format("%@*", business.get());
        auto ofBusiness = MutableArray::array();
        for (const auto& employee : employees->elements()) {
            auto name = employee->valueForKeyPath(*"business.name"_s);
            if (name && isLikeString(*name, pattern.get()))
                ofBusiness->addObject(employee.get());
        }
        if (ofBusiness->count() > 0)
            employees = ofBusiness;
    }
    return Ref<OVObject>(as<OVObject>(employees->lastObject()));
}

Ref<OVObject> Contacts_Employee::employeeForUser(OVObject& user)
{
    OVEditingContext* context = user.editingContext();
    auto key = user.primaryKey();
    return context && key ? context->objectForEntityName(*"Contacts_Employee"_s, *"userId"_s, key.get()) : nullptr;
}

Ref<Object> Contacts_Employee::name(OVObject& employee) { return employee.valueForKeyPath(*"person.name"_s); }

void Contacts_Employee::awakeFromInsertionInEditingContext(OVEditingContext&, OVObject& employee)
{
    employee.takeValueForKey(Number::numberWithInt(ContactsClock::now()->dateWithTimeZone(nullptr)->yearOfCommonEra()).get(),
        *"remainingVacationEntitlementCurrentYear"_s);
}
