/*
 * Works out whose mail settings the current user may manage, and finds an employee's address by
 * user name. Names are gathered in one vector: first the current employee's, then those reached
 * through its intimate-employee relation, then, for an administrator, those of the listed
 * employees. Each of these passes through addUserName, which refuses a name already held, and the
 * vector is sorted at the end.
 */
#include "TessarineBundle/Contacts/Logic/ContactsMailUsers.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <algorithm>

namespace {

Ref<String> userTextAt(OVObject& object, const char* keyPath)
{
    auto value = nilForNull(object.valueForKeyPath(*String::withUTF8(keyPath)));
    return Ref<String>(as<String>(value.get()));
}

// An employee without a user name, or with an empty one, adds nothing. With "Anna" held, "ANNA" is
// dropped, so the spelling met first is the one that stays.
void addUserName(std::vector<std::string>& names, OVObject* employee)
{
    auto name = employee ? userTextAt(*employee, "user.username") : nullptr;
    if (name && name->length() > 0 && !ContactsMailUsers::contains(names, *name))
        names.push_back(name->utf8());
}

// Membership is decided by comparing user names, letter case ignored. A missing group, an empty
// one or the lack of a current user all answer false.
bool isAdministrator(OVEditingContext& context)
{
    auto user = context.currentUserName();
    auto group = context.objectForEntityName(*"TXGroup"_s, *"name"_s, String::withUTF8(ContactsMailUsers::adminGroup).get());
    auto members = group ? as<Array>(nilForNull(group->valueForKeyPath(*"txgroup_users._user_.username"_s))) : nullptr;
    for (const auto& member : members ? members->elements() : Array::Elements {})
        if (auto* name = as<String>(member.get()); user && name && name->caseInsensitiveCompare(*user) == ComparisonResult::Same)
            return true;
    return false;
}

} // namespace

std::vector<std::string> ContactsMailUsers::manageableUserNames(OVEditingContext& context, const Array& listedEmployees)
{
    std::vector<std::string> names;
    Ref<OVObject> current = Contacts_Employee::currentEmployeeWithEditingContext(context);
    if (current) {
        addUserName(names, current.get());
        auto trusting = as<Array>(nilForNull(current->valueForKey(*"backTo_Employee_intimateEmployees"_s)));
        for (const auto& employee : trusting ? trusting->elements() : Array::Elements {})
            addUserName(names, as<OVObject>(employee.get()));
    } else if (auto user = context.currentUserName(); user && user->length() > 0) {
        // A user who is no employee still manages the settings under the bare login name. The
        // vector is empty at this point, so no check for duplicates is needed.
        names.push_back(user->utf8());
    }
    if (isAdministrator(context))
        for (const auto& employee : listedEmployees.elements())
            addUserName(names, as<OVObject>(employee.get()));
    // Strings are ordered by their bytes, so capitals come before small letters: "Zoe" stands
    // before "anna".
    std::sort(names.begin(), names.end());
    return names;
}

// A linear search, because addUserName calls it while the names are still unsorted, and because
// the final order heeds letter case while this match does not.
bool ContactsMailUsers::contains(const std::vector<std::string>& names, const String& name)
{
    return std::any_of(names.begin(), names.end(),
        [&](const std::string& held) { return String::withUTF8(held)->caseInsensitiveCompare(name) == ComparisonResult::Same; });
}

std::string ContactsMailUsers::emailOfUser(const Array& employees, const String& userName)
{
    std::string address;
    for (const auto& element : employees.elements()) {
        auto* employee = as<OVObject>(element.get());
        auto name = employee ? userTextAt(*employee, "user.username") : nullptr;
        if (name && name->caseInsensitiveCompare(userName) == ComparisonResult::Same) {
            auto email = userTextAt(*employee, "person.email");
            // The loop goes on after a match, so a later employee with the same user name replaces
            // the address, even with an empty one when that employee has no e-mail.
            address = email ? email->utf8() : std::string();
        }
    }
    return address;
}
