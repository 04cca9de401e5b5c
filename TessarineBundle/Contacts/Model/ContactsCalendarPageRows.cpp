// The calendar's web pages: the visitor's entries of a day, a week, a month or a year, the kinds
// shown and the past switched by their boxes, an entry opened with Edit and a new one of the kind
// chosen made with New; the page of one entry with Save and Delete. The pages' classes
// (Contacts_CalendarPage, Contacts_AppointmentPage) handle the buttons. A row of the list is
// selected by the choice in front of it (draggingEnabled).

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The text closes a brace it never opens and names no identifier, so what is put in front of it
// has to supply both. Elements, group and connections refer to each other by number, and -2 is the
// page's own object: a click on Week runs from owner 6 to target -2 with the outlet fetchWeek,
// while Year ends in fetchAll. Renumbering an element means changing its box and its connections
// too; switch 9 stands in box 18, in the historyButton outlet and in the history action. A closing
// parenthesis directly before a double quote would end the literal.
constexpr const char* calendarPageBody = R"(name = Calendar; title = Calendar; size = "640,560";
    displayGroups = ({ identifier = 1; entityName = Contacts_Event; fetchOnLoad = 0; autoSelect = 0;
        sortKeys = ({ key = date; ascending = 1; }, { key = time; ascending = 1; }); });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Employee:"; editable = 0; },
        { identifier = 3; kind = Value; rect = "0,0,140,22"; label = "From:"; editable = 0; type = 2; format = "%d.%m.%Y"; },
        { identifier = 4; kind = Value; rect = "0,0,140,22"; label = "Until:"; editable = 0; type = 2; format = "%d.%m.%Y"; },
        { identifier = 5; kind = Button; rect = "0,0,80,24"; title = Day; type = 1; },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Week; type = 1; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Month; type = 1; },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Year; type = 1; },
        { identifier = 9; kind = Switch; rect = "0,0,100,22"; items = ("Past"); editable = 1; submitOnClick = 1; },
        { identifier = 10; kind = Switch; rect = "0,0,140,22"; items = ("Appointments"); editable = 1; submitOnClick = 1; },
        { identifier = 11; kind = Switch; rect = "0,0,100,22"; items = ("Memos"); editable = 1; submitOnClick = 1; },
        { identifier = 12; kind = Switch; rect = "0,0,120,22"; items = ("Birthdays"); editable = 1; submitOnClick = 1; },
        { identifier = 13; kind = TableView; rect = "0,0,620,300"; allowsEmptySelection = 1; draggingEnabled = 1;
            columns = ({ key = date; label = Date; width = 100; type = 2; format = "%d.%m.%Y"; }, { key = timeString; label = Time; width = 120; },
            { key = publicSubject; label = Subject; width = 360; }); },
        { identifier = 14; kind = Button; rect = "0,0,90,24"; title = Edit; type = 1; },
        { identifier = 15; kind = PopUp; rect = "0,0,140,24"; items = (Appointment, Memo, Birthday); },
        { identifier = 16; kind = Button; rect = "0,0,90,24"; title = New; type = 1; },
        { identifier = 17; kind = Box; boxType = 1; rect = "0,0,620,24"; elements = (2, 3, 4); },
        { identifier = 18; kind = Box; boxType = 1; rect = "0,0,620,24"; elements = (5, 6, 7, 8, 9); },
        { identifier = 19; kind = Box; boxType = 1; rect = "0,0,620,24"; elements = (10, 11, 12); },
        { identifier = 20; kind = Box; boxType = 1; rect = "0,0,620,24"; elements = (14, 15, 16); },
        { identifier = 21; kind = Box; boxType = 2; rect = "0,0,620,500"; elements = (17, 18, 19, 13, 20); },
        { identifier = 22; kind = Box; boxType = 0; title = Calendar; elements = (21); }
    );
    connections = (
        { kind = TableView; owner = 13; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = -2; target = 1; aspect = eventDisplayGroup; },
        { kind = Outlet; owner = -2; target = 2; aspect = fullnameField; },
        { kind = Outlet; owner = -2; target = 3; aspect = fromField; },
        { kind = Outlet; owner = -2; target = 4; aspect = toField; },
        { kind = Outlet; owner = -2; target = 9; aspect = historyButton; },
        { kind = Outlet; owner = -2; target = 10; aspect = appointmentsButton; },
        { kind = Outlet; owner = -2; target = 11; aspect = memosButton; },
        { kind = Outlet; owner = -2; target = 12; aspect = birthdaysButton; },
        { kind = Outlet; owner = -2; target = 15; aspect = kindPopUp; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = fetchDay; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = fetchWeek; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = fetchMonth; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = fetchAll; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = history; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = selectionClicked; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = selectionClicked; },
        { kind = Action; owner = 12; target = -2; aspect = action; outlet = selectionClicked; },
        { kind = Action; owner = 14; target = -2; aspect = action; outlet = edit; },
        { kind = Action; owner = 16; target = -2; aspect = action; outlet = new; }
    );
})";

