// The file depot's web page: the categories and a search text above the files found, the selected
// file downloaded, and a file of the visitor's uploaded. A row of either table is selected by the
// choice in front of it (draggingEnabled). The page's class (Contacts_FileDepotPage) handles the
// three buttons. The parts stand in one column (a column box: the titled box, which makes the
// page's form, would lay them out by their centres, side by side).

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

constexpr const char* fileDepotPageBody = R"(name = FileDepot; title = "File Depot"; size = "640,520";
    displayGroups = ({ identifier = 1; entityName = Contacts_FileCategory; fetchOnLoad = 1; autoSelect = 0; sortKeys = ({ key = denotation; ascending = 1; }); },
                     { identifier = 2; entityName = Contacts_File; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,300,110"; allowsEmptySelection = 1; draggingEnabled = 1;
            columns = ({ key = denotation; label = Category; width = 280; }); },
        { identifier = 4; kind = Value; rect = "0,0,300,22"; label = "Search:"; editable = 1; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Search; type = 1; },
        { identifier = 6; kind = TableView; rect = "0,150,620,220"; allowsEmptySelection = 1; draggingEnabled = 1;
            columns = ({ key = filename; label = File; width = 300; }, { key = category.denotation; label = Category; width = 160; },
            { key = dateOfExpiry; label = Expires; width = 140; }); },
        { identifier = 7; kind = Button; rect = "0,380,110,24"; title = Download; type = 1; },
        { identifier = 8; kind = Value; rect = "0,0,300,22"; label = "File:"; editable = 1; upload = 1; },
        { identifier = 9; kind = Button; rect = "0,0,110,24"; title = Upload; type = 1; },
        { identifier = 10; kind = Box; boxType = 1; rect = "0,120,400,24"; elements = (4, 5); },
        { identifier = 11; kind = Box; boxType = 1; rect = "0,410,420,24"; elements = (8, 9); },
        { identifier = 12; kind = Box; boxType = 2; rect = "0,0,620,434"; elements = (3, 10, 6, 7, 11); },
        { identifier = 13; kind = Box; boxType = 0; title = "File Depot"; elements = (12); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 2; aspect = displayGroup; },
        { kind = Outlet; owner = -2; target = 4; aspect = seekField; },
        { kind = Outlet; owner = -2; target = 1; aspect = categoryDisplayGroup; },
        { kind = Outlet; owner = -2; target = 2; aspect = fileDisplayGroup; },
        { kind = Outlet; owner = -2; target = 8; aspect = uploadFileField; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = fetch; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = download; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = upload; }
    );
})";

} // namespace

void addFileDepotPageRows(ContactsMetaRows& rows)
{
    rows.addPage("FileDepot", ContactsFormIdentifiers::fileDepotPage, fileDepotPageBody);
    for (auto [key, english, german] : {std::tuple {"FileDepot", "File Depot", "Dateiablage"}, {"Download", "Download", "Herunterladen"}, {"Upload", "Upload", "Hochladen"}, {"File:", "File:", "Datei:"}})
        rows.addTranslation(key, english, german);
}
