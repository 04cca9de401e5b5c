// The calendar: the overview of the employees' entries a month or a week at a time, the list of
// appointments, the entry viewer, and to-do items with their entries and sources.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The user groups choosing the employees, whose selection is shown, the to-do list and the
// exchange with other calendar programs on the left; the navigation, the kinds shown and the kind of a new entry above the calendar view.
constexpr const char* calendarForm = R"({
    identifier = CONTACTS-CALENDAR; name = Calendar; title = Calendar; size = "980,660";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = CalendarOverviewController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Employee; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_Business; fetchOnLoad = 1; },
                     { identifier = 3; entityName = TXGroup; autoSelect = 0; },
                     { identifier = 4; entityName = Contacts_ToDoItem; autoSelect = 0; });
    elements = (
        { identifier = 5; kind = TableView; rect = "0,0,230,110"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Groups; width = 210; }); },
        { identifier = 6; kind = TableView; rect = "0,0,230,170"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Employees; width = 210; }); },
        { identifier = 7; kind = TableView; rect = "0,0,230,170"; allowsEmptySelection = 1;
            columns = ({ key = subject; label = "To-Do Items"; width = 150; }, { key = completionString; label = Done; width = 60; }); },
        { identifier = 8; kind = Switch; rect = "0,0,200,22"; items = ("All employees"); editable = 1; },
        { identifier = 9; kind = Switch; rect = "0,0,200,22"; items = ("Also completed"); editable = 1; },
        { identifier = 10; kind = Button; rect = "0,0,100,24"; title = "New To-Do"; },
        { identifier = 31; kind = Button; rect = "0,0,80,24"; title = Export; },
        { identifier = 32; kind = Button; rect = "0,0,80,24"; title = Import; },
        { identifier = 33; kind = Switch; rect = "0,0,160,22"; items = ("Export by mail"); editable = 1; },
        { identifier = 34; kind = Box; boxType = 1; elements = (31, 32); },
        { identifier = 11; kind = Box; boxType = 2; elements = (5, 8, 6, 7, 9, 10, 34, 33); },
        { identifier = 12; kind = Button; rect = "0,0,40,24"; title = "<"; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Month; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Week; },
        { identifier = 15; kind = Button; rect = "0,0,40,24"; title = ">"; },
        { identifier = 16; kind = PopUp; rect = "0,0,150,24"; label = "New:"; items = (Appointment, Meeting, Memo, Birthday, Absence, Vacation); },
        { identifier = 17; kind = Button; rect = "0,0,80,24"; title = Print; },
        { identifier = 18; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 19; kind = Box; boxType = 1; elements = (12, 13, 14, 15, 16, 17, 18); },
        { identifier = 20; kind = Switch; rect = "0,0,90,22"; items = (Memos); editable = 1; },
        { identifier = 21; kind = Switch; rect = "0,0,120,22"; items = (Appointments); editable = 1; },
        { identifier = 22; kind = Switch; rect = "0,0,120,22"; items = ("Absences"); editable = 1; },
        { identifier = 23; kind = Switch; rect = "0,0,100,22"; items = (Birthdays); editable = 1; },
        { identifier = 24; kind = Switch; rect = "0,0,110,22"; items = ("Multi-colour"); editable = 1; },
        { identifier = 25; kind = Switch; rect = "0,0,80,22"; items = (Details); editable = 1; },
        { identifier = 26; kind = Switch; rect = "0,0,120,22"; items = ("Print screen"); editable = 1; },
        { identifier = 27; kind = Box; boxType = 1; elements = (20, 21, 22, 23, 24, 25, 26); },
        { identifier = 28; kind = Image; rect = "0,0,700,520"; instanceOf = SRCalendarView; hExpand = 1; vExpand = 1; },
        { identifier = 29; kind = Box; boxType = 2; elements = (19, 27, 28); },
        { identifier = 30; kind = Box; boxType = 1; elements = (11, 29); }
    );
    connections = (
        { kind = TableView; owner = 5; target = 3; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 4; aspect = displayGroup; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "fetchEmployeesForSelectedGroups:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "qualifyToDoItems:"; },
        { kind = Action; owner = 10; target = 40; aspect = action; outlet = "createToDoItem:"; },
        { kind = Action; owner = 12; target = 40; aspect = action; outlet = "previous:"; },
        { kind = Action; owner = 13; target = 40; aspect = action; outlet = "setMonthMode:"; },
        { kind = Action; owner = 14; target = 40; aspect = action; outlet = "setWeekMode:"; },
        { kind = Action; owner = 15; target = 40; aspect = action; outlet = "next:"; },
        { kind = Action; owner = 17; target = 40; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 18; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 20; target = 40; aspect = action; outlet = "validateCellDics:"; },
        { kind = Action; owner = 21; target = 40; aspect = action; outlet = "validateCellDics:"; },
        { kind = Action; owner = 22; target = 40; aspect = action; outlet = "validateCellDics:"; },
        { kind = Action; owner = 23; target = 40; aspect = action; outlet = "validateCellDics:"; },
        { kind = Action; owner = 24; target = 40; aspect = action; outlet = "validateCellDics:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = businessDisplayGroup; },
        { kind = Outlet; owner = 40; target = 3; aspect = groupDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = toDoItemDisplayGroup; },
        { kind = Outlet; owner = 40; target = 28; aspect = calendarView; },
        { kind = Outlet; owner = 40; target = 16; aspect = selPopUp; },
        { kind = Outlet; owner = 40; target = 8; aspect = showNonGroupEmployeesSwitch; },
        { kind = Outlet; owner = 40; target = 9; aspect = alsoCompleteSwitch; },
        { kind = Outlet; owner = 40; target = 20; aspect = showMemosSwitch; },
        { kind = Outlet; owner = 40; target = 21; aspect = showAppointmentsSwitch; },
        { kind = Outlet; owner = 40; target = 22; aspect = showHolidayIlnessSwitch; },
        { kind = Outlet; owner = 40; target = 23; aspect = showBirthDaySwitch; },
        { kind = Outlet; owner = 40; target = 24; aspect = multiColorSwitch; },
        { kind = Outlet; owner = 40; target = 25; aspect = detailsSwitch; },
        { kind = Outlet; owner = 40; target = 26; aspect = printScreenSwitch; },
        { kind = Action; owner = 31; target = 40; aspect = action; outlet = "export:"; },
        { kind = Action; owner = 32; target = 40; aspect = action; outlet = "import:"; },
        { kind = Outlet; owner = 40; target = 33; aspect = mailSwitch; }
    );
})";

