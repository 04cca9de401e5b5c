// The calendar's web pages on the web host (a free port, 127.0.0.1) over the program's database
// with the contacts module: an employee's entries of a day, a week, a month and a year, the kinds
// switched, entries opened, made, saved and deleted over HTTP; every page passes the HTML checker,
// what was stored is read back with SQLite. The days expected are counted here from the clock of
// the test's own zone with the C library, whatever zone the test runs in.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Values/Date.h"
#include "Tessarine/Controller/WebServiceLauncher.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Tessarine/tests/WebHostTestSupport.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <sqlite3.h>

namespace {

// A day counted from today in the local zone: its fields and its text as the pages write it.
struct LocalDay {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string text;
};

LocalDay localDay(int offset)
{
    std::time_t now = std::time(nullptr);
    std::tm day = *std::localtime(&now);
    day.tm_mday += offset;
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    std::mktime(&day);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &day);
    return {day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, text};
}

// A listed row: its day and its subject.
using Listed = std::set<std::pair<std::string, std::string>>;

} // namespace

class ContactsCalendarPages : public WebHostTest {
protected:
    static constexpr const char* calendarIdent = "0A1E9E5C-463E-447E-9538-8D4EF8E358FC-4881-0000227650FC2483";
    static constexpr const char* appointmentIdent = "B4982C83-D3E6-4D9C-97BB-7CCC12FDCEA5-6550-0000119D76652E81";

    void SetUp() override
    {
        WebHostTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's secret"}, {"BERT", "bert's secret"}, {"CARL", "carl's secret"}}));
        {
            auto connection = logOn("ROOT");
            ASSERT_TRUE(connection);
            useContext(connection);
            auto anna = employee("Anna", "Adler", "ANNA");
            // Made by the office in Anna's calendar: she reads it, she does not change it.
            entry("Contacts_Appointment", "Set by the office", anna.get(), 4, 9);
            auto bert = employee("Bert", "Brandt", "BERT");
            entry("Contacts_GeneralHoliday", "Public holiday", nullptr, 1, -1);
            entry("Contacts_Appointment", "Bert's own", bert.get(), 1, 11);
            // Birthdays of everybody: one open, one private to Bert.
            birthday("Birthday of Clara", 2, false, *bert);
            birthday("Secret birthday", 3, true, *bert);
            context->saveChanges();
        }
        // Anna's calendar around today, hers.
        auto connection = logOnToFile(*file, "ANNA", false, "anna's secret");
        ASSERT_TRUE(connection);
        useContext(connection);
        auto anna = Contacts_Employee::employeeWithEditingContext(*context, *text("ANNA"));
        ASSERT_TRUE(anna);
        entry("Contacts_Appointment", "Review", anna.get(), 0, 10);
        entry("Contacts_Appointment", "Standup", anna.get(), -14, 8)->takeValueForKey(Number::numberWithInt(2).get(), *text("iteration"));
        entry("Contacts_Appointment", "Visit in five days", anna.get(), 5, 14);
        entry("Contacts_Appointment", "Visit in ten days", anna.get(), 10, 14);
        entry("Contacts_Appointment", "Visit five days ago", anna.get(), -5, 14);
        entry("Contacts_Appointment", "Visit twenty days ago", anna.get(), -20, 14);
        entry("Contacts_Appointment", "Visit forty days ago", anna.get(), -40, 14);
        entry("Contacts_Memo", "Call back", anna.get(), 1, -1);
        entry("Contacts_Holiday", "Vacation", anna.get(), 2, -1);
        entry("Contacts_Illness", "Illness", anna.get(), 3, -1);
        context->saveChanges();
        context = nullptr;
    }

    void useContext(const Ref<OVDatabaseConnection>& connection)
    {
        context = static_cast<OVApplicationContext*>(connection->editingContext());
        context->loadApplication(text("Tessarine").get());
    }

    std::vector<LogOnResourcePaths> resourcePaths() const override { return programResourcePaths(); }

