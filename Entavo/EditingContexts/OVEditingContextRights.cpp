// The rights of users on objects and the user kinds of the editing context.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Blobs/SRBlobManager.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>

namespace {

// Privilege bits: a check of a kind accepts any bit of that kind or a stronger one.
constexpr int32_t OthersRead = 7, OthersUpdate = 6, OthersDelete = 4;
constexpr int32_t GroupRead = 56, GroupUpdate = 48, GroupDelete = 32;

// "ROOT" and the names of the setting, else of its default; a setting that is no list of texts
// is logged and the default applies.
bool isUserOfKind(const String& userName, const String& settingKey, std::initializer_list<const char*> defaultNames)
{
    if (userName.isEqualToString("ROOT"_s.get()))
        return true;
    auto setting = UserDefaults::standardUserDefaults().objectForKey(settingKey);
    if (auto* names = as<Array>(setting.get())) {
        for (const auto& name : *names)
            if (auto* text = as<String>(name.get()); text && text->isEqualToString(&userName))
                return true;
        return false;
    }
    if (setting)
        SRLog("The setting %@ is no list of user names: %@", &settingKey, setting.get());
    for (const char* name : defaultNames)
        if (userName.isEqualToString(String::withUTF8(name).get()))
            return true;
    return false;
}

// The privilege byte of a protected object of the common base entity; none when the object is
// not protected.
std::optional<int32_t> protectingPrivileges(OVObject& object)
{
    // The entity first: asking another entity's object for the key goes the whole way to a miss.
    if (!OVEditingContext::mayBeProtected(object))
        return std::nullopt;
    auto privileges = nilForNull(object.valueForKey("privileges"_key));
    if (!privileges)
        return std::nullopt;
    auto* number = as<Number>(privileges.get());
    auto* text = number ? nullptr : as<String>(privileges.get());
    return (number ? number->intValue() : text ? text->intValue() : 0) & 0xff;
}

bool isOwner(OVObject& object, OVObject* user)
{
    return user && nilForNull(object.valueForKey("owner"_key).get()) == user;
}

bool isSuperUserRow(const OVEditingContext& context, OVObject* user)
{
    auto name = user ? as<String>(user->valueForKey("username"_key)) : nullptr;
    return name && context.isSuperUser(*name->uppercaseString());
}

bool isMemberOfObjectGroup(OVObject& object, OVObject* user)
{
    auto group = nilForNull(object.valueForKey("group"_key));
    return group && SRBlobManager::groupsOfUser(user)->containsObject(group.get());
}

bool groupBitGrants(int32_t privileges, int32_t mask, OVObject& object, OVObject* user)
{
    return (privileges & mask) && isMemberOfObjectGroup(object, user);
}

// The level of the object's file or folder privilege rows, none for other entities.
std::optional<int> fileAccesslevel(OVObject& object, OVObject* user)
{
    if (object.isKindOfEntityNamed("Contacts_FileFolder"_key))
        return SRBlobManager::accesslevelForFileFolder(object, user);
    if (object.isKindOfEntityNamed("Contacts_File"_key))
        return SRBlobManager::accesslevelForFile(object, user);
    return std::nullopt;
}

// A privilege row belongs to the access information of its object: changing or removing it takes
// the right to change that object, or the row would let anyone give out rights to it. Nil for
// every other row and for a row not yet given to an object.
Ref<OVObject> objectOfPrivilegeRow(OVObject& row)
{
    if (!row.isKindOfEntityNamed("TXObjectPrivilege"_key))
        return nullptr;
    return as<OVObject>(nilForNull(row.valueForKey("backTo_TXObject_objectPrivileges"_key)));
}

// The last employee whose user has the user's name, in any letter case.
Ref<OVObject> employeeOfUser(OVEditingContext& context, OVObject& user)
{
    const auto entityName = "Contacts_Employee"_s;
    auto name = nilForNull(user.valueForKey("username"_key));
    if (!name || !context.entityNamed(*entityName, false))
        return nullptr;
    auto qualifier = OVKeyValueQualifier::qualifierWithKey(*"user.username"_s, qualifier_detail::isEqualToSelector(), name, false);
    auto employees = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(), qualifier, nullptr));
    return employees ? Ref<OVObject>(as<OVObject>(employees->lastObject())) : nullptr;
}

} // namespace