// The appointments and meetings of a period, of the selected employee only when one is chosen.
constexpr const char* appointmentsForm = R"({
    identifier = CONTACTS-APPOINTMENTS; name = Appointments; title = Appointments; size = "720,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = AppointmentsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Event; },
                     { identifier = 2; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,700,110"; allowsEmptySelection = 1; columns = ({ key = name; label = Employee; width = 660; }); },
        { identifier = 4; kind = Value; rect = "0,0,200,22"; label = "From:"; },
        { identifier = 5; kind = Value; rect = "0,0,200,22"; label = "To:"; },
        { identifier = 6; kind = TableView; rect = "0,0,700,260";
            columns = ({ key = date; label = Date; width = 100; type = 2; format = "%d.%m.%Y"; }, { key = timeString; label = Time; width = 110; },
            { key = publicSubject; label = Subject; width = 300; }, { key = employee.name; label = Employee; width = 170; }); },
        { identifier = 7; kind = Button; rect = "0,0,110,24"; title = Search; },
        { identifier = 8; kind = Button; rect = "0,0,110,24"; title = "New Appointment"; },
        { identifier = 9; kind = Button; rect = "0,0,110,24"; title = "New Meeting"; },
        { identifier = 10; kind = Button; rect = "0,0,110,24"; title = Open; },
        { identifier = 11; kind = Button; rect = "0,0,110,24"; title = Save; },
        { identifier = 15; kind = Button; rect = "0,0,110,24"; title = Persons; },
        { identifier = 16; kind = Button; rect = "0,0,110,24"; title = Companies; },
        { identifier = 12; kind = Box; boxType = 1; elements = (4, 5, 7); },
        { identifier = 13; kind = Box; boxType = 1; elements = (8, 9, 10, 15, 16, 11); },
        { identifier = 14; kind = Box; boxType = 2; elements = (3, 12, 6, 13); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 7; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "addAppointment:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "addMeeting:"; },
        { kind = Action; owner = 10; target = 40; aspect = action; outlet = "openEvent:"; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 15; target = 40; aspect = action; outlet = "showPersons:"; },
        { kind = Action; owner = 16; target = 40; aspect = action; outlet = "showCompanies:"; },
        { kind = DragHandler; owner = 6; target = 40; aspect = handler; },
        { kind = Outlet; owner = 40; target = 1; aspect = eventDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = fromField; },
        { kind = Outlet; owner = 40; target = 5; aspect = toField; }
    );
})";

