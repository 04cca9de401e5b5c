// Contacts and their kinds (person, company, business, branch office), their locations,
// telecommunications and classes, and the company forms.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"
#include "TessarineBundle/Contacts/Model/ContactsRemarksPage.h"

#include <tuple>

namespace {

// The quick search above the list with the classes it is confined to (any or all of them), the
// selected company's address and telecommunications below it, and the buttons; the form's
// controller runs the search, makes new companies, exports and imports them.
constexpr const char* companiesForm = R"({
    identifier = CONTACTS-COMPANIES; name = Companies; title = Companies; size = "660,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = CompaniesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Company; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_Telecommunication; observeObjects = 1; },
                     { identifier = 3; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 4; kind = Value; rect = "0,0,300,22"; label = "Search:"; },
        { identifier = 5; kind = Switch; rect = "0,0,120,22"; items = (Extensive); editable = 1; },
        { identifier = 6; kind = TableView; rect = "0,0,640,180"; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Name; width = 280; },
            { key = location.zip; label = ZIP; width = 80; }, { key = location.city; label = City; width = 200; }); },
        { identifier = 7; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 8; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 9; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 10; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 11; kind = TableView; rect = "0,0,640,90"; allowsEmptySelection = 1;
            columns = ({ key = address; label = Address; width = 300; editable = 1; }, { key = remark; label = Remark; width = 300; editable = 1; }); },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 15; kind = Button; rect = "0,0,80,24"; title = Map; },
        { identifier = 16; kind = TableView; rect = "0,0,300,70"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 280; }); },
        { identifier = 17; kind = Radio; rect = "0,0,160,44"; items = ("Any class", "All classes"); editable = 1; },
        { identifier = 18; kind = Button; rect = "0,0,80,24"; title = vCard; },
        { identifier = 19; kind = Button; rect = "0,0,80,24"; title = CSV; },
        { identifier = 24; kind = Button; rect = "0,0,80,24"; title = Import; },
        { identifier = 20; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 21; kind = Box; boxType = 1; elements = (9, 10); },
        { identifier = 22; kind = Box; boxType = 1; elements = (12, 13, 14, 15, 18, 19, 24); },
        { identifier = 25; kind = Box; boxType = 1; elements = (16, 17); },
        { identifier = 23; kind = Box; boxType = 2; elements = (20, 25, 6, 7, 8, 21, 11, 22); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = telecommunications; },
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 9; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 10; target = 1; aspect = value; outlet = location.city; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 16; target = 3; aspect = displayGroup; },
        { kind = Action; owner = 5; target = 30; aspect = action; outlet = "extensiveSeekSwitchClicked:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "add:"; },
        { kind = Action; owner = 13; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 14; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 15; target = 30; aspect = action; outlet = "showMap:"; },
        { kind = Action; owner = 18; target = 30; aspect = action; outlet = "exportVCF:"; },
        { kind = Action; owner = 19; target = 30; aspect = action; outlet = "exportCSV:"; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = "import:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = companyDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = contactClassDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = seekField; },
        { kind = Outlet; owner = 30; target = 5; aspect = extensiveSeekSwitch; },
        { kind = Outlet; owner = 30; target = 17; aspect = radioMatrix; }
    );
})";

