#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class Object;

// The client of the blob (file) service. The access levels that the rights of the editing
// contexts ask for are computed in memory from an object's privilege rows, without the service;
// the service's operations are those of SRBlobServiceClient (Entavo/ChangePropagation).
class SRBlobManager {
public:

    // The highest "accesslevel" of the rows under "objectPrivileges" ("filePrivileges") whose
    // "user" is the user, or which name one of the user's groups ("txgroupId") and no user
    // ("userId"); -1 when no row matches. A level of 0 or more grants reading, more than 0
    // updating, more than 1 deleting.
    static int accesslevelForObject(Object& object, Object* user);
    static int accesslevelForFile(Object& file, Object* user);
    // As above over "folderPrivileges", where every row of one of the user's groups counts.
    static int accesslevelForFileFolder(Object& folder, Object* user);

    // The group rows of the user: "txgroup" of each of its "backTo_TXGroup_users_txgroup_users".
    static Ref<Array> groupsOfUser(Object* user);

protected:
    SRBlobManager() = default;
};