// The six fields are tied straight to the entry in group 1, so the page's class needs only the
// outlet eventDisplayGroup and no outlet for a single field. A moment is split over two attributes
// with a format of their own: an end on 3 May at 14:30 shows 03.05. with its year in field 5
// (toDate) and 14:30 in field 6 (toTime). The numbers count within this page alone; 5 is the Day
// button on the calendar page and the last day here. The group does not fetch on loading, so the
// entry has to be put into it.
constexpr const char* appointmentPageBody = R"(name = Appointment; title = Appointment; size = "480,280";
    displayGroups = ({ identifier = 1; entityName = Contacts_Event; fetchOnLoad = 0; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,320,22"; label = "Subject:"; editable = 1; },
        { identifier = 3; kind = Value; rect = "0,0,140,22"; label = "First day:"; editable = 1; type = 2; format = "%d.%m.%Y"; },
        { identifier = 4; kind = Value; rect = "0,0,100,22"; label = "From:"; editable = 1; type = 2; format = "%H:%M"; },
        { identifier = 5; kind = Value; rect = "0,0,140,22"; label = "Last day:"; editable = 1; type = 2; format = "%d.%m.%Y"; },
        { identifier = 6; kind = Value; rect = "0,0,100,22"; label = "Until:"; editable = 1; type = 2; format = "%H:%M"; },
        { identifier = 7; kind = Value; rect = "0,0,320,22"; label = "Remark:"; editable = 1; },
        { identifier = 8; kind = Button; rect = "0,0,90,24"; title = Save; type = 1; },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Delete; type = 1; },
        { identifier = 10; kind = Box; boxType = 1; rect = "0,0,460,24"; elements = (3, 4); },
        { identifier = 11; kind = Box; boxType = 1; rect = "0,0,460,24"; elements = (5, 6); },
        { identifier = 12; kind = Box; boxType = 1; rect = "0,0,200,24"; elements = (8, 9); },
        { identifier = 13; kind = Box; boxType = 2; rect = "0,0,460,220"; elements = (2, 10, 11, 7, 12); },
        { identifier = 14; kind = Box; boxType = 0; title = Appointment; elements = (13); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = subject; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = date; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = time; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = toDate; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = toTime; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = remark; },
        { kind = Outlet; owner = -2; target = 1; aspect = eventDisplayGroup; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = save; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = delete; }
    );
})";

} // namespace

// Adds both pages first and then the texts they show, all to the one collection passed in by
// reference. The order is part of the result, since rows keep their identities only while later
// ones stay behind them: an entry put between existing ones moves those after it. New pages and
// texts therefore belong behind the present rows.
void addCalendarPageRows(ContactsMetaRows& rows)
{
    // The identifier is handed over separately because the page text has none of its own. The
    // first argument is a key as well: the loop below translates CalendarPage to Calendar and
    // Kalender, so renaming it here calls for the same change there.
    rows.addPage("CalendarPage", ContactsFormIdentifiers::calendarPage, calendarPageBody);
    // This page works on Contacts_Event, the same entity as the list of the calendar page, so an
    // entry chosen there can be shown here whichever fields it has filled. Identifier and text
    // have to stay paired as they are, since the text itself does not tell which page it is.
    rows.addPage("AppointmentPage", ContactsFormIdentifiers::appointmentPage, appointmentPageBody);
    // Only the first entry spells out std::tuple, and it has to: the element type of the list is
    // deduced from it, and the plain braces after it are converted to that type. If another entry
    // is moved to the front, it must take the std::tuple along or the loop no longer compiles. The
    // keys are the texts as the pages write them, colon included, except for the two page names.
    // Month and Week, also buttons of the calendar page, get their texts in addCalendarRows.
    for (auto [key, english, german] : {std::tuple {"CalendarPage", "Calendar", "Kalender"}, {"AppointmentPage", "Appointment", "Termin"},
             {"Employee:", "Employee:", "Mitarbeiter:"}, {"Day", "Day", "Tag"}, {"Year", "Year", "Jahr"}, {"Past", "Past", "Vergangenheit"},
             {"First day:", "First day:", "Erster Tag:"}, {"Last day:", "Last day:", "Letzter Tag:"}, {"Remark:", "Remark:", "Bemerkung:"}})
        rows.addTranslation(key, english, german);
}
