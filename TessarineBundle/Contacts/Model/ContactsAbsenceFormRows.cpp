// The absence forms: vacations (registered, approved, printed), illnesses with their total, the
// overview of both, and the employee's viewer.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The employees above the vacations of the chosen one from the first day typed on, those applied
// for only unless "Also approved" is on. The vacations are the form's first group: Delete deletes
// the selected vacation.
constexpr const char* vacationsForm = R"({
    identifier = CONTACTS-VACATIONS; name = Vacations; title = Vacations; size = "700,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = VacationsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Holiday; },
                     { identifier = 2; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,680,120"; allowsEmptySelection = 1; columns = ({ key = name; label = Employee; width = 640; }); },
        { identifier = 4; kind = Value; rect = "0,0,200,22"; label = "From:"; },
        { identifier = 5; kind = Value; rect = "0,0,200,22"; label = "To:"; },
        { identifier = 6; kind = Switch; rect = "0,0,160,22"; items = ("Also approved"); editable = 1; },
        { identifier = 7; kind = TableView; rect = "0,0,680,240"; allowsMultipleSelection = 1;
            columns = ({ key = employee.name; label = Employee; width = 220; },
            { key = date; label = "First day"; width = 110; type = 2; format = "%d.%m.%Y"; },
            { key = toDate; label = "Last day"; width = 110; type = 2; format = "%d.%m.%Y"; },
            { key = vacationDays; label = Days; width = 70; }, { key = approvedBy.username; label = "Approved by"; width = 130; }); },
        { identifier = 8; kind = Button; rect = "0,0,90,24"; title = Register; },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Approve; },
        { identifier = 10; kind = Button; rect = "0,0,90,24"; title = Reject; },
        { identifier = 11; kind = Button; rect = "0,0,90,24"; title = Recalculate; },
        { identifier = 12; kind = Button; rect = "0,0,90,24"; title = Employee; },
        { identifier = 13; kind = Button; rect = "0,0,90,24"; title = Print; },
        { identifier = 14; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 15; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 16; kind = Box; boxType = 1; elements = (4, 5, 6); },
        { identifier = 17; kind = Box; boxType = 1; elements = (8, 9, 10, 11, 12, 13, 14, 15); },
        { identifier = 18; kind = Box; boxType = 2; elements = (3, 16, 7, 17); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 6; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "registerVacation:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "approve:"; },
        { kind = Action; owner = 10; target = 40; aspect = action; outlet = "disprove:"; },
        { kind = Action; owner = 11; target = 40; aspect = action; outlet = "recalculate:"; },
        { kind = Action; owner = 12; target = 40; aspect = action; outlet = "openEmployee:"; },
        { kind = Action; owner = 13; target = 40; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 14; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 15; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Outlet; owner = 40; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 1; aspect = holidayDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = fromField; },
        { kind = Outlet; owner = 40; target = 5; aspect = toField; },
        { kind = Outlet; owner = 40; target = 6; aspect = alsoApprovedButton; }
    );
})";

// The employees above the illnesses of the chosen one from the first day typed on, with the
// total of the selected illnesses' working days. The illnesses are the form's first group.
constexpr const char* illnessesForm = R"({
    identifier = CONTACTS-ILLNESSES; name = Illnesses; title = Illnesses; size = "700,540";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = IllnessesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Illness; },
                     { identifier = 2; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,680,120"; allowsEmptySelection = 1; columns = ({ key = name; label = Employee; width = 640; }); },
        { identifier = 4; kind = Value; rect = "0,0,200,22"; label = "From:"; },
        { identifier = 5; kind = Value; rect = "0,0,200,22"; label = "To:"; },
        { identifier = 6; kind = TableView; rect = "0,0,680,240"; allowsMultipleSelection = 1; allowsEmptySelection = 1;
            columns = ({ key = employee.name; label = Employee; width = 260; },
            { key = date; label = "First day"; width = 120; type = 2; format = "%d.%m.%Y"; },
            { key = toDate; label = "Last day"; width = 120; type = 2; format = "%d.%m.%Y"; },
            { key = illnessDays; label = Days; width = 80; }); },
        { identifier = 7; kind = Value; rect = "0,0,200,22"; label = "Total:"; },
        { identifier = 8; kind = Button; rect = "0,0,90,24"; title = Add; },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Employee; },
        { identifier = 10; kind = Button; rect = "0,0,90,24"; title = Print; },
        { identifier = 11; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 12; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 13; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 14; kind = Box; boxType = 1; elements = (8, 9, 10, 11, 12); },
        { identifier = 15; kind = Box; boxType = 2; elements = (3, 13, 6, 7, 14); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "add:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "openEmployee:"; },
        { kind = Action; owner = 10; target = 40; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 12; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Outlet; owner = 40; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 1; aspect = illnessDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = fromField; },
        { kind = Outlet; owner = 40; target = 5; aspect = toField; },
        { kind = Outlet; owner = 40; target = 7; aspect = totalField; }
    );
})";