// The designated viewer of a company: its main data; its pages list the objects and files linked
// to it beside the mails linked to it (dropped on them), its own places (contacts and localities
// dropped there become new ones at their address) with the map, and its position window where it
// is placed, and show its links as a container (objects dragged from other forms, files from the
// desktop, mails from a mail program become links there); the people working there, the roles of
// its debitor and creditor accounts, its remarks, its subsidiaries (branch offices), its
// telecommunications, its Info page (map, NAK Member), for a business its employees, and its
// contact classes (new ones made in the list, chosen ones taken away from the company).
constexpr const char* companyViewer = R"({
    identifier = companyViewer; name = CompanyViewer; title = Company; size = "890,420"; formPrefix = company;
    controllers = ({ identifier = 30; className = ObjectLinksController; }, { identifier = 31; className = CompanyInfoController; },
        { identifier = 32; className = ContainerController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Company; };
    displayGroups = ({ identifier = 40; }, { identifier = 41; }, { identifier = 42; }, { identifier = 6; entityName = TXRelation; autoSelect = 0; },
        { identifier = 43; }, { identifier = 44; }, { identifier = 50; }, { identifier = 51; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },
        { identifier = 52; }, { identifier = 53; }, { identifier = 54; entityName = Contacts_Company; fetchOnLoad = 0; },
        { identifier = 55; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 10; kind = TabView; rect = "0,0,800,260"; pages = (
            { label = Links; uiform = { identifier = companyViewer-Links; formPrefix = links;
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,850,100"; allowsEmptySelection = 1;
                        columns = ({ key = backTo_TXObject_destinations.stringRepresentation; label = Linked; width = 830; }); },
                    { identifier = 2; kind = TableView; rect = "0,0,850,100"; allowsEmptySelection = 1;
                        columns = ({ key = email.filename; label = "E-Mail"; width = 450; }, { key = email.from; label = From; width = 380; }); },
                    { identifier = 3; kind = Box; boxType = 2; elements = (1, 2); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = company_40; aspect = displayGroup; },
                    { kind = TableView; owner = 2; target = company_41; aspect = displayGroup; },
                    { kind = Action; owner = 1; target = company_30; aspect = action; outlet = "objectDoubleClicked:"; },
                    { kind = Action; owner = 2; target = company_30; aspect = action; outlet = "mailIntermediateDoubleClicked:"; }
                ); }; },
            { label = Localities; uiform = { identifier = companyViewer-Localities; formPrefix = places;
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,560,170"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = Name; width = 200; }, { key = location.zipCity; label = City; width = 200; },
                        { key = location.street; label = Street; width = 140; }); },
                    { identifier = 2; kind = Button; rect = "0,0,80,24"; title = Map; },
                    { identifier = 4; kind = Button; rect = "0,0,80,24"; title = Position; },
                    { identifier = 5; kind = Box; boxType = 1; elements = (2, 4); },
                    { identifier = 3; kind = Box; boxType = 2; elements = (1, 5); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = company_42; aspect = displayGroup; },
                    { kind = DragHandler; owner = 1; target = company_31; aspect = handler; },
                    { kind = Action; owner = 2; target = company_31; aspect = action; outlet = "showObjectLocation:"; },
                    { kind = Action; owner = 4; target = company_31; aspect = action; outlet = "showObjectPosition:"; }
                ); }; },
            { label = Files; uiform = { identifier = companyViewer-Files; formPrefix = files;
                elements = (
                    { identifier = 1; kind = ContainerView; rect = "0,0,560,200"; instanceOf = FormContainerView; allowsEmptySelection = 1; hExpand = 1; vExpand = 1;
                        columns = ({ key = backTo_TXObject_destinations.stringRepresentation; }); },
                    { identifier = 2; kind = Box; boxType = 2; elements = (1); }
                );
                connections = (
                    { kind = ContainerView; owner = 1; target = company_6; aspect = displayGroup; },
                    { kind = Action; owner = 1; target = company_32; aspect = action; outlet = "objectDoubleClicked:"; },
                    { kind = DragHandler; owner = 1; target = company_32; aspect = handler; }
                ); }; },
            { label = Contacts; uiform = { identifier = companyViewer-Contacts; formPrefix = people;
                controllers = ({ identifier = 30; className = ContactContactsController; });
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,560,170"; allowsEmptySelection = 1;
                        columns = ({ key = fullname; label = Person; width = 200; }, { key = role.name; label = Role; width = 120; },
                        { key = categoriesString; label = Categories; width = 130; }, { key = to; label = Until; width = 90; type = 2; format = "%d.%m.%Y"; }); },
                    { identifier = 2; kind = Value; rect = "0,0,220,22"; label = "Find:"; },
                    { identifier = 3; kind = Switch; rect = "0,0,60,22"; items = (All); editable = 1; },
                    { identifier = 4; kind = Button; rect = "0,0,80,24"; title = New; },
                    { identifier = 5; kind = Button; rect = "0,0,80,24"; title = Person; },
                    { identifier = 6; kind = Box; boxType = 1; elements = (2, 3, 4, 5); },
                    { identifier = 7; kind = Box; boxType = 2; elements = (1, 6); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = company_43; aspect = displayGroup; },
                    { kind = DragHandler; owner = 1; target = 30; aspect = handler; },
                    { kind = Action; owner = 1; target = 30; aspect = action; outlet = "showPerson:"; },
                    { kind = Action; owner = 3; target = 30; aspect = action; outlet = "allClicked:"; },
                    { kind = Action; owner = 4; target = 30; aspect = action; outlet = "createContact:"; },
                    { kind = Action; owner = 5; target = 30; aspect = action; outlet = "showPerson:"; },
                    { kind = Outlet; owner = 30; target = company_43; aspect = intermediateDisplayGroup; },
                    { kind = Outlet; owner = 30; target = company_1; aspect = contactDisplayGroup; },
                    { kind = Outlet; owner = 30; target = company_54; aspect = companyDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 1; aspect = tableView; },
                    { kind = Outlet; owner = 30; target = 2; aspect = nameField; },
                    { kind = Outlet; owner = 30; target = 3; aspect = allSwitch; }
                ); }; },
            { label = Roles; uiform = { identifier = companyViewer-Roles; formPrefix = roles;
                controllers = ({ identifier = 34; className = CompanyRolesController; });
                anchorDisplayGroup = { identifier = 1; entityName = Contacts_Company; };
                displayGroups = ({ identifier = 2; entityName = Contacts_Debitor; fetchOnLoad = 0; },
                    { identifier = 3; entityName = Contacts_Creditor; fetchOnLoad = 0; });
                elements = (
                    { identifier = 4; kind = TableView; rect = "0,0,275,60"; columns = ({ key = name; label = Debitor; width = 255; }); },
                    { identifier = 5; kind = TableView; rect = "0,0,275,110"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = "Debitor roles"; width = 255; }); },
                    { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Assume; },
                    { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Open; },
                    { identifier = 8; kind = Box; boxType = 1; elements = (6, 7); },
                    { identifier = 9; kind = Box; boxType = 2; elements = (4, 5, 8); },
                    { identifier = 10; kind = TableView; rect = "0,0,275,60"; columns = ({ key = name; label = Creditor; width = 255; }); },
                    { identifier = 11; kind = TableView; rect = "0,0,275,110"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = "Creditor roles"; width = 255; }); },
                    { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Assume; },
                    { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Open; },
                    { identifier = 14; kind = Box; boxType = 1; elements = (12, 13); },
                    { identifier = 15; kind = Box; boxType = 2; elements = (10, 11, 14); },
                    { identifier = 16; kind = Box; boxType = 1; elements = (9, 15); }
                );
                connections = (
                    { kind = TableView; owner = 4; target = 2; aspect = displayGroup; },
                    { kind = TableView; owner = 10; target = 3; aspect = displayGroup; },
                    { kind = Action; owner = 6; target = 34; aspect = action; outlet = "assumeDebitorRole:"; },
                    { kind = Action; owner = 7; target = 34; aspect = action; outlet = "openDebitor:"; },
                    { kind = Action; owner = 12; target = 34; aspect = action; outlet = "assumeCreditorRole:"; },
                    { kind = Action; owner = 13; target = 34; aspect = action; outlet = "openCreditor:"; },
                    { kind = Outlet; owner = 34; target = company_1; aspect = companyDisplayGroup; },
                    { kind = Outlet; owner = 34; target = 2; aspect = debitorDisplayGroup; },
                    { kind = Outlet; owner = 34; target = 3; aspect = creditorDisplayGroup; },
                    { kind = Outlet; owner = 34; target = 5; aspect = availableDebitorRolesTableView; },
                    { kind = Outlet; owner = 34; target = 11; aspect = availableCreditorRolesTableView; }
                ); }; },
            @REMARKS@
            { label = Subsidiaries; uiform = { identifier = companyViewer-Subsidiaries; formPrefix = branches;
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,560,170"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = Name; width = 260; editable = 1; }, { key = location.zipCity; label = City; width = 280; }); },
                    { identifier = 2; kind = Button; rect = "0,0,80,24"; title = New; },
                    { identifier = 3; kind = Button; rect = "0,0,80,24"; title = Open; },
                    { identifier = 4; kind = Box; boxType = 1; elements = (2, 3); },
                    { identifier = 5; kind = Box; boxType = 2; elements = (1, 4); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = company_44; aspect = displayGroup; },
                    { kind = Action; owner = 1; target = company_31; aspect = action; outlet = "showSubsidiary:"; },
                    { kind = Action; owner = 2; target = company_31; aspect = action; outlet = "createSubsidiary:"; },
                    { kind = Action; owner = 3; target = company_31; aspect = action; outlet = "showSubsidiary:"; }
                ); }; },
            @TELECOMS@
            { label = Info; uiform = { identifier = companyViewer-Info; formPrefix = info;
                elements = (
                    { identifier = 1; kind = Button; rect = "0,0,80,24"; title = Map; },
                    { identifier = 2; kind = Button; rect = "0,0,110,24"; title = "NAK Member"; },
                    { identifier = 3; kind = Box; boxType = 1; elements = (1, 2); },
                    { identifier = 4; kind = Box; boxType = 2; elements = (3); }
                );
                connections = (
                    { kind = Action; owner = 1; target = company_31; aspect = action; outlet = "showMap:"; },
                    { kind = Action; owner = 2; target = company_31; aspect = action; outlet = "becomeNAKMember:"; }
                ); }; },
            { label = Employees; uiform = { identifier = companyViewer-Employees; formPrefix = staff;
                controllers = ({ identifier = 30; className = BusinessEmployeesController; });
                displayGroups = ({ identifier = 1; entityName = Contacts_Employee; fetchOnLoad = 0; autoSelect = 0; });
                elements = (
                    { identifier = 2; kind = TableView; rect = "0,0,560,170"; allowsEmptySelection = 1;
                        columns = ({ key = person.name; label = Name; width = 300; }, { key = user.username; label = User; width = 240; }); },
                    { identifier = 3; kind = Switch; rect = "0,0,160,22"; items = ("Also inactive"); editable = 1; },
                    { identifier = 4; kind = Button; rect = "0,0,80,24"; title = Person; },
                    { identifier = 5; kind = Button; rect = "0,0,80,24"; title = Persons; },
                    { identifier = 6; kind = Box; boxType = 1; elements = (3, 4, 5); },
                    { identifier = 7; kind = Box; boxType = 2; elements = (2, 6); }
                );
                connections = (
                    { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
                    { kind = Action; owner = 2; target = 30; aspect = action; outlet = "showPerson:"; },
                    { kind = Action; owner = 3; target = 30; aspect = action; outlet = "fetch:"; },
                    { kind = Action; owner = 4; target = 30; aspect = action; outlet = "showPerson:"; },
                    { kind = Action; owner = 5; target = 30; aspect = action; outlet = "showPersons:"; },
                    { kind = Outlet; owner = 30; target = company_1; aspect = businessDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 1; aspect = employeeDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 3; aspect = alsoInactiveSwitch; }
                ); }; },
            { label = Classes; uiform = { identifier = companyViewer-Classes; formPrefix = classes;
                controllers = ({ identifier = 30; className = ContactContactClassesController; });
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,560,170"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
                        columns = ({ key = name; label = Class; width = 200; editable = 1; }, { key = backTo_ProfitCenter_contactClasses.name; label = "Profit centre"; width = 160; },
                        { key = backTo_Business_assignedContactClasses.name; label = Business; width = 180; }); },
                    { identifier = 2; kind = Button; rect = "0,0,80,24"; title = New; },
                    { identifier = 3; kind = Button; rect = "0,0,80,24"; title = Remove; },
                    { identifier = 4; kind = Box; boxType = 1; elements = (2, 3); },
                    { identifier = 5; kind = Box; boxType = 2; elements = (1, 4); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = company_55; aspect = displayGroup; },
                    { kind = Action; owner = 2; target = company_55; aspect = action; outlet = insert; },
                    { kind = Action; owner = 3; target = 30; aspect = action; outlet = "remove:"; },
                    { kind = Outlet; owner = 30; target = company_55; aspect = contactClassesDisplayGroup; }
                ); }; }
        ); },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3, 8, 10, 11); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = location.city; },
        { kind = MasterDetail; owner = 40; target = 1; aspect = parent; outlet = sources; },
        { kind = MasterDetail; owner = 41; target = 1; aspect = parent; outlet = contact_emails; },
        { kind = MasterDetail; owner = 42; target = 1; aspect = parent; outlet = localities; },
        { kind = MasterDetail; owner = 43; target = 54; aspect = parent; outlet = company_contacts; },
        { kind = MasterDetail; owner = 50; target = 1; aspect = parent; outlet = proceedingEntries; },
        { kind = MasterDetail; owner = 52; target = 50; aspect = parent; outlet = sources; },
        { kind = MasterDetail; owner = 53; target = 1; aspect = parent; outlet = telecommunications; },
        { kind = MasterDetail; owner = 55; target = 1; aspect = parent; outlet = contactClasses; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = ownerDisplayGroup; },
        { kind = Outlet; owner = 30; target = 40; aspect = relationDisplayGroup; },
        { kind = Outlet; owner = 30; target = 41; aspect = intermediateDisplayGroup; },
        { kind = Outlet; owner = 30; target = links_1; aspect = view; },
        { kind = Outlet; owner = 30; target = links_2; aspect = emailTableView; },
        { kind = Outlet; owner = 31; target = 1; aspect = objectWithLocationDisplayGroup; },
        { kind = Outlet; owner = 31; target = 42; aspect = localitiesDisplayGroup; },
        { kind = Outlet; owner = 31; target = 1; aspect = contactDisplayGroup; },
        { kind = MasterDetail; owner = 44; target = 1; aspect = parent; outlet = branchOffices; },
        { kind = Outlet; owner = 31; target = 44; aspect = subsidiaryDisplayGroup; },
        { kind = Outlet; owner = 31; target = branches_1; aspect = tableView; },
        { kind = MasterDetail; owner = 6; target = 1; aspect = parent; outlet = sources; },
        { kind = Outlet; owner = 32; target = 6; aspect = relationDisplayGroup; },
        { kind = Outlet; owner = 32; target = 1; aspect = ownerDisplayGroup; },
        { kind = Outlet; owner = 32; target = files_1; aspect = view; }
    );
})";

} // namespace

