#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class OVDisplayGroup;
class String;

// Localities read from a tab-separated file: a line of at least three fields gives the name, the
// longitude and the latitude (a decimal comma is taken as a point). A line with fewer fields, or
// whose coordinates are no finite numbers forming a valid map position, is left out. The file is
// outside input (ContactsImportFile). Each locality is inserted into the display group with its
// location at that place; nothing is saved.
struct LocalityImport {
    // The number of localities made; refusal says why when the file was not read.
    long imported = 0;
    Ref<String> refusal;

    static LocalityImport importFile(const String& path, OVDisplayGroup& localities);
    static LocalityImport importText(std::string_view text, OVDisplayGroup& localities);
};