// The businesses, the default one selected, beside every vacation and illness.
constexpr const char* vacationIllnessForm = R"({
    identifier = CONTACTS-VACATIONS-ILLNESSES; name = "Vacations and Illnesses"; title = "Vacations and Illnesses"; size = "640,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = VacationIllnessController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Business; },
                     { identifier = 2; entityName = Contacts_Holiday; fetchOnLoad = 1; },
                     { identifier = 3; entityName = Contacts_Illness; fetchOnLoad = 1; });
    elements = (
        { identifier = 4; kind = TableView; rect = "0,0,620,90"; columns = ({ key = name; label = Business; width = 580; }); },
        { identifier = 5; kind = TableView; rect = "0,0,620,180"; columns = ({ key = publicSubject; label = Vacations; width = 300; },
            { key = date; label = "First day"; width = 110; type = 2; format = "%d.%m.%Y"; }, { key = vacationDays; label = Days; width = 70; }); },
        { identifier = 6; kind = TableView; rect = "0,0,620,180"; columns = ({ key = publicSubject; label = Illnesses; width = 300; },
            { key = date; label = "First day"; width = 110; type = 2; format = "%d.%m.%Y"; }, { key = illnessDays; label = Days; width = 70; }); },
        { identifier = 7; kind = Box; boxType = 2; elements = (4, 5, 6); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 5; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 3; aspect = displayGroup; },
        { kind = Outlet; owner = 40; target = 1; aspect = businessDisplayGroup; }
    );
})";

