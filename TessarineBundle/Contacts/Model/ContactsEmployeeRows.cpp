// Employees: a person of the contacts module working for a business as a database user, with the
// vacation entitlement; the employees form.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The businesses (the default one selected) above their employees, the active ones unless the
// switch shows the inactive too, or the drivers only; New makes an employee with a person, whose
// name the field below edits; the pop-up beside Save chooses the database user the employee logs
// on as.
constexpr const char* employeesForm = R"({
    identifier = CONTACTS-EMPLOYEES; name = Employees; title = Employees; size = "560,460";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = EmployeesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Business; },
                     { identifier = 2; entityName = Contacts_Employee; },
                     { identifier = 13; entityName = _User_; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,540,100"; columns = ({ key = name; label = Business; width = 500; }); },
        { identifier = 4; kind = Switch; rect = "0,0,160,22"; items = ("Also inactive"); editable = 1; },
        { identifier = 5; kind = Switch; rect = "0,0,160,22"; items = ("Drivers only"); editable = 1; },
        { identifier = 6; kind = TableView; rect = "0,0,540,220"; columns = ({ key = person.name; label = Name; width = 300; },
            { key = user.username; label = User; width = 200; }); },
        { identifier = 7; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 10; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 14; kind = PopUp; rect = "0,0,200,24"; label = "User:"; },
        { identifier = 11; kind = Button; rect = "0,0,90,24"; title = New; },
        { identifier = 12; kind = Box; boxType = 1; elements = (11, 7, 14); },
        { identifier = 9; kind = Box; boxType = 2; elements = (3, 8, 6, 10, 12); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "switchClicked:"; },
        { kind = Action; owner = 5; target = 40; aspect = action; outlet = "switchClicked:"; },
        { kind = Value; owner = 10; target = 2; aspect = value; outlet = person.name; },
        { kind = PopUp; owner = 14; target = 13; aspect = titles; outlet = username; },
        { kind = PopUp; owner = 14; target = 2; aspect = selectedObject; outlet = user; },
        { kind = Action; owner = 11; target = 40; aspect = action; outlet = "add:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = businessDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = alsoInactiveSwitch; },
        { kind = Outlet; owner = 40; target = 5; aspect = driverOnlySwitch; }
    );
})";

} // namespace

// The class comes first, because the calls that follow hang relationships and derived values on
// the object it returns. ProfitCenter is only looked up here, so it must already have been added
// to rows when this function runs.
void addEmployeeRows(ContactsMetaRows& rows)
{
    // The null second argument means there is no parent class; addEventRows passes its event class
    // there for the kinds of event. Two attributes differ only by the word For and by type:
    // remainingVacationEntitlementCurrentYear is an Integer,
    // remainingVacationEntitlementForCurrentYear a Float. Check which one is meant before using or
    // renaming either.
    auto employee = rows.addClass("Employee", nullptr,
        {{"inactive", "Integer"}, {"driverId", "Integer"}, {"websiteuserId", "Integer"}, {"remainingVacationEntitlementCurrentYear", "Integer"},
            {"remainingVacationEntitlementForCurrentYear", "Float"}, {"honorLastYearVacationEntitlement", "Integer"},
            {"remainingVacationEntitlementForLastYear", "Float"}, {"workingSaturdays", "Integer"}});
    // The yearly entitlement is not in the attribute list above; this call alone declares it, as a
    // Float with a history.
    rows.addHistory(*employee, "vacationEntitlement", "Float");
    // The form's pop-up sets this relationship, and its table reads user.username through it, so a
    // new name here must also go into the markup string.
    rows.addRelationship(*employee, "user", TXCategory::Reference, "_User_");
    // The form shows and edits the name through the path person.name, so the text typed there
    // belongs to the person and not to the employee row.
    rows.addRelationship(*employee, "person", TXCategory::Reference, "Contacts_Person");
    // The form has no master-detail connection over this relationship: the business group and the
    // employee group are both handed to controller 40, which has to bring them together.
    rows.addRelationship(*employee, "business", TXCategory::Reference, "Contacts_Business");
    // Both ends are employees: the target is the class being declared here, given by its full name
    // with the module prefix.
    rows.addRelationship(*employee, "intimateEmployees", TXCategory::ManyToMany, "Contacts_Employee");
    // The name is declared as derived, so it is no attribute to be set; showAs below refers to it
    // by this spelling.
    rows.addDerived(*employee, {{"name", "String"}});
    rows.showAs(*employee, "name");
    // This adds to another class: the profit center holds the list, and the category gives the
    // employee the way back.
    rows.addRelationship(rows.classNamed("ProfitCenter"), "employees", TXCategory::ReferencesWithBack, "Contacts_Employee");

    // The markup is a constant with static lifetime, so its pointer stays valid after this
    // function returns.
    rows.addForm("Employees", ContactsFormIdentifiers::employees, employeesForm);
    // Only the first entry spells out std::tuple; the compiler takes the element type from it and
    // converts the other braces to match. A new entry can go anywhere but in front without naming
    // the type.
    for (auto [key, english, german] : {std::tuple {"Employees", "Employees", "Mitarbeiter"}, {"Business", "Business", "Betrieb"},
             {"Also inactive", "Also inactive", "Auch inaktive"}, {"Drivers only", "Drivers only", "Nur Fahrer"}, {"User", "User", "Benutzer"}})
        rows.addTranslation(key, english, german);
}