    Ref<OVObject> employee(const char* first, const char* last, const char* user)
    {
        auto person = insertRow(*context, "Contacts_Person", {{"firstname", text(first)}, {"lastname", text(last)}});
        auto made = insertRow(*context, "Contacts_Employee", {{"person", person}});
        made->takeValueForKey(context->userForUserName(*text(user)).get(), *text("user"));
        return made;
    }
    // An entry of the kind on the day from today, at the hour (none for -1).
    Ref<OVObject> entry(const char* entityName, const char* subject, OVObject* employee, int offset, int hour)
    {
        const LocalDay day = localDay(offset);
        auto made = insertRow(*context, entityName, {{"subject", text(subject)}, {"date", Date::dateWithYear(day.year, day.month, day.day, 0, 0, 0, nullptr)}});
        if (hour >= 0) {
            made->takeValueForKey(Date::dateWithYear(day.year, day.month, day.day, hour, 0, 0, nullptr).get(), *text("time"));
            made->takeValueForKey(Date::dateWithYear(day.year, day.month, day.day, hour + 1, 0, 0, nullptr).get(), *text("toTime"));
        }
        if (employee)
            made->takeValueForKey(employee, *text("employee"));
        return made;
    }
    // A birthday of the employee's thirty years before the day from today.
    void birthday(const char* subject, int offset, bool isPrivate, OVObject& employee)
    {
        const LocalDay day = localDay(offset);
        auto made = insertRow(*context, "Contacts_Birthday",
            {{"subject", text(subject)}, {"date", Date::dateWithYear(day.year - 30, day.month, day.day, 0, 0, 0, nullptr)},
                {"iteration", Number::numberWithInt(4)}, {"employee", Ref<Object>(&employee)}});
        if (isPrivate)
            made->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
    }

    // Logs on as the user and shows the calendar.
    void openCalendar(const char* user, const char* password)
    {
        auto [logOnCookie, welcome] = logOnAs(user, password);
        ASSERT_FALSE(logOnCookie.empty()) << welcome;
        cookie = logOnCookie;
        const std::string session = cookie.substr(13, cookie.find('.') - 13);
        calendarAddress = prefix + session + "/CalendarPage";
        appointmentAddress = prefix + session + "/" + appointmentIdent;
        show(calendarAddress);
    }
    void show(const std::string& page)
    {
        auto answer = get(page, cookie);
        ASSERT_TRUE(answer && answer->status == 200) << page;
        shown = answer->body;
    }
    static bool isCalendar(const std::string& page) { return page.find("name=\"id_16\" value=\"New\"") != std::string::npos; }
    static bool isAppointment(const std::string& page) { return page.find("name=\"id_9\" value=\"Delete\"") != std::string::npos; }
    // Posts the form last shown to its page, with the switches as shown unless the fields name
    // them; the answer becomes the page shown.
    void postShown(const WebHostFields& fields, bool keepSwitches = true)
    {
        const bool onCalendar = isCalendar(shown);
        WebHostFields all {{"sendingFormName", onCalendar ? "Calendar" : "Appointment"},
            {"sendingPageNumber", hiddenField(shown, "sendingPageNumber")}, {"csrfToken", hiddenField(shown, "csrfToken")}};
        if (onCalendar && keepSwitches)
            for (const char* box : {"id_9", "id_10", "id_11", "id_12"})
                if (ticked(box))
                    all.emplace_back(box, "on");
        all.insert(all.end(), fields.begin(), fields.end());
        auto answer = post(onCalendar ? calendarAddress : appointmentAddress, all, cookie);
        shown = answer ? answer->body : "(no answer)";
    }
    // Ticks or unticks the switch (a post with the others as shown).
    void setSwitch(const char* box, bool on)
    {
        WebHostFields fields;
        for (const char* other : {"id_9", "id_10", "id_11", "id_12"})
            if (other == std::string(box) ? on : ticked(other))
                fields.emplace_back(other, "on");
        postShown(fields, false);
    }
    bool ticked(const char* box) const { return shown.find(std::string("name=\"") + box + "\" checked=\"yes\"") != std::string::npos; }
    void press(const char* button, const char* title) { postShown({{button, title}}); }

