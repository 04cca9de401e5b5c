// The company search form (name, place, channels, telecommunications and classes) and the
// company exports form for the bookkeeping.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// Holds two form descriptions as text and hands them, with English and German labels, to the rows
// object the caller passes in. In each text the controllers, display groups and elements carry
// numbers, and the boxes and connections refer to them by number alone, so renumbering an element
// means changing each box and connection that names it. In the search form the Search button sends
// fetch: to controller 40, which reaches the fields, switches and both display groups through its
// outlets. Table 15 shows group 1 with the companies, table 12 group 2 with the classes. The
// numbers count within one form: 40 is another controller in the exports form.
constexpr const char* companySearchForm = R"({
    identifier = CONTACTS-COMPANY-SEARCH; name = "Company Search"; title = "Company Search"; size = "660,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = CompaniesFetchController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Company; },
                     { identifier = 2; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,300,22"; label = "Name:"; },
        { identifier = 4; kind = Switch; rect = "0,0,120,22"; items = (Extensive); editable = 1; },
        { identifier = 5; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 6; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 7; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 8; kind = Value; rect = "0,0,400,22"; label = "E-mail or phone:"; },
        { identifier = 9; kind = Switch; rect = "0,0,90,22"; items = (Phone); editable = 1; },
        { identifier = 10; kind = Switch; rect = "0,0,90,22"; items = (Letter); editable = 1; },
        { identifier = 11; kind = Switch; rect = "0,0,90,22"; items = ("E-mail"); editable = 1; },
        { identifier = 12; kind = TableView; rect = "0,0,300,70"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 280; }); },
        { identifier = 13; kind = Radio; rect = "0,0,160,44"; items = ("Any of them", "All of them"); editable = 1; },
        { identifier = 14; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 15; kind = TableView; rect = "0,0,640,220"; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Name; width = 280; }, { key = location.zip; label = ZIP; width = 80; },
                { key = location.city; label = City; width = 200; }); },
        { identifier = 20; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 21; kind = Box; boxType = 1; elements = (5, 6); },
        { identifier = 22; kind = Box; boxType = 1; elements = (9, 10, 11); },
        { identifier = 23; kind = Box; boxType = 1; elements = (12, 13, 14); },
        { identifier = 24; kind = Box; boxType = 2; elements = (20, 21, 7, 8, 22, 23, 15); }
    );
    connections = (
        { kind = TableView; owner = 12; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 15; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "extensiveSeekSwitchClicked:"; },
        { kind = Action; owner = 14; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = companyDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = contactClassDisplayGroup; },
        { kind = Outlet; owner = 40; target = 13; aspect = radioMatrix; },
        { kind = Outlet; owner = 40; target = 3; aspect = seekField; },
        { kind = Outlet; owner = 40; target = 5; aspect = zipField; },
        { kind = Outlet; owner = 40; target = 6; aspect = cityField; },
        { kind = Outlet; owner = 40; target = 7; aspect = streetField; },
        { kind = Outlet; owner = 40; target = 8; aspect = emailPhoneField; },
        { kind = Outlet; owner = 40; target = 4; aspect = extensiveSeekSwitch; },
        { kind = Outlet; owner = 40; target = 9; aspect = phoneSwitch; },
        { kind = Outlet; owner = 40; target = 10; aspect = letterSwitch; },
        { kind = Outlet; owner = 40; target = 11; aspect = emailSwitch; }
    );
})";

