// Zip regions: named regions holding zip codes, searched by the beginning of a zip code and filled
// from tab-separated files.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The zip codes beginning with the text typed (Return searches) with their regions beside the
// regions; Import assigns zip codes to regions from a file.
constexpr const char* zipRegionsForm = R"({
    identifier = CONTACTS-ZIP-REGIONS; name = "Zip Regions"; title = "Zip Regions"; size = "600,460";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ZipRegionsZipsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_ZipRegion; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_ZipRegionPosition; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,160,22"; label = "ZIP:"; },
        { identifier = 4; kind = TableView; rect = "0,0,300,340"; allowsEmptySelection = 1;
            columns = ({ key = zip; label = ZIP; width = 90; }, { key = backTo_ZipRegion_positions.name; label = Region; width = 190; }); },
        { identifier = 5; kind = TableView; rect = "0,0,270,340"; allowsEmptySelection = 1;
            columns = ({ key = name; label = Regions; width = 250; editable = 1; }); },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Import; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 9; kind = Box; boxType = 1; elements = (6, 7); },
        { identifier = 10; kind = Box; boxType = 2; elements = (3, 8, 9); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 5; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "importCSV:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = regionDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = positionDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = zipField; }
    );
})";

} // namespace

void addZipRegionRows(ContactsMetaRows& rows)
{
    // A zip code lies in one region: the region owns its positions.
    auto region = rows.addClass("ZipRegion", nullptr, {{"name", "String"}});
    rows.addClass("ZipRegionPosition", nullptr, {{"zip", "String"}});
    rows.addRelationship(*region, "positions", TXCategory::AttributesWithBack, "Contacts_ZipRegionPosition");
    rows.showAs(rows.classNamed("ZipRegionPosition"), "zip");

    rows.addForm("Zip Regions", ContactsFormIdentifiers::zipRegions, zipRegionsForm);
    for (auto [key, english, german] :
        {std::tuple {"Zip Regions", "Zip Regions", "PLZ-Regionen"}, {"Region", "Region", "Region"}, {"Regions", "Regions", "Regionen"}})
        rows.addTranslation(key, english, german);
}