    // The rows the calendar lists: day and subject, each with its row number.
    std::map<std::pair<std::string, std::string>, std::string> rows() const
    {
        std::map<std::pair<std::string, std::string>, std::string> found;
        static const std::regex row("<tr><td><input [^>]*type=\"radio\" value=\"([0-9]+)\"[^>]*/></td><td>([^<]*)</td><td>[^<]*</td><td>([^<]*)</td></tr>");
        for (std::sregex_iterator match(shown.begin(), shown.end(), row), end; match != end; ++match)
            found[{(*match)[2].str(), (*match)[3].str()}] = (*match)[1].str();
        return found;
    }
    Listed listed() const
    {
        Listed days;
        for (const auto& [key, row] : rows())
            days.insert(key);
        return days;
    }
    // Selects the row of the day and subject and presses Edit.
    void edit(int offset, const std::string& subject)
    {
        auto all = rows();
        auto found = all.find({localDay(offset).text, subject});
        ASSERT_NE(found, all.end()) << subject << " is not listed: " << browserText(shown);
        postShown({{"id_13", found->second}});
        postShown({{"id_13", found->second}, {"id_14", "Edit"}});
    }

    // The stored entries' subjects of the kind (all kinds share the entries' table), read with SQLite.
    std::vector<std::string> stored(const char* className)
    {
        auto classId = [&](const char* name) {
            return rowsInFile(*file, ("SELECT TXCLASSID FROM TXCLASS WHERE NAME = '" + std::string(name) + "'").c_str()).at(0).at(0);
        };
        const std::string subject
            = rowsInFile(*file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.Event.subject'").at(0).at(0);
        std::vector<std::string> subjects;
        for (const auto& row : rowsInFile(*file, ("SELECT COALESCE(" + subject + ", '') FROM C" + classId("Event") + " WHERE TXCLASSID = "
                                                    + classId(className) + " ORDER BY 1").c_str()))
            subjects.push_back(row.at(0));
        return subjects;
    }

    // The context the fixture's entries are made in.
    Ref<OVApplicationContext> context;
    std::string cookie;
    std::string calendarAddress;
    std::string appointmentAddress;
    std::string shown;
};

// A new calendar lists today and the next six days, appointments only (a weekly entry on its day);
// month with the past reaches 31 days back and on; day lists today whatever the past switch says.
// Public holidays, vacations and illnesses never show, nor another employee's appointments; a
// private birthday of another shows its neutral text.
TEST_F(ContactsCalendarPages, PeriodsAndKindsListTheVisitorsEntries)
{
    openCalendar("ANNA", "anna's secret");
    ASSERT_TRUE(isCalendar(shown)) << browserText(shown);
    const auto day = [](int offset) { return localDay(offset).text; };
    EXPECT_TRUE(showsField(shown, "id_3", day(0).c_str())) << shown;
    EXPECT_TRUE(showsField(shown, "id_4", day(6).c_str()));
    EXPECT_NE(browserText(shown).find("Anna"), std::string::npos);
    EXPECT_TRUE(ticked("id_10"));
    EXPECT_FALSE(ticked("id_9") || ticked("id_11") || ticked("id_12"));
    EXPECT_EQ(listed(), (Listed {{day(0), "Review"}, {day(0), "Standup"}, {day(4), "Set by the office"}, {day(5), "Visit in five days"}}));

    press("id_7", "Month");
    EXPECT_EQ(listed(), (Listed {{day(0), "Review"}, {day(0), "Standup"}, {day(7), "Standup"}, {day(14), "Standup"}, {day(21), "Standup"},
                            {day(28), "Standup"}, {day(4), "Set by the office"}, {day(5), "Visit in five days"}, {day(10), "Visit in ten days"}}));
    setSwitch("id_9", true);
    EXPECT_TRUE(showsField(shown, "id_3", day(-31).c_str())) << browserText(shown);
    EXPECT_TRUE(showsField(shown, "id_4", day(31).c_str()));
    EXPECT_EQ(listed(), (Listed {{day(-14), "Standup"}, {day(-7), "Standup"}, {day(0), "Standup"}, {day(7), "Standup"}, {day(14), "Standup"},
                            {day(21), "Standup"}, {day(28), "Standup"}, {day(-20), "Visit twenty days ago"}, {day(-5), "Visit five days ago"},
                            {day(0), "Review"}, {day(4), "Set by the office"}, {day(5), "Visit in five days"}, {day(10), "Visit in ten days"}}));
    press("id_5", "Day");
    EXPECT_TRUE(ticked("id_9"));
    EXPECT_TRUE(showsField(shown, "id_3", day(0).c_str()));
    EXPECT_EQ(listed(), (Listed {{day(0), "Review"}, {day(0), "Standup"}}));

    press("id_6", "Week");
    setSwitch("id_9", false);
    setSwitch("id_11", true);
    setSwitch("id_12", true);
    setSwitch("id_10", false);
    EXPECT_TRUE(ticked("id_11") && ticked("id_12") && !ticked("id_10"));
    EXPECT_EQ(listed(), (Listed {{day(1), "Call back"}, {day(2), "Birthday of Clara"}, {day(3), "Private entry"}}));
    press("id_8", "Year");
    setSwitch("id_10", true);
    const Listed year = listed();
    for (const char* never : {"Public holiday", "Vacation", "Illness", "Bert's own", "Secret birthday", "Visit forty days ago"})
        for (const auto& [date, subject] : year)
            EXPECT_NE(subject, never) << date;
    EXPECT_EQ(year.count({day(10), "Visit in ten days"}), 1u);
    EXPECT_TRUE(showsField(shown, "id_3", day(0).c_str()));
}

// Edit opens the selected entry (an occurrence opens its entry); Save stores the posted values
// and shows the calendar without fetching it anew; Delete removes the entry. Edit without a
// selection shows the calendar again.
TEST_F(ContactsCalendarPages, EntriesAreEditedSavedAndDeleted)
{
    openCalendar("ANNA", "anna's secret");
    const auto day = [](int offset) { return localDay(offset).text; };
    press("id_14", "Edit");
    EXPECT_TRUE(isCalendar(shown)) << "nothing is selected: " << browserText(shown);

    edit(0, "Review");
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    EXPECT_TRUE(showsField(shown, "id_2", "Review")) << shown;
    EXPECT_TRUE(showsField(shown, "id_3", day(0).c_str()));
    EXPECT_TRUE(showsField(shown, "id_4", "10:00"));
    EXPECT_TRUE(showsField(shown, "id_6", "11:00"));
    // Behind the page's back, a new entry of Anna's: the list shown after a save does not have it.
    {
        auto connection = logOnToFile(*file, "ANNA", false, "anna's secret");
        ASSERT_TRUE(connection);
        useContext(connection);
        entry("Contacts_Appointment", "Added elsewhere", Contacts_Employee::employeeWithEditingContext(*context, *text("ANNA")).get(), 1, 15);
        context->saveChanges();
        context = nullptr;
    }
    postShown({{"id_2", "Review <b>moved</b> & kept"}, {"id_3", day(1)}, {"id_4", "16:30"}, {"id_6", "17:15"}, {"id_7", "Room 4"}, {"id_8", "Save"}});
    ASSERT_TRUE(isCalendar(shown)) << browserText(shown);
    EXPECT_EQ(listed().count({day(1), "Added elsewhere"}), 0u) << "not fetched anew";
    EXPECT_NE(browserText(shown).find("Review <b>moved</b> & kept"), std::string::npos) << "shown as text";
    auto stored = this->stored("Appointment");
    EXPECT_TRUE(std::count(stored.begin(), stored.end(), "Review <b>moved</b> & kept")) << "saved";
    press("id_6", "Week");
    EXPECT_EQ(listed().count({day(1), "Added elsewhere"}), 1u);
    EXPECT_EQ(listed().count({day(1), "Review <b>moved</b> &amp; kept"}) + listed().count({day(1), "Review &lt;b&gt;moved&lt;/b&gt; &amp; kept"}), 1u)
        << browserText(shown);

    // An occurrence of the weekly entry opens the entry itself.
    edit(0, "Standup");
    ASSERT_TRUE(isAppointment(shown));
    EXPECT_TRUE(showsField(shown, "id_3", day(-14).c_str())) << "the entry's own first day";

    press("id_9", "Delete");
    ASSERT_TRUE(isCalendar(shown)) << browserText(shown);
    stored = this->stored("Appointment");
    EXPECT_FALSE(std::count(stored.begin(), stored.end(), "Standup")) << "deleted";
    EXPECT_EQ(listed().count({day(0), "Standup"}), 0u) << "a deleted entry is listed no longer, though the list was not fetched";
    EXPECT_EQ(listed().count({day(1), "Added elsewhere"}), 1u);
    press("id_7", "Month");
    for (const auto& [date, subject] : listed())
        EXPECT_NE(subject, "Standup") << date;
}

// New makes an entry of the kind the pop-up names, Anna's, stored only by Save; making a memo
// switches memos on, so the week lists it; a kind outside the pop-up's makes nothing; an entry
// left without Save is never stored by a later post.
TEST_F(ContactsCalendarPages, NewEntriesOfTheChosenKind)
{
    openCalendar("ANNA", "anna's secret");
    const auto day = [](int offset) { return localDay(offset).text; };
    const auto memos = stored("Memo");
    const auto appointments = stored("Appointment");
    for (const char* kind : {"7", "-1", "1x", ""}) {
        postShown({{"id_15", kind}, {"id_16", "New"}});
        EXPECT_TRUE(isCalendar(shown)) << "kind \"" << kind << "\": " << browserText(shown);
    }
    EXPECT_EQ(stored("Memo"), memos);
    EXPECT_EQ(stored("Appointment"), appointments);

    EXPECT_NE(shown.find("<option value=\"0\" selected=\"selected\">Appointment</option>"), std::string::npos) << "chosen at first";
    postShown({{"id_15", "0"}, {"id_16", "New"}});
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    show(calendarAddress);
    postShown({{"id_15", "1"}, {"id_16", "New"}});
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    EXPECT_EQ(stored("Appointment"), appointments) << "the appointment left unsaved stays unsaved";
    postShown({{"id_2", "Water the plants"}, {"id_3", day(2)}, {"id_8", "Save"}});
    ASSERT_TRUE(isCalendar(shown)) << browserText(shown);
    EXPECT_TRUE(ticked("id_11")) << "memos are shown now";
    EXPECT_NE(shown.find("<option value=\"1\" selected=\"selected\">Memo</option>"), std::string::npos) << "the kind last made stays chosen";
    EXPECT_EQ(stored("Appointment"), appointments);
    auto nowMemos = stored("Memo");
    EXPECT_TRUE(std::count(nowMemos.begin(), nowMemos.end(), "Water the plants"));
    press("id_6", "Week");
    EXPECT_EQ(listed().count({day(2), "Water the plants"}), 1u) << browserText(shown);
    auto classId = [&](const char* name) {
        return rowsInFile(*file, ("SELECT TXCLASSID FROM TXCLASS WHERE NAME = '" + std::string(name) + "'").c_str()).at(0).at(0);
    };
    const std::string employee
        = rowsInFile(*file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.Event.employee'").at(0).at(0);
    EXPECT_EQ(rowsInFile(*file, ("SELECT U.USER_NAME FROM C" + classId("Event") + " M JOIN TXOBJECT O ON O.TXOBJECTID = M.TXOBJECTID JOIN META_USERS U "
                                 "ON U.USERID = O.OWNERID WHERE M.TXCLASSID = " + classId("Memo") + " AND M." + employee + " IS NOT NULL").c_str()),
        (WebHostRows {{"ANNA"}, {"ANNA"}}))
        << "both memos are Anna's, with her as their employee";

    postShown({{"id_15", "2"}, {"id_16", "New"}});
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    // Every field posted, as a browser posts them: a birthday has no last day and no times.
    postShown({{"id_2", "Birthday of Dora"}, {"id_3", "01.01.1990"}, {"id_4", ""}, {"id_5", ""}, {"id_6", ""}, {"id_7", ""}, {"id_8", "Save"}});
    ASSERT_TRUE(isCalendar(shown)) << browserText(shown);
    EXPECT_TRUE(ticked("id_12"));
    auto birthdays = stored("Birthday");
    EXPECT_TRUE(std::count(birthdays.begin(), birthdays.end(), "Birthday of Dora")) << browserText(shown);
}

// Anna reads the appointment the office made in her calendar but changes and deletes nothing of
// it; Bert's private birthday is not opened at all.
TEST_F(ContactsCalendarPages, AnothersEntriesNeedTheirRights)
{
    openCalendar("ANNA", "anna's secret");
    setSwitch("id_12", true);
    edit(3, "Private entry");
    EXPECT_NE(browserText(shown).find("This entry is private: it cannot be opened."), std::string::npos) << browserText(shown);
    EXPECT_EQ(shown.find("Secret"), std::string::npos);

    show(calendarAddress);
    edit(4, "Set by the office");
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    const auto before = stored("Appointment");
    postShown({{"id_2", "Moved by Anna"}, {"id_8", "Save"}});
    EXPECT_NE(browserText(shown).find("Set by the office cannot be changed with your rights."), std::string::npos) << browserText(shown);
    show(appointmentAddress);
    EXPECT_TRUE(showsField(shown, "id_2", "Set by the office")) << "the post was not taken";
    postShown({{"id_9", "Delete"}});
    EXPECT_NE(browserText(shown).find("Set by the office cannot be changed with your rights."), std::string::npos) << browserText(shown);
    EXPECT_EQ(stored("Appointment"), before);
    // Her own entries she still saves: nothing of the refused posts waits in the session.
    show(calendarAddress);
    edit(0, "Review");
    postShown({{"id_2", "Review by Anna"}, {"id_8", "Save"}});
    EXPECT_TRUE(isCalendar(shown)) << browserText(shown);
    auto after = stored("Appointment");
    EXPECT_TRUE(std::count(after.begin(), after.end(), "Review by Anna"));
    EXPECT_TRUE(std::count(after.begin(), after.end(), "Set by the office"));
}

// A save the database refuses (another writer holds its lock past the wait) keeps the visitor on
// the entry with the message and the edits; once the lock is gone, Save stores them and goes back
// to the calendar.
TEST_F(ContactsCalendarPages, ASaveThatFailsKeepsTheEntryAndItsEdits)
{
    openCalendar("ANNA", "anna's secret");
    edit(0, "Review");
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    postShown({{"id_2", "Review, later"}, {"id_8", "Save"}});
    EXPECT_NE(browserText(shown).find("The changes could not be saved."), std::string::npos) << browserText(shown);
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto stored = this->stored("Appointment");
    EXPECT_FALSE(std::count(stored.begin(), stored.end(), "Review, later"));
    show(appointmentAddress);
    ASSERT_TRUE(isAppointment(shown));
    EXPECT_TRUE(showsField(shown, "id_2", "Review, later")) << "the edit is kept";
    postShown({{"id_2", "Review, later"}, {"id_8", "Save"}});
    EXPECT_TRUE(isCalendar(shown)) << browserText(shown);
    stored = this->stored("Appointment");
    EXPECT_TRUE(std::count(stored.begin(), stored.end(), "Review, later"));
}

// A meeting a guest has confirmed keeps its day: the page says so instead of going back as if
// saved, and nothing of the post is stored.
TEST_F(ContactsCalendarPages, AConfirmedMeetingsDayIsRefusedWithTheReason)
{
    {
        auto connection = logOnToFile(*file, "ANNA", false, "anna's secret");
        ASSERT_TRUE(connection);
        useContext(connection);
        auto meeting = entry("Contacts_Meeting", "Planning", Contacts_Employee::employeeWithEditingContext(*context, *text("ANNA")).get(), 2, 10);
        auto guest = insertRow(*context, "Contacts_Person", {{"firstname", text("Dora")}, {"lastname", text("Dorn")}});
        auto invitation = insertRow(*context, "Contacts_Invitation", {{"contact", guest}, {"confirmed", Date::date()}});
        meeting->addObjectToBothSidesOfRelationshipWithKey(invitation.get(), *text("meeting_guests"));
        context->saveChanges();
        context = nullptr;
    }
    openCalendar("ANNA", "anna's secret");
    edit(2, "Planning");
    ASSERT_TRUE(isAppointment(shown)) << browserText(shown);
    postShown({{"id_2", "Planning"}, {"id_3", localDay(3).text}, {"id_4", "10:00"}, {"id_8", "Save"}});
    EXPECT_NE(browserText(shown).find("A guest has confirmed this meeting: its date and time cannot be changed."), std::string::npos)
        << browserText(shown);
    show(calendarAddress);
    press("id_6", "Week");
    EXPECT_EQ(listed().count({localDay(2).text, "Planning"}), 1u) << "the meeting keeps its day";
}

// Only database users who are employees have a calendar: a user without employee and a shop
// customer (a website user) read a message, neither page shows entries.
TEST_F(ContactsCalendarPages, OnlyEmployeesHaveACalendar)
{
    addWebsiteUsers({{"clara", "open sesame"}});
    startHost("userEntityName = Demo_WebUser; designatedPagesForWebsiteUsers = { clara = (CalendarPage, AppointmentPage); };");
    for (auto [user, password] : {std::pair {"CARL", "carl's secret"}, {"clara", "open sesame"}}) {
        openCalendar(user, password);
        EXPECT_NE(browserText(shown).find("The calendar is open to employees who log on as users of the database only."), std::string::npos)
            << user << ": " << browserText(shown);
        EXPECT_FALSE(isCalendar(shown));
        show(appointmentAddress);
        EXPECT_FALSE(isAppointment(shown)) << user;
        EXPECT_EQ(shown.find("Review"), std::string::npos);
    }
    openCalendar("ANNA", "anna's secret");
    EXPECT_EQ(listed().count({localDay(0).text, "Review"}), 1u) << "the host serves employees";
}

// The page menu names the pages by their translations in the language the program is set to
// (English unless set), not by the pages' stored names, and no two pages alike: the contacts
// module's persons and the demo's.
TEST_F(ContactsCalendarPages, TheMenuNamesThePagesInTheProgramsLanguage)
{
    struct Case {
        const char* settings;
        const char* calendar;
        const char* appointment;
        std::multiset<std::string> menu;
    };
    const Case cases[] = {
        {"", "Calendar", "Appointment", {"Appointment", "Calendar", "Companies", "Company", "Demo Persons", "File Depot", "Map", "Person", "Persons"}},
        {"userDefaults = { language = German; };", "Kalender", "Termin",
            {"Dateiablage", "Demo-Personen", "Firma", "Firmen", "Kalender", "Karte", "Person", "Personen", "Termin"}}};
    for (const Case& expected : cases) {
        startHost(expected.settings);
        openCalendar("ANNA", "anna's secret");
        const std::string session = cookie.substr(13, cookie.find('.') - 13);
        for (auto [ident, name] : {std::pair {calendarIdent, expected.calendar}, {appointmentIdent, expected.appointment}})
            EXPECT_NE(shown.find(session + "/" + ident + "\">" + name + "</a></li>"), std::string::npos) << name << ": " << shown;
        std::multiset<std::string> menu;
        const std::regex entry("<li><a href=\"[^\"]*/" + session + "/[^\"]+\">([^<]*)</a></li>");
        for (std::sregex_iterator match(shown.begin(), shown.end(), entry), end; match != end; ++match)
            menu.insert((*match)[1].str());
        EXPECT_EQ(menu, expected.menu) << shown;
    }
}

// The host a German desktop's "Web Service…" starts names the pages in German too.
TEST_F(ContactsCalendarPages, TheWebServiceOfTheDesktopSpeaksItsLanguage)
{
    client = nullptr;
    host = nullptr;
    ScopedUserDefault program {"WebHostProgram", text(WEB_HOST_PROGRAM)};
    ScopedUserDefault german {"language", text("German")};
    WebServiceLauncher launcher;
    std::string error;
    auto connection = connectionDictionary({{"databaseName", text("Tessarine").get()}, {"pathToDatabase", file.get()}, {"userName", text("ROOT").get()},
        {"password", text("").get()}});
    auto address = launcher.start(*connection, &error);
    ASSERT_TRUE(address) << error;
    std::smatch parts;
    const std::string started = address->utf8();
    ASSERT_TRUE(std::regex_match(started, parts, std::regex("http://127\\.0\\.0\\.1:(\\d+)(/.*)"))) << started;
    prefix = parts[2];
    client = makeClient(std::stoi(parts[1]));
    openCalendar("ANNA", "anna's secret");
    const std::string session = cookie.substr(13, cookie.find('.') - 13);
    for (auto [ident, name] : {std::pair {calendarIdent, "Kalender"}, {appointmentIdent, "Termin"}})
        EXPECT_NE(shown.find(session + "/" + ident + "\">" + name + "</a></li>"), std::string::npos) << name << ": " << shown;
}

// In Chromium headless: ROOT, an employee here, opens the calendar from the menu, ticks Memos
// (the page is posted by the switch), selects the review by the choice in front of its row and
// opens it with Edit; the screenshot shows the listed rows in dark text, every page the browser
// loaded passes the HTML checker.
TEST_F(ContactsCalendarPages, InABrowserMemosAreSwitchedOnAndAnEntryOpened)
{
    {
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        useContext(connection);
        auto root = employee("Rita", "Root", "ROOT");
        entry("Contacts_Appointment", "Review", root.get(), 0, 10);
        entry("Contacts_Memo", "Call back", root.get(), 1, -1);
        context->saveChanges();
        context = nullptr;
    }
    const std::string pages = folder.path->utf8() + "/pages.html";
    int status = 0;
    const std::string output = runBrowserScript(std::filesystem::path(WEB_BROWSER_CHECK).parent_path() / "calendar-browser-check.py",
        std::string(TEST_BINARY_DIR) + "/web-calendar-check.png", "Memos Review " + pages, status);
    EXPECT_EQ(status, 0) << output;
    const std::string today = localDay(0).text;
    const std::string tomorrow = localDay(1).text;
    EXPECT_NE(output.find("listed: " + today + " Review\n"), std::string::npos) << "appointments alone\n" << output;
    EXPECT_NE(output.find("ticked: True\n"), std::string::npos) << output;
    EXPECT_NE(output.find("listed after: " + today + " Review|" + tomorrow + " Call back\n"), std::string::npos) << output;
    EXPECT_NE(output.find("selected: Review\n"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("row 0 dark: yes\nrow 1 dark: yes\nsubject field: Review\n"))) << output;
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
    std::ifstream loaded(pages, std::ios::binary);
    const std::string sources(std::istreambuf_iterator<char>(loaded), {});
    EXPECT_GE(std::count(sources.begin(), sources.end(), '\x1e'), 4) << "the welcome page, the calendar, the switch, the selection and the entry";
    size_t start = 0;
    for (size_t end; (end = sources.find('\x1e', start)) != std::string::npos; start = end + 1)
        bodies.push_back(sources.substr(start, end - start));
    bodies.push_back(sources.substr(start));
}