// The designated viewer of an employee on three pages: name and user; the vacations by their last
// day from a day on, with the remaining vacation and its recalculation; the illnesses by their
// first day from a day on, with the days of illness of a year. Each page lists the employee the
// viewer shows; the absences are fetched when their page is shown.
constexpr const char* employeeViewer = R"({
    identifier = employeeViewer; name = EmployeeViewer; title = Employee; size = "660,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Employee; };
    elements = (
        { identifier = 2; kind = TabView; rect = "0,0,640,480"; pages = (
            { label = Employee; uiform = {
                identifier = employeeViewerPerson;
                anchorDisplayGroup = { identifier = 1; entityName = Contacts_Employee; };
                elements = (
                    { identifier = 2; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
                    { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "User:"; },
                    { identifier = 5; kind = Space; rect = "0,0,10,10"; vertical = 1; },
                    { identifier = 4; kind = Box; boxType = 2; elements = (2, 3, 5); }
                );
                connections = (
                    { kind = Value; owner = 2; target = 1; aspect = value; outlet = person.name; },
                    { kind = Value; owner = 3; target = 1; aspect = value; outlet = user.username; }
                ); }; },
            { label = Vacations; uiform = {
                identifier = employeeViewerVacations;
                controllers = ({ identifier = 30; className = EmployeeVacationController; });
                anchorDisplayGroup = { identifier = 1; entityName = Contacts_Employee; };
                displayGroups = ({ identifier = 6; entityName = Contacts_Holiday; autoSelect = 0; });
                elements = (
                    { identifier = 4; kind = Value; rect = "0,0,400,22"; label = "Remaining vacation:"; },
                    { identifier = 8; kind = Value; rect = "0,0,200,22"; label = "Vacations from:"; },
                    { identifier = 9; kind = TableView; rect = "0,0,600,300"; allowsEmptySelection = 1;
                        columns = ({ key = publicSubject; label = Vacations; width = 240; }, { key = date; label = "First day"; width = 110; type = 2; format = "%d.%m.%Y"; },
                        { key = toDate; label = "Last day"; width = 110; type = 2; format = "%d.%m.%Y"; }, { key = vacationDays; label = Days; width = 70; }); },
                    { identifier = 10; kind = Button; rect = "0,0,120,24"; title = Recalculate; },
                    { identifier = 12; kind = Box; boxType = 1; elements = (8, 10); },
                    { identifier = 15; kind = Box; boxType = 2; elements = (4, 12, 9); }
                );
                connections = (
                    { kind = Value; owner = 4; target = 1; aspect = value; outlet = remainingVacationEntitlementForCurrentYear; },
                    { kind = TableView; owner = 9; target = 6; aspect = displayGroup; },
                    { kind = Action; owner = 10; target = 30; aspect = action; outlet = "recalculate:"; },
                    { kind = Outlet; owner = 30; target = 1; aspect = employeeDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 6; aspect = holidayDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 8; aspect = showFromField; }
                ); }; },
            { label = Illnesses; uiform = {
                identifier = employeeViewerIllnesses;
                controllers = ({ identifier = 31; className = EmployeeIllnessController; });
                anchorDisplayGroup = { identifier = 1; entityName = Contacts_Employee; };
                displayGroups = ({ identifier = 7; entityName = Contacts_Illness; autoSelect = 0; });
                elements = (
                    { identifier = 16; kind = Value; rect = "0,0,200,22"; label = "Illnesses from:"; },
                    { identifier = 17; kind = TableView; rect = "0,0,600,300"; allowsEmptySelection = 1;
                        columns = ({ key = publicSubject; label = Illnesses; width = 300; }, { key = date; label = "First day"; width = 110; type = 2; format = "%d.%m.%Y"; },
                        { key = illnessDays; label = Days; width = 70; }); },
                    { identifier = 18; kind = PopUp; rect = "0,0,100,24"; label = "Year:"; items = ("-"); },
                    { identifier = 19; kind = Value; rect = "0,0,80,22"; label = "Days of illness:"; editable = 0; },
                    { identifier = 20; kind = Box; boxType = 1; elements = (16, 18, 19); },
                    { identifier = 25; kind = Box; boxType = 2; elements = (20, 17); }
                );
                connections = (
                    { kind = TableView; owner = 17; target = 7; aspect = displayGroup; },
                    { kind = Action; owner = 18; target = 31; aspect = action; outlet = "yearClicked:"; },
                    { kind = Outlet; owner = 31; target = 1; aspect = employeeDisplayGroup; },
                    { kind = Outlet; owner = 31; target = 7; aspect = illnessDiplayGroup; },
                    { kind = Outlet; owner = 31; target = 16; aspect = showFromField; },
                    { kind = Outlet; owner = 31; target = 18; aspect = yearPopUp; },
                    { kind = Outlet; owner = 31; target = 19; aspect = illnessField; }
                ); }; }
        ); },
        { identifier = 11; kind = Button; rect = "0,0,120,24"; title = Save; },
        { identifier = 12; kind = Box; boxType = 1; elements = (11); },
        { identifier = 5; kind = Box; boxType = 2; elements = (2, 12); }
    );
    connections = (
        { kind = TabView; owner = 2; target = 1; aspect = anchor1; },
        { kind = TabView; owner = 2; target = 1; aspect = anchor2; },
        { kind = TabView; owner = 2; target = 1; aspect = anchor3; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; }
    );
})";

} // namespace

