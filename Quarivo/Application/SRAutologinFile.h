#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <optional>
#include <string>

class String;

// The credentials of an autologin file's first line: "user, password[, database password]", or
// the same separated by "," alone. Fields are taken as they stand.
struct AutologinCredentials {
    Ref<String> userName;
    Ref<String> password;
    Ref<String> databasePassword;
};

AutologinCredentials autologinCredentialsFromText(const std::string& text);

// The credentials of the file at the path. The file holds a password, so it is read only when it
// is a regular file (not a link) owned by this user with no group or other permission bits;
// otherwise it is ignored (nothing answered): the reason is logged and the user told.
// A file that cannot be read counts as an empty one.
std::optional<AutologinCredentials> readAutologinFile(const String& path);