bool OVEditingContext::isSuperUser(const String& userName) const
{
    return isUserOfKind(userName, "OVSuperUserNames"_key, {"SYSADMIN"});
}

bool OVEditingContext::isPowerUser(const String& userName) const
{
    return isUserOfKind(userName, "OVPowerUserNames"_key, {"SYSADMIN", "ADMIN", "MANAGER"});
}

bool OVEditingContext::isAdvancedUser(const String& userName) const
{
    if (UserDefaults::standardUserDefaults().boolForKey("allActAsAdvancedUsers"_key))
        return true;
    return isUserOfKind(userName, "OVAdvancedUserNames"_key, {"ADMIN", "MANAGER", "SUPPORT"});
}

bool OVEditingContext::mayBeProtected(const OVObject& object) { return object.isKindOfEntityNamed("TXObject"_key); }

bool OVEditingContext::readAccessGranted(OVObject& object, OVObject* user)
{
    auto privileges = protectingPrivileges(object);
    if (!privileges || isOwner(object, user))
        return true;
    if ((*privileges & OthersRead) || isSuperUserRow(*this, user))
        return true;
    if (groupBitGrants(*privileges, GroupRead, object, user))
        return true;
    if (auto level = fileAccesslevel(object, user); level && *level >= 0)
        return true;
    return SRBlobManager::accesslevelForObject(object, user) >= 0;
}

bool OVEditingContext::updateAccessGranted(OVObject& object, OVObject* user, bool deep)
{
    if (auto protectedObject = objectOfPrivilegeRow(object))
        return updateAccessGranted(*protectedObject, user, deep);
    auto privileges = protectingPrivileges(object);
    if (!privileges || isOwner(object, user) || isSuperUserRow(*this, user) || (*privileges & OthersUpdate))
        return true;
    if (groupBitGrants(*privileges, GroupUpdate, object, user))
        return true;
    if (auto level = fileAccesslevel(object, user)) {
        if (*level > 0)
            return true;
    } else if (deep && user && object.isKindOfEntityNamed("Contacts_Event"_key)) {
        auto employee = employeeOfUser(*this, *user);
        auto colleagues = employee ? as<Array>(employee->valueForKey("backTo_Employee_intimateEmployees"_key)) : nullptr;
        for (const auto& colleague : colleagues ? colleagues->elements() : Array::Elements {}) {
            auto colleagueUser = as<OVObject>(nilForNull(colleague->valueForKey("user"_key)));
            if (updateAccessGranted(object, colleagueUser.get(), false))
                return true;
        }
    }
    return SRBlobManager::accesslevelForObject(object, user) > 0;
}

bool OVEditingContext::deleteAccessGranted(OVObject& object, OVObject* user)
{
    if (auto protectedObject = objectOfPrivilegeRow(object))
        return updateAccessGranted(*protectedObject, user);
    auto privileges = protectingPrivileges(object);
    if (!privileges || isOwner(object, user))
        return true;
    if (isSuperUserRow(*this, user)) {
        SRLog("Attention: Deletion of %@ granted due to super user privileges!", &object);
        return true;
    }
    if ((*privileges & OthersDelete) || groupBitGrants(*privileges, GroupDelete, object, user))
        return true;
    if (auto level = fileAccesslevel(object, user); level && *level > 1)
        return true;
    return SRBlobManager::accesslevelForObject(object, user) > 1;
}

bool OVEditingContext::shallRemoveReferencedObject(OVObject& referenced, OVObject& owner, const String& key)
{
    if (owner.isRelationshipFired(key))
        return true;
    auto relationship = owner.entity() ? owner.entity()->findRelationshipNamed(key) : nullptr;
    if (relationship && relationship->isFlattened())
        return false;
    return !(referenced.entity() && referenced.entity()->isRoleEntity());
}
