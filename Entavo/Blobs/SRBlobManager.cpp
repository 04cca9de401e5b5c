/*
 * Computes a user's access level from privilege rows that hang on the object itself. The three
 * public queries differ in the key of the rows and in whether a group row that also names a user
 * counts; one helper does the matching and takes the maximum. Groups are reached from the user
 * through link rows and compared by id.
 */
#include "Entavo/Blobs/SRBlobManager.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

enum class GroupRows { WithoutUserOnly, All };

bool rowNamesUser(Object& row, Object* user)
{
    // Compares object identity, not equality: the row must refer to the very same user object. A
    // nil user matches no row here.
    return user && nilForNull(row.valueForKey("user"_key).get()) == user;
}

bool rowNamesOneOfGroups(Object& row, const Array& groupIds, GroupRows groupRows)
{
    // A row that names a user as well as a group is meant for that user alone, so in this mode
    // membership of the group is not enough.
    if (groupRows == GroupRows::WithoutUserOnly && nilForNull(row.valueForKey("userId"_key).get()))
        return false;
    auto groupId = row.valueForKey("txgroupId"_key);
    return nilForNull(groupId.get()) && groupIds.containsObject(groupId.get());
}

Ref<Array> groupIdsOfUser(Object* user)
{
    auto ids = MutableArray::array();
    const auto groups = SRBlobManager::groupsOfUser(user);
    for (const auto& group : *groups)
        if (auto id = group->valueForKey("txgroupId"_key); nilForNull(id.get()))
            ids->addObject(id.get());
    return ids;
}

// The maximum over the matching rows, so a "no access" row (below 0) never lifts the answer
// above what it says.
int highestAccesslevel(Object& object, const String& rowsKey, Object* user, GroupRows groupRows)
{
    auto rows = as<Array>(object.valueForKey(rowsKey));
    if (!rows)
        return -1;
    auto groupIds = groupIdsOfUser(user);
    int level = -1;
    bool matched = false;
    for (const auto& row : *rows) {
        if (!rowNamesUser(*row, user) && !rowNamesOneOfGroups(*row, *groupIds, groupRows))
            continue;
        auto rowLevel = as<Number>(row->valueForKey("accesslevel"_key));
        // A matching row without a numeric level counts as 0, which still grants reading.
        const int value = rowLevel ? rowLevel->intValue() : 0;
        // The first match replaces the starting -1 instead of competing with it: a single row of
        // -2 gives -2, while rows of -2 and 1 give 1.
        level = matched ? std::max(level, value) : value;
        matched = true;
    }
    return level;
}

} // namespace

int SRBlobManager::accesslevelForObject(Object& object, Object* user)
{
    return highestAccesslevel(object, "objectPrivileges"_key, user, GroupRows::WithoutUserOnly);
}

int SRBlobManager::accesslevelForFile(Object& file, Object* user)
{
    return highestAccesslevel(file, "filePrivileges"_key, user, GroupRows::WithoutUserOnly);
}

int SRBlobManager::accesslevelForFileFolder(Object& folder, Object* user)
{
    return highestAccesslevel(folder, "folderPrivileges"_key, user, GroupRows::All);
}

Ref<Array> SRBlobManager::groupsOfUser(Object* user)
{
    auto groups = MutableArray::array();
    auto links = user ? as<Array>(user->valueForKey("backTo_TXGroup_users_txgroup_users"_key)) : nullptr;
    if (!links)
        return groups;
    // Links whose group is missing or null are skipped, so callers get group objects only.
    for (const auto& link : *links)
        if (auto group = link->valueForKey("txgroup"_key); nilForNull(group.get()))
            groups->addObject(group.get());
    return groups;
}