// The birthdays with their persons; a person dragged from the persons form onto a birthday
// becomes its person.
constexpr const char* birthdaysForm = R"({
    identifier = CONTACTS-BIRTHDAYS; name = Birthdays; title = Birthdays; size = "600,440";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = BirthdaysController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Birthday; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,580,340";
            columns = ({ key = date; label = Date; width = 100; type = 2; format = "%d.%m.%Y"; }, { key = subject; label = Subject; width = 240; },
            { key = person.name; label = Person; width = 220; }); },
        { identifier = 3; kind = Button; rect = "0,0,110,24"; title = Persons; },
        { identifier = 4; kind = Button; rect = "0,0,110,24"; title = Save; },
        { identifier = 5; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 6; kind = Box; boxType = 2; elements = (2, 5); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = DragHandler; owner = 2; target = 40; aspect = handler; },
        { kind = Action; owner = 3; target = 40; aspect = action; outlet = "showPersons:"; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = birthdayDisplayGroup; }
    );
})";

} // namespace

// The designated viewer of every calendar entry, titled with the entry's kind, on two pages: its
// day and times, subject, remark, privacy, contact and alternate location; the documents, mails
// and objects linked to it (dropped there from the desktop, a mail program or other forms). The
// alternate location's address is written in a window of its own, opened by "Other place".
std::string calendarEntryViewer(const char* identifier, const char* name, const CalendarEntryViewerParts& more)
{
    // The leading std::string makes every + a string concatenation. The parts in more are pasted
    // behind the last item of a list that is already filled, so controllers, displayGroups, pages
    // and connections must each be empty or begin with a comma, and must not reuse a number taken
    // here, such as 30 to 32 for controllers. Prefixes join the nested forms: a page reaches the
    // outer group 1 as event_1, and the outer form reaches the subject field 2 of the first page
    // as details_2. Changing formPrefix breaks those references, also the ones handed to
    // linksContainerPage.
    return std::string("{\n    identifier = ") + identifier + "; name = " + name + R"(; title = Entry; size = "580,480"; formPrefix = event;
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = EventInfoController; }, { identifier = 31; className = EventController; },
        { identifier = 32; className = EventLinksController; })" + more.controllers + R"();
    anchorDisplayGroup = { identifier = 1; entityName = )" + more.entityName + R"(; };
    displayGroups = ({ identifier = 6; entityName = TXRelation; autoSelect = 0; })" + more.displayGroups + R"();
    subForms = ({ identifier = 28; title = "Other place"; form = {
        identifier = contactsEventLocation;
        anchorDisplayGroup = { identifier = 1; entityName = Contacts_Event; };
        elements = (
            { identifier = 2; kind = Value; rect = "0,0,520,22"; label = "Street:"; },
            { identifier = 3; kind = Value; rect = "0,0,110,22"; label = "ZIP:"; },
            { identifier = 4; kind = Value; rect = "0,0,360,22"; label = "City:"; },
            { identifier = 5; kind = Box; boxType = 1; elements = (3, 4); },
            { identifier = 6; kind = Box; boxType = 2; elements = (2, 5); }
        );
        connections = (
            { kind = Value; owner = 2; target = 1; aspect = value; outlet = alternateLocation.street; },
            { kind = Value; owner = 3; target = 1; aspect = value; outlet = alternateLocation.zip; },
            { kind = Value; owner = 4; target = 1; aspect = value; outlet = alternateLocation.city; }
        ); }; });
    elements = (
        { identifier = 29; kind = TabView; rect = "0,0,560,400"; pages = (
            { label = Details; uiform = { identifier = contactsEventViewer-Details; formPrefix = details;
                elements = (
                    { identifier = 2; kind = Value; rect = "0,0,520,22"; label = "Subject:"; },
                    { identifier = 3; kind = Value; rect = "0,0,140,22"; label = "Date:"; type = 2; format = "%d.%m.%Y"; },
                    { identifier = 4; kind = Value; rect = "0,0,140,22"; label = "To:"; type = 2; format = "%d.%m.%Y"; },
                    { identifier = 5; kind = Value; rect = "0,0,100,22"; label = "From:"; type = 2; format = "%H:%M"; },
                    { identifier = 6; kind = Value; rect = "0,0,100,22"; label = "Until:"; type = 2; format = "%H:%M"; },
                    { identifier = 7; kind = Value; rect = "0,0,520,60"; label = "Remark:"; },
                    { identifier = 8; kind = Switch; rect = "0,0,120,22"; items = (Private); editable = 1; },
                    { identifier = 10; kind = Box; boxType = 1; elements = (3, 4); },
                    { identifier = 11; kind = Box; boxType = 1; elements = (5, 6); },
                    { identifier = 13; kind = Value; rect = "0,0,400,22"; label = "Contact:"; editable = 0; },
                    { identifier = 14; kind = Value; rect = "0,0,400,22"; label = "Street:"; editable = 0; },
                    { identifier = 15; kind = Value; rect = "0,0,400,22"; label = "City:"; editable = 0; },
                    { identifier = 16; kind = Button; rect = "0,0,100,24"; title = Contact; },
                    { identifier = 17; kind = Button; rect = "0,0,100,24"; title = Persons; },
                    { identifier = 18; kind = Button; rect = "0,0,100,24"; title = Companies; },
                    { identifier = 19; kind = Button; rect = "0,0,100,24"; title = "Other place"; },
                    { identifier = 20; kind = Button; rect = "0,0,100,24"; title = "No other place"; },
                    { identifier = 21; kind = Button; rect = "0,0,100,24"; title = Location; },
                    { identifier = 25; kind = Box; boxType = 1; elements = (13, 16); },
                    { identifier = 26; kind = Box; boxType = 1; elements = (17, 18, 19, 20, 21); },
                    { identifier = 12; kind = Box; boxType = 2; elements = (2, 10, 11, 7, 8, 25, 14, 15, 26); }
                );
                connections = (
                    { kind = Value; owner = 2; target = event_1; aspect = value; outlet = subject; },
                    { kind = Value; owner = 3; target = event_1; aspect = value; outlet = date; },
                    { kind = Value; owner = 4; target = event_1; aspect = value; outlet = toDate; },
                    { kind = Value; owner = 5; target = event_1; aspect = value; outlet = time; },
                    { kind = Value; owner = 6; target = event_1; aspect = value; outlet = toTime; },
                    { kind = Value; owner = 7; target = event_1; aspect = value; outlet = remark; },
                    { kind = Value; owner = 8; target = event_1; aspect = value; outlet = private; },
                    { kind = Value; owner = 13; target = event_1; aspect = value; outlet = contact.name; },
                    { kind = Value; owner = 14; target = event_1; aspect = value; outlet = alternateLocation.street; },
                    { kind = Value; owner = 15; target = event_1; aspect = value; outlet = alternateLocation.city; },
                    { kind = Action; owner = 16; target = event_30; aspect = action; outlet = "showContact:"; },
                    { kind = Action; owner = 17; target = event_30; aspect = action; outlet = "showPersons:"; },
                    { kind = Action; owner = 18; target = event_30; aspect = action; outlet = "showCompanies:"; },
                    { kind = Action; owner = 19; target = event_30; aspect = action; outlet = "showAlternateLocation:"; },
                    { kind = Action; owner = 20; target = event_30; aspect = action; outlet = "removeAlternateLocation:"; },
                    { kind = Action; owner = 21; target = event_30; aspect = action; outlet = "showLocation:"; }
                ); }; },
            )" + linksContainerPage("contactsEventViewer-Links", "340", "event_6", "event_32") + more.pages + R"(
        ); },
        { identifier = 22; kind = Button; rect = "0,0,100,24"; title = "Make appointment"; },
        { identifier = 23; kind = Button; rect = "0,0,100,24"; title = Reminder; },
        { identifier = 24; kind = Button; rect = "0,0,100,24"; title = Print; },
        { identifier = 9; kind = Button; rect = "0,0,100,24"; title = Save; },
        { identifier = 27; kind = Box; boxType = 1; elements = (22, 23, 24, 9); },
        { identifier = 5; kind = Box; boxType = 2; elements = (29, 27); }
    );
    connections = (
        { kind = MasterDetail; owner = 6; target = 1; aspect = parent; outlet = sources; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 22; target = 30; aspect = action; outlet = "mutateToAppointment:"; },
        { kind = Action; owner = 23; target = 30; aspect = action; outlet = "alert:"; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = "generatePDF:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = eventDisplayGroup; },
        { kind = Outlet; owner = 30; target = details_13; aspect = contactField; },
        { kind = Outlet; owner = 30; target = details_14; aspect = streetField; },
        { kind = Outlet; owner = 30; target = details_15; aspect = cityField; },
        { kind = Outlet; owner = 30; target = details_4; aspect = toField; },
        { kind = Outlet; owner = 30; target = details_2; aspect = subjectField; },
        { kind = Outlet; owner = 31; target = 1; aspect = eventDisplayGroup; },
        { kind = Outlet; owner = 31; target = 29; aspect = tabView; },
        { kind = SubForm; owner = 28; target = 1; aspect = anchor; },
        { kind = Outlet; owner = 30; target = 28; aspect = locationForm; },
        { kind = Outlet; owner = 32; target = 1; aspect = eventDisplayGroup; },
        { kind = Outlet; owner = 32; target = 6; aspect = relationDisplayGroup; },
        { kind = Outlet; owner = 32; target = links_1; aspect = view; })" + more.connections + R"(
    );
})";
}

