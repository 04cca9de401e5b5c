// Fuzz target of the zip regions' tab-separated import, run against the contacts module on an
// SQLite file that stores the regions "Bonn" (zip code 53111) and "Rheinland" (50667), into display
// groups of regions and zip positions as the zip regions' form has. Besides never crashing: a
// refused text changes nothing; every line of two fields that are not empty is counted, and its zip
// code ends in the region its last line names; every region and zip position made is named by such
// a line, and none is there twice, stored or made; nothing reaches the file.

#include "ContactsImportFuzzSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "TessarineBundle/Contacts/Logic/ZipRegionImport.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::map<std::string, std::string> storedRegionOfZip {{"53111", "Bonn"}, {"50667", "Rheinland"}};

// The lines the import takes: how many, and the region each zip code's last line names.
struct ZipLines {
    long count = 0;
    std::map<std::string, std::string> regionOfZip;
    std::set<std::string> regions;
};

ZipLines zipLines(std::string_view text)
{
    ZipLines taken;
    for (const auto& fields : tabSeparatedLines(text)) {
        if (fields.size() != 2 || fields[0].empty() || fields[1].empty())
            continue;
        ++taken.count;
        taken.regionOfZip[std::string(fields[0])] = std::string(fields[1]);
        taken.regions.insert(std::string(fields[1]));
    }
    return taken;
}

std::string shown(const std::string& text) { return "\"" + printableBytes(text) + "\""; }

struct ZipRegionWorld {
    ZipRegionWorld() : database(ContactsFuzzDatabase::shared())
    {
        std::map<std::string, Ref<OVObject>> regions;
        for (const auto& [zip, name] : storedRegionOfZip) {
            auto& region = regions[name];
            if (!region)
                region = database.insert("Contacts_ZipRegion", {{"name", fuzzText(name.c_str())}});
            database.insert("Contacts_ZipRegionPosition", {{"zip", fuzzText(zip.c_str())}, {"backTo_ZipRegion_positions", region}});
        }
        database.saveFixtures();
    }

    ContactsFuzzDatabase& database;
};

// The objects of the entity, stored and in the context, by the text at the key; a text held twice
// stops the run.
std::map<std::string, Ref<OVObject>> objectsByText(ContactsFuzzDatabase& database, const char* entityName, const char* key)
{
    std::map<std::string, Ref<OVObject>> objects;
    // The stored ones read into the context too, so that one made again is seen.
    database.storedCount(entityName);
    const Ref<Array> inContext = database.objectsInContext(entityName);
    for (const auto& element : inContext->elements()) {
        Ref<OVObject> object(static_cast<OVObject*>(element.get()));
        if (!objects.emplace(textAt(*object, key), object).second)
            fuzzFault(std::string("two of ") + entityName + " with the " + key + " " + shown(textAt(*object, key)));
    }
    return objects;
}

void checkImport(ContactsFuzzDatabase& database, std::string_view text, const ZipRegionImport& imported)
{
    OVEditingContext& context = database.context();
    if (imported.refusal) {
        if (imported.assigned != 0 || context.hasChanges())
            fuzzFault("a refused text assigned zip codes: " + imported.refusal->utf8());
        return;
    }
    const ZipLines taken = zipLines(text);
    if (imported.assigned != taken.count)
        fuzzFault(std::to_string(imported.assigned) + " lines counted of " + std::to_string(taken.count));
    const auto positions = objectsByText(database, "Contacts_ZipRegionPosition", "zip");
    const auto regions = objectsByText(database, "Contacts_ZipRegion", "name");
    for (const auto& [zip, position] : positions)
        if (context.isInsertedObject(*position) && !taken.regionOfZip.contains(zip))
            fuzzFault("a zip position made that no line names: " + shown(zip));
    for (const auto& [name, region] : regions)
        if (context.isInsertedObject(*region) && !taken.regions.contains(name))
            fuzzFault("a region made that no line names: " + shown(name));
    for (const auto& [zip, name] : taken.regionOfZip) {
        auto position = positions.find(zip);
        if (position == positions.end())
            fuzzFault("no zip position of " + shown(zip));
        auto* region = as<OVObject>(position->second->valueForKey(*fuzzText("backTo_ZipRegion_positions")).get());
        if (!region || textAt(*region, "name") != name)
            fuzzFault("the zip code " + shown(zip) + " not in the region " + shown(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static ZipRegionWorld world;
    ContactsFuzzDatabase& database = world.database;
    const std::string_view text = fuzzInputText(data, size);
    {
        auto regions = OVDisplayGroup::createDisplayGroupForEntityNamed(*fuzzText("Contacts_ZipRegion"), &database.context());
        auto positions = OVDisplayGroup::createDisplayGroupForEntityNamed(*fuzzText("Contacts_ZipRegionPosition"), &database.context());
        if (!regions || !positions)
            fuzzFault("no display groups of zip regions");
        readRefusingQuietly([&] { checkImport(database, text, ZipRegionImport::importText(text, *regions, *positions)); });
    }
    database.discardUnsavedWork();
    if (database.storedCount("Contacts_ZipRegion") != 2 || database.storedCount("Contacts_ZipRegionPosition") != 2)
        fuzzFault("the import saved zip regions");
    return 0;
}