// Hands the form texts and their translations to rows. The texts are string literals, so the
// pointers stay valid for the whole run of the program, but the C++ compiler does not look inside
// them: a wrong number, key or class name passes the build. Within a text, connections name their
// owner and target by identifier, and a box lists its contents the same way. Whoever renumbers an
// element must therefore follow it through the connections and the boxes of the same form.
void addAbsenceFormRows(ContactsMetaRows& rows)
{
    // Here the switch and buttons 8 to 13 send their actions to controller 40, while Save and
    // Delete go to the file's owner, -2. The names on screen and the actions can differ: Reject,
    // element 10, sends "disprove:". Only the employees are marked to be fetched on load, with no
    // automatic selection; the group of vacations carries no such mark. The rects all start at
    // 0,0, so the order is given by the boxes: box 18 stacks table 3, box 16 with the fields,
    // table 7 and box 17 with the buttons.
    rows.addForm("Vacations", ContactsFormIdentifiers::vacations, vacationsForm);
    // The numbers are this form's own and don't match those of the vacations: element 6 is the
    // table of illnesses here, but the switch there. The total, element 7, is bound to no key of a
    // display group; it is only handed to controller 40 as totalField, so its content has to come
    // from that controller. The two date fields are likewise plain outlets without an action. Add,
    // Employee and Print go to the controller, Save and Delete to the file's owner.
    rows.addForm("Illnesses", ContactsFormIdentifiers::illnesses, illnessesForm);
    // This form has no buttons and no actions. The groups of vacations and illnesses are marked to
    // be fetched on load, the group of businesses is not, and it is the only one handed to
    // controller 40, as businessDisplayGroup. Tables and groups are numbered apart: tables 4, 5
    // and 6 show groups 1, 2 and 3, so a new group or table means checking all three TableView
    // connections.
    rows.addForm("Vacations and Illnesses", ContactsFormIdentifiers::vacationsAndIllnesses, vacationIllnessForm);
    // Registered for a class, not as a form of its own, which is why the class is looked up first.
    // Each page is a complete form with its own numbering: element 2 is the tab view outside, but
    // the name field on the first page. The three connections anchor1 to anchor3 tie the outer
    // employee group to the pages in their order, so another page would need another anchor.
    // Controllers 30 and 31 belong to the vacations and illnesses pages alone. Save stands outside
    // the tabs and so serves whichever page is open.
    rows.addViewer(rows.classNamed("Employee"), "EmployeeViewer", ContactsFormIdentifiers::employeeViewer, employeeViewer);
    // The first entry names std::tuple so that the element type of the list can be deduced; the
    // bare braces after it are converted to that type. An entry put in front must take the
    // std::tuple over, or the loop won't compile. The keys equal the English texts and are written
    // without the colon that labels such as "From:" and "Total:" carry in the forms. One entry
    // serves several places: "Days" is a column in all four texts. "Hinzufügen" holds a letter
    // outside ASCII, so the encoding of the source must be kept.
    for (auto [key, english, german] : {std::tuple {"Vacations", "Vacations", "Urlaube"}, {"Illnesses", "Illnesses", "Krankheiten"},
             {"Vacations and Illnesses", "Vacations and Illnesses", "Urlaube und Krankheiten"}, {"Employee", "Employee", "Mitarbeiter"},
             {"From", "From", "Von"}, {"To", "To", "Bis"}, {"Also approved", "Also approved", "Auch genehmigte"},
             {"First day", "First day", "Erster Tag"}, {"Last day", "Last day", "Letzter Tag"}, {"Days", "Days", "Tage"},
             {"Approved by", "Approved by", "Genehmigt von"}, {"Register", "Register", "Eintragen"}, {"Approve", "Approve", "Genehmigen"},
             {"Reject", "Reject", "Ablehnen"}, {"Recalculate", "Recalculate", "Neu berechnen"}, {"Print", "Print", "Drucken"},
             {"Total", "Total", "Summe"}, {"Add", "Add", "Hinzufügen"}, {"Remaining vacation", "Remaining vacation", "Resturlaub"}})
        rows.addTranslation(key, english, german);
}