// Builds the model of contacts from the base outwards: the small classes a contact points to,
// Contact itself, its subclasses, and at the end the forms and texts. The handle answered by
// addClass is kept just where something is later hung on the class: a relationship, a derived
// attribute, a subclass or a viewer. Targets of relationships are given by name instead, so they
// need no handle. The order therefore follows the handles: contact before Company, Company before
// Business and the viewer. Attribute names are plain strings here and in the form texts, so the
// compiler notices no mismatch after a renaming.
void addCompanyRows(ContactsMetaRows& rows)
{
    // The null pointer in second place means the class has no parent among these rows; subclasses
    // pass contact.get() or company.get() there. The name is given without the prefix Contacts_,
    // with which relationships and forms refer to the class: ContactClass here is
    // Contacts_ContactClass in display group 3 of the Companies form.
    rows.addClass("ContactClass", nullptr, {{"name", "String"}});
    // The address is a class of its own, so the forms reach it by key paths such as location.city.
    // The edit fields bind zip and city separately, while the Localities and Subsidiaries lists
    // show zipCity in a single column; all of these names have to stay in step with the form
    // texts.
    rows.addClass("Location", nullptr, {{"street", "String"}, {"zip", "String"}, {"city", "String"}, {"zipCity", "String"}});
    // The handle is kept for the relationship that follows. Both attributes are editable columns
    // in the lower list of the Companies form, so users change them in the row itself and not in
    // separate fields.
    auto telecommunication = rows.addClass("Telecommunication", nullptr, {{"address", "String"}, {"remark", "String"}});
    // The kind is a Reference to a class that is given by its full name. The telecommunication
    // holds no text for its kind, so renaming a kind is done once, on the kind's own object.
    rows.addRelationship(*telecommunication, "kind", TXCategory::Reference, "Contacts_TelecommunicationKind");
    // The base of Person, BranchOffice and Company, and through Company of Business, so whatever
    // is put on this class is there for all four. The payment terms come in two steps for each
    // side: creditorPayment with creditorDiscount, then creditorPayment2 with creditorDiscount2,
    // and the same for debitor, which makes eight Float attributes. Marks such as allowOverdraft
    // or dsgvoConfirmed are Integer, as these rows use no separate type for yes and no. The
    // spelling of each name, debitorDubios included, is the key by which the attribute is reached.
    auto contact = rows.addClass("Contact", nullptr,
        {{"name", "String"}, {"extension", "String"}, {"shortName", "String"}, {"remark", "String"}, {"remotePrimaryKey", "Integer"},
            {"private", "Integer"}, {"privileges", "Integer"}, {"isQualifiedContact", "Integer"}, {"channelPhoneEnabled", "Integer"},
            {"channelLetterEnabled", "Integer"}, {"channelEmailEnabled", "Integer"}, {"creditorIdent", "String"}, {"debitorIdent", "String"},
            {"creditorPayment", "Float"}, {"creditorDiscount", "Float"}, {"creditorPayment2", "Float"}, {"creditorDiscount2", "Float"},
            {"debitorPayment", "Float"}, {"debitorDiscount", "Float"}, {"debitorPayment2", "Float"}, {"debitorDiscount2", "Float"},
            {"debitorDubios", "Integer"}, {"allowOverdraft", "Integer"}, {"creditLimit", "Float"}, {"bankAccount", "String"},
            {"bankName", "String"}, {"dsgvoConfirmationDate", "DateTime"}, {"dsgvoConfirmed", "Integer"}, {"vehicleKindsString", "String"}});
    // Since it hangs on Contact, the one key path location.street works in the Companies form, in
    // the company viewer and in the viewer of a branch office. Moving it down to Company would
    // take the address away from persons and branch offices.
    rows.addRelationship(*contact, "location", TXCategory::Attribute, "Contacts_Location");
    // Two lists live on this relationship. In the Companies form group 2 has group 1 as its master
    // with the outlet telecommunications, so selecting a company in the upper table fills the
    // lower one; in the company viewer group 53 does the same for the anchor company. Both
    // connections name the relationship as a string.
    rows.addRelationship(*contact, "telecommunications", TXCategory::AttributesWithBack, "Contacts_Telecommunication");
    // Many to many, because one class is shared by many contacts and a contact can be in several
    // classes. Remove on the viewer's Classes page therefore goes to a controller method of its
    // own, which takes the class from the company, and not to a deletion. New inserts straight
    // into group 55, whose master connection follows this relationship.
    rows.addRelationship(*contact, "contactClasses", TXCategory::ManyToMany, "Contacts_ContactClass");
    // The target is written out in full and has no Contacts_ prefix, unlike the other targets
    // here. It shows that the name is given as the class is called in the whole model, so a class
    // from another part can be the target too.
    rows.addRelationship(*contact, "owner", TXCategory::Reference, "_User_");
    // The bookkeeping export's lists of online and offline communications.
    rows.addRelationship(*contact, "ruvOnlineCommunications", TXCategory::DerivedArray, "Contacts_Telecommunication");
    // Both arrays hold the same class as telecommunications but are derived, so they are views on
    // a contact's data and not further places to store it. The Companies form and the company
    // viewer fill their lists from telecommunications and not from these two.
    rows.addRelationship(*contact, "ruvOfflineCommunications", TXCategory::DerivedArray, "Contacts_Telecommunication");
    // Declared as derived, apart from the stored attributes in the class row, and all of them
    // String. They belong to Contact, so a person answers them as well as a company. Mind the
    // spelling: the stored attributes say creditorIdent, but the name here is
    // ruvKreditorFestkontoVerbindlichkeit with a K, and it has to be used exactly so.
    rows.addDerived(*contact, {{"documentName", "String"}, {"phone", "String"}, {"cellphone", "String"}, {"fax", "String"}, {"web", "String"},
                                  {"email", "String"}, {"timeTableDescription", "String"}, {"commaSeparatedContactClassesString", "String"},
                                  {"ruvName", "String"}, {"ruvKreditorFestkontoVerbindlichkeit", "String"}, {"ruvDebitorFestkontoForderung", "String"}});
    // Its names and title are the persons' rows.
    rows.addClass("Person", contact.get());
    // A branch office is a contact in its own right and not a mere address of its company: name,
    // location and telecommunications come from Contact, and oldName is its single attribute of
    // its own. No handle is kept, since the relationship branchOffices and the viewer's row both
    // find the class by name.
    rows.addClass("BranchOffice", contact.get(), {{"oldName", "String"}});
    // This handle carries the most in this function: the relationships to people, branch offices,
    // categories and agencies hang on it, Business takes it as its parent and the company viewer
    // is tied to it. The attribute responsibleemployeeId is a plain Integer and no relationship,
    // so a key path cannot lead through it to the employee; its second word begins with a small
    // letter, which matters wherever the key is written.
    auto company = rows.addClass("Company", contact.get(),
        {{"pefcCertification", "Integer"}, {"pefcCertIdent", "String"}, {"fscCertIdent", "String"}, {"woodSize", "Float"},
            {"agricultureSize", "Float"}, {"woodKinds", "Float"}, {"dispoRemark", "String"}, {"openingHoursRemark", "String"},
            {"responsibleemployeeId", "Integer"}, {"transportDistance", "Integer"}, {"telematicsIdentifier", "String"}});
    // The stored pefcCertification is an Integer, and pefcCertificationString is its derived
    // counterpart as text. A change of the certification belongs in the stored attribute, with the
    // text following from it.
    rows.addDerived(*company, {{"shortDescription", "String"}, {"pefcCertificationString", "String"}});
    // Adds a further stored attribute to a class that already exists, with the same pairs of name
    // and type that addClass takes. As it is put on company, a Business has it too, while persons
    // and branch offices do not.
    rows.addAttributes(*company, {{"suppressNameReversal", "Integer"}});
    // Feeds the Subsidiaries page: group 44 of the viewer has the anchor company as master and
    // this relationship as outlet, and the page's table shows that group. New and Open go to
    // controller 31, which has the same group as subsidiaryDisplayGroup. The name column is
    // editable in the list itself; the address is edited in the viewer of the branch office.
    rows.addRelationship(*company, "branchOffices", TXCategory::AttributesWithBack, "Contacts_BranchOffice");
    // The people working for a company, each relation with its end and the marks for surveys and
    // executive news; the company answers the current ones.
    auto companyContact = rows.addClass("CompanyContact", nullptr, {{"to", "DateTime"}, {"survey", "Integer"}, {"execNews", "Integer"}});
    // The person is referred to and not contained, so a CompanyContact is a link with data of its
    // own. Someone working for two companies has two of these objects with separate ends and
    // marks, but remains one person.
    rows.addRelationship(*companyContact, "person", TXCategory::Reference, "Contacts_Person");
    // The back relationship is named after the class and this relationship: the role assignment
    // form reads the company's name from a CompanyContact through
    // backTo_Company_company_contacts.name. Renaming either part breaks that column. In the
    // viewer, group 43 takes its people from group 54, not from the anchor group 1. Group 54 is
    // not fetched on loading, and ContactContactsController has both groups as outlets,
    // contactDisplayGroup and companyDisplayGroup, so the list on the Contacts page depends on
    // what is in group 54.
    rows.addRelationship(*company, "company_contacts", TXCategory::AttributesWithBack, "Contacts_CompanyContact");
    // Not to be confused with company_contacts: that one is stored on Company, this one is derived
    // and on Contact. A company has both, its own and the inherited one, and the two names differ
    // just in the underscore and the capital letter. For a person this is the way from the contact
    // to the companies' links.
    rows.addRelationship(*contact, "companyContacts", TXCategory::DerivedArray, "Contacts_CompanyContact");
    // DerivedProperty stands for a single object, where companyContacts with DerivedArray stands
    // for several. The result is the link object and not the person, so the way to the person goes
    // on through its relationship person.
    rows.addRelationship(*company, "surveyCompanyContact", TXCategory::DerivedProperty, "Contacts_CompanyContact");
    // Built like the survey contact, but for the mark execNews. Since it is derived, choosing
    // somebody else means changing the marks on the CompanyContact objects and not setting this
    // property on the company.
    rows.addRelationship(*company, "execNewsCompanyContact", TXCategory::DerivedProperty, "Contacts_CompanyContact");
    // Agency is a role of Company and not a subclass, so a company can act as an agency and remain
    // the same object with the same address and people. The relationship agencies accordingly has
    // Contacts_Company as its target and no class for agencies.
    rows.addRole(*company, "Agency");
    // What a company deals in, named in lists; the companies acting as its agencies.
    rows.addClass("CompanyCategory", nullptr, {{"name", "String"}});
    // Like the categories, the products are objects with a name and not texts typed into each
    // company. No handle is needed, because the relationship to them hangs on company and names
    // this class as Contacts_CompanyProduct.
    rows.addClass("CompanyProduct", nullptr, {{"name", "String"}});
    // Many to many, so that a category is kept once and used by any number of companies. Renaming
    // it then changes it for all companies that have it.
    rows.addRelationship(*company, "companyCategories", TXCategory::ManyToMany, "Contacts_CompanyCategory");
    // Kept apart from the categories although both are built alike, so a company's products can
    // change without touching its categories. Each of the two has its own derived text.
    rows.addRelationship(*company, "companyProducts", TXCategory::ManyToMany, "Contacts_CompanyProduct");
    // Each gives a whole many-to-many relationship as one text, which suits a list column that
    // shows a single value. The column categoriesString on the viewer's Contacts page does not
    // read this attribute: its rows are CompanyContact objects, so the key is looked up there and
    // not on the company.
    rows.addDerived(*company, {{"categoriesString", "String"}, {"productsString", "String"}});
    // Owner and target are the same class: the owner is given by its handle and the target by its
    // name. The category is ReferencesWithBack and not AttributesWithBack as for branchOffices,
    // because an agency is a company that stands on its own and is not a part of the one it works
    // for.
    rows.addRelationship(*company, "agencies", TXCategory::ReferencesWithBack, "Contacts_Company");
    // The parent is company and not contact, so a business has everything given to both, people
    // and branch offices included. This is why the viewer's Employees page can pass the anchor
    // group of Contacts_Company to the outlet businessDisplayGroup: a business shown there is a
    // company too.
    rows.addClass("Business", company.get(), {{"prefix", "String"}});

    // The text goes in as it stands. The search field 4, the switch 5, the radio 17 and the class
    // list in group 3 are outlets of controller 30, which reads the search from them. Field 4 has
    // no value connection to a display group, so typing there changes no company, while fields 7
    // to 10 edit the selected one. Delete and Save go to the files owner, -2; the other buttons go
    // to the controller. A new button needs an element, a place in box 22 and an action, as Import
    // has with 24.
    rows.addForm("Companies", ContactsFormIdentifiers::companies, companiesForm);
    // The viewer's text still holds the markers @REMARKS@ and @TELECOMS@ between its pages, so it
    // goes through contactsViewerWithContactPages first. Numbers count within one form, and a
    // prefix crosses to another: in the Contacts page 30 is the page's own controller, while
    // company_30 in the Links page is the viewer's. The other way round, links_1 is table 1 of the
    // Links page. The prefix company passed here must match formPrefix in the text. The temporary
    // behind c_str() lives until this statement ends, so do not keep the pointer in a variable
    // beforehand.
    rows.addViewer(*company, "CompanyViewer", ContactsFormIdentifiers::companyViewer,
        contactsViewerWithContactPages(companyViewer, "company", ContactsFormIdentifiers::companyViewer).c_str());
    // One row serves every place with the same wording: Map is a button in the Companies form and
    // on the viewer's Localities and Info pages. The key has to match the text in the form letter
    // for letter, whereas the German may be free, as in Eine der Klassen for Any class. Straße and
    // Löschen are ordinary narrow literals, so their bytes depend on the encoding in which the
    // file is saved and compiled.
    for (auto [key, english, german] : {std::tuple {"Contacts", "Contacts", "Kontakte"}, {"Companies", "Companies", "Firmen"},
             {"Company", "Company", "Firma"}, {"Search", "Search", "Suche"}, {"Extensive", "Extensive", "Erweitert"},
             {"Street", "Street", "Straße"}, {"ZIP", "ZIP", "PLZ"}, {"Address", "Address", "Adresse"}, {"Remark", "Remark", "Bemerkung"},
             {"Delete", "Delete", "Löschen"}, {"Map", "Map", "Karte"},
             {"Classes", "Classes", "Klassen"}, {"Any class", "Any class", "Eine der Klassen"}, {"All classes", "All classes", "Alle Klassen"},
             {"Import", "Import", "Importieren"}})
        rows.addTranslation(key, english, german);
}
