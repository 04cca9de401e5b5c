#pragma once

#include <string>
#include <vector>

class Array;
class OVEditingContext;
class OVObject;
class String;

// Whose mail settings a user may manage: his own, those of the employees who count him among
// their intimate employees, and, for a member of the group "MailAdmin", those of every employee
// listed. User names as the users keep them, sorted, each once (letter case ignored).
struct ContactsMailUsers {
    static constexpr const char* adminGroup = "MailAdmin";

    static std::vector<std::string> manageableUserNames(OVEditingContext& context, const Array& listedEmployees);
    // Whether the name is one of the names, letter case ignored.
    static bool contains(const std::vector<std::string>& names, const String& name);
    // The e-mail address of the (last) employee whose user has the name, letter case ignored;
    // empty when there is none or it has none.
    static std::string emailOfUser(const Array& employees, const String& userName);
};