namespace {

// The to-do items the user owns or must do, from a day on, of one employee when chosen.
constexpr const char* toDoItemsForm = R"({
    identifier = CONTACTS-TODO-ITEMS; name = "To-Do Items"; title = "To-Do Items"; size = "700,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = ToDoItemManagerController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_ToDoItem; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,680,110"; allowsEmptySelection = 1; columns = ({ key = name; label = Employee; width = 640; }); },
        { identifier = 4; kind = Value; rect = "0,0,200,22"; label = "From:"; },
        { identifier = 5; kind = Switch; rect = "0,0,160,22"; items = ("Also completed"); editable = 1; },
        { identifier = 6; kind = Button; rect = "0,0,110,24"; title = Search; },
        { identifier = 7; kind = TableView; rect = "0,0,680,270"; allowsEmptySelection = 1;
            columns = ({ key = subject; label = Subject; width = 250; }, { key = employee.name; label = Employee; width = 160; },
            { key = complexityString; label = Complexity; width = 90; }, { key = completionString; label = Done; width = 70; },
            { key = creation; label = Created; width = 80; type = 2; format = "%d.%m.%Y"; }); },
        { identifier = 8; kind = Button; rect = "0,0,110,24"; title = "New To-Do"; },
        { identifier = 9; kind = Button; rect = "0,0,110,24"; title = Print; },
        { identifier = 10; kind = Button; rect = "0,0,110,24"; title = Save; },
        { identifier = 11; kind = Box; boxType = 1; elements = (4, 5, 6); },
        { identifier = 12; kind = Box; boxType = 1; elements = (8, 9, 10); },
        { identifier = 13; kind = Box; boxType = 2; elements = (3, 11, 7, 12); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 5; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 6; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 8; target = 40; aspect = action; outlet = "add:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = toDoItemDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 40; target = 4; aspect = fromField; },
        { kind = Outlet; owner = 40; target = 5; aspect = alsoCompleteSwitch; }
    );
})";

