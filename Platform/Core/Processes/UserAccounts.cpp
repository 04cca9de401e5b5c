/*
 * Looks up one entry of the user database, by name or by the process's real user id, and copies
 * two of its fields out.
 */
#include "Platform/Core/Processes/UserAccounts.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

bool lookUpUserAccount(const std::string& name, UserAccount& account)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    const int failure = name.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                     : getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // An unknown user is no error to these calls but leaves found null; account then stays
    // unchanged.
    if (failure != 0 || !found)
        return false;
    account.loginName = found->pw_name ? found->pw_name : "";
    account.homeFolder = found->pw_dir ? found->pw_dir : "";
    return true;
}
