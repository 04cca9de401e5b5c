// The companies' web pages (none fetches all companies): the list found by the beginning of a name,
// with Edit and New, and the page of one company with Save and Delete. The pages' classes
// (Contacts_CompaniesPage, Contacts_CompanyPage) handle the buttons.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

namespace {

constexpr const char* companiesPageBody = R"(name = Companies; title = Companies; size = "600,420";
    displayGroups = ({ identifier = 1; entityName = Contacts_Company; fetchOnLoad = 0; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Search:"; editable = 1; },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Search; type = 1; },
        { identifier = 4; kind = TableView; rect = "0,40,580,280"; allowsEmptySelection = 1;
            columns = ({ key = name; label = Name; width = 300; }, { key = location.city; label = City; width = 200; }); },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Edit; type = 1; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = New; type = 1; },
        { identifier = 7; kind = Box; boxType = 1; rect = "0,0,400,24"; elements = (2, 3); },
        { identifier = 8; kind = Box; boxType = 1; rect = "0,330,200,24"; elements = (5, 6); },
        { identifier = 9; kind = Box; boxType = 0; title = Companies; elements = (7, 4, 8); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = -2; target = 2; aspect = seekField; },
        { kind = Outlet; owner = -2; target = 1; aspect = companyDisplayGroup; },
        { kind = Action; owner = 3; target = -2; aspect = action; outlet = fetch; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = edit; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = new; }
    );
})";

constexpr const char* companyPageBody = R"(name = Company; title = Company; size = "420,160";
    displayGroups = ({ identifier = 1; entityName = Contacts_Company; fetchOnLoad = 0; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Name:"; editable = 1; },
        { identifier = 3; kind = Value; rect = "0,0,300,22"; label = "Short name:"; editable = 1; },
        { identifier = 4; kind = Button; rect = "0,0,90,24"; title = Save; type = 1; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Delete; type = 1; },
        { identifier = 6; kind = Box; boxType = 1; rect = "0,60,200,24"; elements = (4, 5); },
        { identifier = 7; kind = Box; boxType = 0; title = Company; elements = (2, 3, 6); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = shortName; },
        { kind = Outlet; owner = -2; target = 1; aspect = companyDisplayGroup; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = save; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = delete; }
    );
})";

} // namespace

void addCompanyPageRows(ContactsMetaRows& rows)
{
    rows.addPage("CompaniesPage", ContactsFormIdentifiers::companiesPage, companiesPageBody);
    rows.addPage("CompanyPage", ContactsFormIdentifiers::companyPage, companyPageBody);
    rows.addTranslation("CompaniesPage", "Companies", "Firmen");
    rows.addTranslation("CompanyPage", "Company", "Firma");
    rows.addTranslation("Short name:", "Short name:", "Kurzname:");
}
