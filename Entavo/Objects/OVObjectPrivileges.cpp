// An object's privileges and the rules of the rights model that follow a change of them.

#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// The lowest nine bits set, 1 + 2 + 4 and so on up to 256.
constexpr int32_t allPrivileges = 511;

} // namespace

// An object without a value counts as having all privileges: granting 4 then stores 511, while
// with 3 held it stores 7.
void OVObject::grantPrivileges(int32_t mask)
{
    auto current = valueForKey("privileges"_key);
    setInteger((current ? intValueOf(current.get()) : allPrivileges) | mask, "privileges"_key);
}

// Starts from all privileges too when no value is set: withdrawing 4 stores 507, and 3 when 7 was
// held.
void OVObject::withDrawPrivileges(int32_t mask)
{
    auto current = valueForKey("privileges"_key);
    setInteger((current ? intValueOf(current.get()) : allPrivileges) & ~mask, "privileges"_key);
}

void OVObject::followRightsModelAfterChangeOf(const String& key)
{
    // Privileges without a group take the group of the owner. An owner without memberships gives
    // an empty list and so no group.
    if (key.isEqualToASCII("privileges") && valueForKey("privileges"_key) && !valueForKey("groupId"_key)) {
        auto groups = MutableArray::array();
        auto owner = as<OVObject>(valueForKey("owner"_key));
        auto memberships = owner ? as<Array>(owner->valueForKey("backTo_TXGroup_users_txgroup_users"_key)) : nullptr;
        if (!memberships)
            memberships = Array::array();
        for (const auto& membership : *memberships) {
            Ref<Object> group = membership->valueForKey("txgroup"_key);
            if (nilForNull(group.get()) && !groups->containsObject(group.get()))
                groups->addObject(group.get());
        }
        // Two memberships in the same group count as one; with several groups, or none, there is
        // no clear choice and the group stays unset.
        if (groups->count() == 1) {
            SRLog("Setting group %@", groups->firstObject());
            takeValueForKey(groups->firstObject(), &"group"_key);
        }
    }
    // As soon as the list has an entry, missing general privileges are filled in with all of them;
    // a value already set is kept.
    if (key.isEqualToASCII("objectPrivileges") && !valueForKey("privileges"_key)) {
        auto members = as<Array>(valueForKey("objectPrivileges"_key));
        if (members && members->count() > 0)
            takeValueForKey(Number::numberWithInt(allPrivileges).get(), &"privileges"_key);
    }
}
