#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class Array;
class OVEditingContext;
class OVObject;
class String;

// Persons read from a tab-separated file of another program. A line of 3 fields (last name, first
// name, e-mail) sets the e-mail of the person of exactly these names, or makes a new person with
// the class given; a line of 57 fields or more whose first field is a positive number takes the
// names from fields 49 and 50 and the address, phone, fax, e-mail and web address from fields
// 38 to 44, and the remark (field 3) where the person has none. Other lines are left out.
// The file is outside input: above 16 MiB or not UTF-8 (a byte-order mark is allowed) it imports
// nothing; CR LF ends a line as LF does. Nothing is saved.
struct PersonCSVImport {
    // The persons of the long lines, in their order, then the new persons of the short ones; nil
    // when nothing was imported, with the message saying why in refusal.
    Ref<Array> persons;
    Ref<String> refusal;

    static PersonCSVImport importFile(const String& path, OVEditingContext& context, OVObject* contactClass);
    static PersonCSVImport importText(std::string_view bytes, OVEditingContext& context, OVObject* contactClass);
};
