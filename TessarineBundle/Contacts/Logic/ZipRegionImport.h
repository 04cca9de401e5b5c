#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string_view>

class OVDisplayGroup;
class String;

// Zip codes assigned to regions from a tab-separated file: each line of exactly two fields (zip
// code, region name) puts the zip code's position into the named region, out of any former one;
// other lines, a header among them, and lines with an empty field are left out. A zip code or region is looked for among those
// this import made, then among those displayed, then among those stored, so that none is stored
// twice; one found nowhere is made and inserted into its display group. The file is outside input
// (ContactsImportFile). Nothing is saved.
struct ZipRegionImport {
    // The number of lines taken; refusal says why when the file was not read.
    long assigned = 0;
    Ref<String> refusal;

    static ZipRegionImport importFile(const String& path, OVDisplayGroup& regions, OVDisplayGroup& positions);
    static ZipRegionImport importText(std::string_view text, OVDisplayGroup& regions, OVDisplayGroup& positions);
};
