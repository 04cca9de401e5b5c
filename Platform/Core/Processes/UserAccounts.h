#pragma once

#include <string>

// An entry of the system's user database. An empty name asks for the user running the process.
struct UserAccount {
    std::string loginName;
    std::string homeFolder;
};

// False when no such user is known.
bool lookUpUserAccount(const std::string& name, UserAccount& account);