// The designated viewer of a to-do item on two pages: subject, remark, complexity and completion,
// its entries and the employees it can be handed on to; the documents, mails and objects linked
// to it (dropped there from the desktop, a mail program or other forms).
std::string toDoItemViewer()
{
    // Both pop-ups store the index of the chosen item, not its text: choosing "50%" writes 2 into
    // completion, and "schwer" writes 3 into complexity. Inserting or reordering choices therefore
    // changes what stored items mean; a new one belongs at the end. Entries and links follow the
    // item through the MasterDetail connections of groups 3 and 6, whereas group 2 fetches the
    // employees by itself. Inside the pages the outer objects carry the prefix item_, as in
    // item_1. Controller 30 also serves the links page, which is why it is passed as item_30 and
    // has the relationDisplayGroup and view outlets.
    return R"({
    identifier = contactsToDoItemViewer; name = ContactsToDoItemViewer; title = "To-Do Item"; size = "580,600"; formPrefix = item;
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ToDoItemController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_ToDoItem; };
    displayGroups = ({ identifier = 2; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 3; entityName = Contacts_ToDoItemEntry; },
                     { identifier = 6; entityName = TXRelation; autoSelect = 0; });
    elements = (
        { identifier = 17; kind = TabView; rect = "0,0,560,510"; pages = (
            { label = Details; uiform = { identifier = contactsToDoItemViewer-Details; formPrefix = details;
                elements = (
                    { identifier = 4; kind = Value; rect = "0,0,520,22"; label = "Subject:"; },
                    { identifier = 5; kind = Value; rect = "0,0,520,22"; label = "Employee:"; editable = 0; },
                    { identifier = 6; kind = PopUp; rect = "0,0,140,24"; label = "Complexity:"; items = (einfach, fair, komplex, schwer); },
                    { identifier = 7; kind = PopUp; rect = "0,0,100,24"; label = "Done:"; items = ("0%", "25%", "50%", "75%", "100%"); },
                    { identifier = 8; kind = Value; rect = "0,0,520,60"; label = "Remark:"; },
                    { identifier = 9; kind = TableView; rect = "0,0,540,110"; allowsEmptySelection = 1;
                        columns = ({ key = creation; label = Date; width = 100; type = 2; format = "%d.%m.%Y"; }, { key = text; label = Entry; width = 400; editable = 1; }); },
                    { identifier = 10; kind = TableView; rect = "0,0,540,120"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = Employee; width = 300; }, { key = user.username; label = User; width = 200; }); },
                    { identifier = 14; kind = Box; boxType = 1; elements = (6, 7); },
                    { identifier = 16; kind = Box; boxType = 2; elements = (4, 5, 14, 8, 9, 10); }
                );
                connections = (
                    { kind = Value; owner = 4; target = item_1; aspect = value; outlet = subject; },
                    { kind = Value; owner = 5; target = item_1; aspect = value; outlet = employee.name; },
                    { kind = PopUp; owner = 6; target = item_1; aspect = selectedIndex; outlet = complexity; },
                    { kind = PopUp; owner = 7; target = item_1; aspect = selectedIndex; outlet = completion; },
                    { kind = Value; owner = 8; target = item_1; aspect = value; outlet = remark; },
                    { kind = TableView; owner = 9; target = item_3; aspect = displayGroup; },
                    { kind = TableView; owner = 10; target = item_2; aspect = displayGroup; }
                ); }; },
            )" + linksContainerPage("contactsToDoItemViewer-Links", "450", "item_6", "item_30") + R"(
        ); },
        { identifier = 11; kind = Button; rect = "0,0,110,24"; title = "Hand on"; },
        { identifier = 12; kind = Button; rect = "0,0,110,24"; title = Print; },
        { identifier = 13; kind = Button; rect = "0,0,110,24"; title = Save; },
        { identifier = 15; kind = Box; boxType = 1; elements = (11, 12, 13); },
        { identifier = 18; kind = Box; boxType = 2; elements = (17, 15); }
    );
    connections = (
        { kind = MasterDetail; owner = 3; target = 1; aspect = parent; outlet = entries; },
        { kind = MasterDetail; owner = 6; target = 1; aspect = parent; outlet = sources; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = "submit:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "generatePDF:"; },
        { kind = Action; owner = 13; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = ownerDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 30; target = details_4; aspect = subjectField; },
        { kind = Outlet; owner = 30; target = 6; aspect = relationDisplayGroup; },
        { kind = Outlet; owner = 30; target = links_1; aspect = view; }
    );
})";
}

} // namespace