// Every contact with its accounts; the exports take the selected ones (the XML ones the first).
constexpr const char* companyExportsForm = R"({
    identifier = CONTACTS-COMPANY-EXPORTS; name = "Company Exports"; title = "Company Exports"; size = "660,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = CompanyQCController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Contact; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,640,300"; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Name; width = 260; }, { key = creditorIdent; label = Creditor; width = 100; },
                { key = debitorIdent; label = Debitor; width = 100; }, { key = location.city; label = City; width = 160; }); },
        { identifier = 3; kind = Button; rect = "0,0,100,24"; title = CSV; },
        { identifier = 4; kind = Button; rect = "0,0,100,24"; title = vCard; },
        { identifier = 5; kind = Button; rect = "0,0,100,24"; title = "Creditors CSV"; },
        { identifier = 6; kind = Button; rect = "0,0,100,24"; title = "Debitors CSV"; },
        { identifier = 7; kind = Button; rect = "0,0,100,24"; title = "Creditor XML"; },
        { identifier = 8; kind = Button; rect = "0,0,100,24"; title = "Debitor XML"; },
        { identifier = 10; kind = Box; boxType = 1; elements = (3, 4, 5, 6, 7, 8); },
        { identifier = 11; kind = Box; boxType = 2; elements = (2, 10); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 40; aspect = action; outlet = "exportCSV:"; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "exportVCF:"; },
        { kind = Action; owner = 5; target = 40; aspect = action; outlet = "exportKCSV:"; },
        { kind = Action; owner = 6; target = 40; aspect = action; outlet = "exportDCSV:"; },
        { kind = Action; owner = 7; target = 40; aspect = action; outlet = "exportKXML:"; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "exportDXML:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = contactDisplayGroup; }
    );
})";

} // namespace

// The two texts sit in the unnamed namespace, so this function is their way out of the file. It
// keeps nothing between calls and returns nothing; the result is what it adds to rows, first the
// forms and then the labels. A new form in this file needs its own addForm call here, and its new
// labels need entries in the loop.
void addCompanySearchRows(ContactsMetaRows& rows)
{
    // The text carries an identifier of its own, CONTACTS-COMPANY-SEARCH, beside the constant
    // passed here, so change the two together. The company group has no fetchOnLoad while the
    // class group has it, so the classes are there to choose from before the first search. The
    // Extensive switch has its own action, extensiveSeekSwitchClicked:, instead of the button's
    // fetch:. Boxes nest by number: 3 and 4 stand in box 20, which stands in the outermost box 24.
    rows.addForm("Company Search", ContactsFormIdentifiers::companySearch, companySearchForm);
    // Each of the six buttons has its own action on controller 40. The K in exportKCSV: and
    // exportKXML: goes with the Creditor buttons, the D in exportDCSV: and exportDXML: with the
    // Debitor ones, so take care not to cross them. The controller has a single outlet here,
    // contactDisplayGroup, the same group that table 2 shows; pointing the table to another group
    // would part what the user selects from what the controller is given.
    rows.addForm("Company Exports", ContactsFormIdentifiers::companyExports, companyExportsForm);
    // The first entry alone spells out std::tuple, and that fixes the element type as a tuple of
    // three const char pointers; the braced entries after it convert to that type. Without it the
    // loop would have no type to deduce, so keep it when sorting or removing entries. The order is
    // key, English, German: the first pass adds "Company Search" with "Firmensuche". In all
    // fourteen entries the key equals the English text.
    for (auto [key, english, german] : {std::tuple {"Company Search", "Company Search", "Firmensuche"},
             {"Company Exports", "Company Exports", "Firmenexporte"}, {"E-mail or phone", "E-mail or phone", "E-Mail oder Telefon"},
             {"Phone", "Phone", "Telefon"}, {"Letter", "Letter", "Brief"}, {"E-mail", "E-mail", "E-Mail"},
             {"Any of them", "Any of them", "Eines davon"}, {"All of them", "All of them", "Alle davon"},
             {"Creditor", "Creditor", "Kreditor"}, {"Debitor", "Debitor", "Debitor"},
             {"Creditors CSV", "Creditors CSV", "Kreditoren CSV"}, {"Debitors CSV", "Debitors CSV", "Debitoren CSV"},
             {"Creditor XML", "Creditor XML", "Kreditor XML"}, {"Debitor XML", "Debitor XML", "Debitor XML"}})
        rows.addTranslation(key, english, german);
}