// Registers the to-do classes first, then the forms, viewers and texts that name them. The class
// Event is not added here but looked up by name, so its rows must be in the collection before this
// function runs. The sequence of calls matters beyond that: rows added later stay behind earlier
// ones, which keep their identities, so an addition belongs at the end of the function and not
// beside its relatives. That is also why forms and translations come in two rounds.
void addCalendarRows(ContactsMetaRows& rows)
{
    auto item = rows.addClass("ToDoItem", nullptr, {{"subject", "String"}, {"remark", "String"}, {"complexity", "Integer"}, {"completion", "Integer"}});
    // Owner and employee are kept apart because the one an item belongs to need not be the one who
    // has to do it, and the list of to-do items covers both cases. The owner is a user account,
    // the employee below a record of this bundle; the two meet in the viewer, whose table of
    // employees shows user.username beside the name. The target is given by its full name, here
    // one without the bundle's prefix.
    rows.addRelationship(*item, "owner", TXCategory::Reference, "_User_");
    // The forms follow this relationship by key path: employee.name is a column of the to-do list
    // and the read-only field 5 of the viewer's first page. Renaming the relationship means
    // changing both texts. As that field cannot be edited, the viewer offers another way to a
    // different employee, namely the table of employees together with the "Hand on" button, which
    // calls submit: on the item's controller.
    rows.addRelationship(*item, "employee", TXCategory::Reference, "Contacts_Employee");
    // Entries are a class of their own so that one item can hold a series of them, each shown in
    // the viewer as a row with its date of creation. The text is edited directly in that table,
    // whose column is marked editable, and there is no separate form for an entry in the to-do
    // forms above. The class is added before the relationship that names it as its target.
    auto entry = rows.addClass("ToDoItemEntry", nullptr, {{"text", "String"}});
    // The viewer's group 3 finds the entries through this name: its MasterDetail connection has
    // the outlet entries and the item's group as its target, so the table changes with the item
    // shown. A different name here would have to be carried into that connection. Unlike owner and
    // employee, which are plain references, this relationship has the category AttributesWithBack.
    // The target is passed as prefixed text although the new class is at hand in entry, because
    // addRelationship takes it by name.
    rows.addRelationship(*item, "entries", TXCategory::AttributesWithBack, "Contacts_ToDoItemEntry");
    // These are the readable counterparts of complexity and completion. The tables name the
    // strings, complexityString and completionString in the to-do list and completionString in the
    // calendar, while the pop-ups of the viewer work on the integers. They are added as derived
    // and not in the list given to addClass, so a form should offer them for display and leave
    // changes to the two numbers. Whoever changes the choices of the pop-ups has to keep these
    // texts in step.
    rows.addDerived(*item, {{"complexityString", "String"}, {"completionString", "String"}});
    // Names the attribute that represents an item. It must be one that the class has, and subject
    // is the natural choice, as it is also the first column of both to-do tables and the first
    // field of the viewer. The name is plain text again and has to follow a renaming of the
    // attribute.
    rows.showAs(*item, "subject");
    // An entry has no subject, only the text declared for it above, so that attribute represents
    // it. This is the one use of the entry handle after the class has been added, since the
    // relationship goes by name.
    rows.showAs(*entry, "text");

    // The form text carries its own identifier beside the constant passed here, so a change to one
    // calls for a look at the other. The last argument is the same for all four forms of this
    // function. In the form most actions go to controller 40, but Save goes to -2, the
    // FBMarkupController. Switches 20 to 24 each call validateCellDics: when clicked, whereas
    // Details and "Print screen" have no action and are known to the controller only by their
    // outlets. Only the business group fetches on loading; the other three are left for something
    // else to fill.
    rows.addForm("Calendar", ContactsFormIdentifiers::calendar, calendarForm, "Calendar");
    // The two date fields are not tied to any display group; the controller knows them as
    // fromField and toField and has to take the period from there when Search calls fetch:. The
    // employee table allows an empty selection and its group selects nothing by itself, so the
    // form opens without an employee chosen, which means a search over all of them. Table 6 has
    // the controller as its drag handler, which is what the Persons and Companies buttons go with:
    // they call showPersons: and showCompanies: on the same object.
    rows.addForm("Appointments", ContactsFormIdentifiers::appointments, appointmentsForm, "Calendar");
    // Identifier and name appear twice, once for the row and once for calendarEntryViewer, which
    // writes them into the text; both pairs have to agree. The empty braces give a
    // CalendarEntryViewerParts with nothing set by this caller, so the viewer consists of the
    // common parts and whatever that type has as defaults. The string is a temporary: the pointer
    // from c_str() is valid until the end of this statement, long enough for the call, but must
    // not be kept in a variable for later use.
    rows.addViewer(rows.classNamed("Event"), "ContactsEventViewer", ContactsFormIdentifiers::eventViewer,
        calendarEntryViewer(ContactsFormIdentifiers::eventViewer, "ContactsEventViewer", {}).c_str());
    for (auto [key, english, german] : {std::tuple {"Calendar", "Calendar", "Kalender"}, {"Appointments", "Appointments", "Termine"},
             {"Groups", "Groups", "Gruppen"}, {"To-Do Items", "To-Do Items", "Aufgaben"},
             {"Done", "Done", "Erledigt"}, {"All employees", "All employees", "Alle Mitarbeiter"},
             {"Also completed", "Also completed", "Auch erledigte"}, {"New To-Do", "New To-Do", "Neue Aufgabe"}, {"Month", "Month", "Monat"},
             {"Week", "Week", "Woche"}, {"New", "New", "Neu"}, {"Appointment", "Appointment", "Termin"}, {"Meeting", "Meeting", "Besprechung"},
             {"Memo", "Memo", "Notiz"}, {"Birthday", "Birthday", "Geburtstag"}, {"Absence", "Absence", "Abwesenheit"},
             {"Memos", "Memos", "Notizen"}, {"Absences", "Absences", "Abwesenheiten"}, {"Birthdays", "Birthdays", "Geburtstage"},
             {"Multi-colour", "Multi-colour", "Mehrfarbig"}, {"Details", "Details", "Details"}, {"Print screen", "Print screen", "Bildschirm drucken"},
             {"Untitled", "Untitled", "Ohne Titel"}, {"absent", "absent", "abwesend"}, {"Firstname", "First name", "Vorname"},
             {"Lastname", "Last name", "Nachname"}, {"Yes", "Yes", "Ja"}, {"No", "No", "Nein"},
             {"New Appointment", "New Appointment", "Neuer Termin"}, {"New Meeting", "New Meeting", "Neue Besprechung"}, {"Open", "Open", "Öffnen"},
             {"Date", "Date", "Datum"}, {"Time", "Time", "Zeit"}, {"Until", "Until", "Bis"},
             {"Private", "Private", "Privat"}, {"Entry", "Entry", "Eintrag"}, {"ToDoItem", "To-Do Item", "Aufgabe"}})
        rows.addTranslation(key, english, german);
    // Later rows stay behind the earlier ones, which keep their identities.
    rows.addForm("Birthdays", ContactsFormIdentifiers::birthdays, birthdaysForm, "Calendar");
    // The switch "Also completed" and the Search button call the same action, fetch:, so ticking
    // the switch renews the list at once, while a new day in the From field waits for Search. The
    // controller gets both the field and the switch as outlets and has to read them during the
    // fetch. The employee table may stay without a selection, and then the list is not narrowed to
    // one employee. The item group has no fetchOnLoad, unlike the one for employees.
    rows.addForm("To-Do Items", ContactsFormIdentifiers::toDoItems, toDoItemsForm, "Calendar");
    rows.addViewer(rows.classNamed("ToDoItem"), "ContactsToDoItemViewer", ContactsFormIdentifiers::toDoItemViewer, toDoItemViewer().c_str());
    for (auto [key, english, german] : {std::tuple {"Contact", "Contact", "Kontakt"}, {"Other place", "Other place", "Anderer Ort"},
             {"No other place", "No other place", "Kein anderer Ort"}, {"Location", "Location", "Ort"},
             {"Make appointment", "Make appointment", "Zum Termin machen"}, {"Reminder", "Reminder", "Erinnerung"},
             {"Vacations from:", "Vacations from:", "Urlaube ab:"}, {"Illnesses from:", "Illnesses from:", "Krankheiten ab:"},
             {"Year:", "Year:", "Jahr:"}, {"Days of illness:", "Days of illness:", "Krankheitstage:"},
             {"Hand on", "Hand on", "Weitergeben"}, {"Complexity", "Complexity", "Aufwand"}, {"Created", "Created", "Angelegt"},
             {"To-Do Item", "To-Do Item", "Aufgabe"}, {"Holiday", "Vacation", "Urlaub"}})
        rows.addTranslation(key, english, german);
}

// What the calendar exchanges with other calendar programs: the employees who keep their calendar
// in another one get the appointments saved for them by mail.
void addCalendarExchangeRows(ContactsMetaRows& rows)
{
    // Employee is not added here but extended, so the class has to be in the collection before
    // this function is called. The attribute is kept on the employee and not on the single entry,
    // which makes the exchange a setting for a whole calendar. It is an Integer like the other
    // numbers in these rows, and the name calendarToWeb is the one that forms and code have to use
    // for it.
    rows.addAttributes(rows.classNamed("Employee"), {{"calendarToWeb", "Integer"}});
    // Both texts belong to the calendar form: Export is the title of button 31, which calls
    // export: on the controller, and "Export by mail" is the item of switch 33. That switch has no
    // action of its own; the controller gets it as the outlet mailSwitch, so a click on it sends
    // nothing by itself. The keys have to match the form's text exactly, blanks included. As in
    // the other lists, the first entry carries std::tuple to fix the element type.
    for (auto [key, english, german] : {std::tuple {"Export", "Export", "Exportieren"}, {"Export by mail", "Export by mail", "Per Mail exportieren"}})
        rows.addTranslation(key, english, german);
}
