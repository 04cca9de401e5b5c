// The calendar form, opened from Forms → Calendar as a person does: its real calendar view in a
// window, double clicks with their modifiers, moved and duplicated entries, the delayed rebuild,
// and the printed month read back with pdftotext.

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"
#include "Tessarine/tests/ContactsCalendarFormFixture.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

// A double click on a day makes an entry of the pop-up's kind for the current employee: in a week
// at the quarter hour clicked, in a month without a time; memos never take a time.
TEST_F(ContactsCalendarForm, ADoubleClickedDayGetsANewEntryOfThePopUpsKind)
{
    // pointOfTime fails the test when no height of the view maps to 09:15, so the hours are fixed
    // here for this test instead of being taken from whatever the user's defaults hold.
    ScopedUserDefault hours("CalHourRange", text("7-21").get());
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    // One double click and what it must make. The subject is both the expected default text and
    // the search key of entriesOf, so a wrong subject shows up as a missing entry.
    struct Case {
        int mode;
        int popUpIndex;
        const char* entity;
        // Where in the day's cell to click, as a share of its height from the top: 0.8 lies in the
        // lower part. A negative value marks the week cases, whose point comes from pointOfTime
        // instead.
        double fromTop;
        const char* subject;
        // The expected local time as text; "(nil)" stands for an entry without one.
        const char* time;
    };
    const Case cases[] = {
        {SRCalendarView::MonthMode, 0, "Contacts_Appointment", 0.8, "Untitled", "(nil)"},
        {SRCalendarView::WeekMode, 0, "Contacts_Appointment", -1, "Untitled", "09:15"},
        {SRCalendarView::WeekMode, 2, "Contacts_Memo", -1, "Untitled", "(nil)"},
        {SRCalendarView::WeekMode, 4, "Contacts_Absence", -1, "absent", "09:15"},
        {SRCalendarView::MonthMode, 5, "Contacts_Holiday", 0.8, "Vacation", "(nil)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        showEmployees({anna.get()});
        // The mode must be set before the rebuild: middleOfDay reads the cell paths as last drawn,
        // and rebuild() both refills the cells and displays them. Otherwise the click would use
        // the geometry of the case before.
        calendar->setMode(c.mode);
        rebuild();
        popUps.front()->selectItemAtIndex(static_cast<size_t>(c.popUpIndex));
        // Week: the height the view maps to 09:15 in Thursday's column.
        std::pair<double, double> at = middleOfDay(13, c.fromTop < 0 ? 0.5 : c.fromTop);
        // pointOfTime takes the x of Thursday's column and steps down the view by half pixels
        // until the view itself answers 09:15, so no pixel height is assumed here.
        if (c.fromTop < 0)
            at = pointOfTime(13, 9, 15);
        // Counted before the click, since entriesOf also finds unsaved entries of the context;
        // exactly one more must be there afterwards.
        const size_t before = entriesOf(c.entity, c.subject).size();
        doubleClick(at);
        auto made = entriesOf(c.entity, c.subject);
        ASSERT_EQ(made.size(), before + 1);
        OVObject& entry = *made.back();
        EXPECT_EQ(valueText(&entry, "date@dateString"), "13.03.2025");
        auto time = as<Date>(entry.valueForKey(*text("time")));
        EXPECT_EQ(time ? time->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%H:%M"))->utf8() : "(nil)", c.time);
        EXPECT_EQ(valueText(&entry, "employee.name"), "Adler, Anna");
        // Drops the unsaved entry. Left in place, it would be counted in the next case of its kind
        // and could lie under the next click on the 13th, which would then hit an entry instead of
        // an empty day.
        context->rollback();
    }
}

// A double click on an entry: Shift asks "Contacts_4" and deletes on "Yes"; Control and Command
// ask for a resubmission 30 minutes before (none while the form has unsaved changes); a private
// entry of somebody else only beeps.
TEST_F(ContactsCalendarForm, ADoubleClickedEntryIsDeletedOrResubmittedByItsModifiers)
{
    // The lead time of the resubmission: the meeting at 09:00 less 30 minutes gives the 08:30
    // expected below.
    ScopedUserDefault alert("ALERT_MINUTES", Number::numberWithInt(30).get());
    auto meeting = insertEntry("Contacts_Appointment", "Review", *anna, calendarDay(2025, 3, 13));
    meeting->takeValueForKey(calendarDay(2025, 3, 13, 9).get(), *text("time"));
    auto secret = insertEntry("Contacts_Appointment", "Secret", *bert, calendarDay(2025, 3, 14));
    secret->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
    context->saveChanges();
    // Bert's private entry belongs to another user.
    secret->takeValueForKey(nullptr, *text("owner"));
    // Leaves the form without unsaved changes, which the first resubmission below needs.
    context->saveChanges();
    // Both employees must be shown, because middleOfEntry finds only entries that have a drawn
    // line, and Bert's is clicked too.
    showEmployees({anna.get(), bert.get()});

    std::vector<std::string> resubmissions;
    // Listens only to notifications that the form's controller sends, and keeps the proposed time
    // of each. The observer lasts as long as the token, so the vector also shows when a later
    // click sent nothing.
    ObserverToken resubmit = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenResubmitNotification, overview, [&](Notification& note) {
        auto* time = as<Date>(note.userInfo()->objectForKey("time"));
        resubmissions.push_back(time ? time->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y %H:%M"))->utf8() : "no time");
    });
    doubleClick(middleOfEntry(*meeting), Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_EQ(resubmissions, std::vector<std::string> {"13.03.2025 08:30"});

    // Collecting starts only now, so that the refusal of the next click is the first message.
    collectMessages();
    // An unsaved edit is all that differs from the click before. The entry's line is still found
    // after the renaming, as middleOfEntry compares object IDs and not subjects.
    meeting->takeValueForKey(text("Review 2").get(), *text("subject"));
    doubleClick(middleOfEntry(*meeting), Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_EQ(resubmissions.size(), 1u) << "unsaved changes first";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please save your changes before a resubmission is made.");
    // Without this save the pending renaming would make the hasChanges check after the beep fail,
    // whatever the click did.
    context->saveChanges();

    const unsigned long beeps = Application::beepCount();
    doubleClick(middleOfEntry(*secret), Qt::ShiftModifier);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_FALSE(context->hasChanges());

    std::string asked;
    // Answers the panel in place of the user. "No" is the default button, so the alternate one is
    // "Yes". The step writes to a local of this test; TearDown removes it.
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String& alternate) {
        asked = message.utf8() + " [" + defaultButton.utf8() + "|" + alternate.utf8() + "]";
        return SRAlertPanel::Answer::AlternateButton;
    });
    doubleClick(middleOfEntry(*meeting), Qt::ShiftModifier);
    EXPECT_EQ(asked, "Really delete this calendar entry? [No|Yes]");
    EXPECT_TRUE(context->hasChanges()) << "deleted, not saved yet";
    click("Save");
    // The pattern goes into an SQL LIKE, so it covers "Review" as well as the saved "Review 2";
    // zero means that the delete reached the file and not just the context.
    EXPECT_EQ(storedEntries("Review%"), 0);
    EXPECT_EQ(storedEntries("Secret"), 1);
}

// Dropped entries: a Control drag moves the entry with its last day, in a week to the dropped
// time with its length; a Shift drag copies it without privacy and repetition; another's private
// entry is neither dragged nor copied.
TEST_F(ContactsCalendarForm, DroppedEntriesMoveOrCopyAndPrivateOnesOfOthersStay)
{
    // Three days, 10 to 12 March. Dropped on the 12th, the first day moves by two, and so must the
    // last: 14 March.
    auto trip = insertEntry("Contacts_Appointment", "Trip", *anna, calendarDay(2025, 3, 10), calendarDay(2025, 3, 12));
    auto call = insertEntry("Contacts_Appointment", "Call", *anna, calendarDay(2025, 3, 11));
    call->takeValueForKey(calendarDay(2025, 3, 11, 9).get(), *text("time"));
    // 09:00 to 10:30 is a length of 90 minutes, so a drop at 14:15 must end at 15:45.
    call->takeValueForKey(calendarDay(2025, 3, 11, 10, 30).get(), *text("toTime"));
    auto weekly = insertEntry("Contacts_Memo", "Weekly", *anna, calendarDay(2025, 3, 3));
    weekly->takeValueForKey(Number::numberWithInt(2).get(), *text("iteration"));
    weekly->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
    auto secret = insertEntry("Contacts_Appointment", "Secret", *bert, calendarDay(2025, 3, 14));
    secret->takeValueForKey(Number::numberWithInt(1).get(), *text("private"));
    context->saveChanges();
    secret->takeValueForKey(nullptr, *text("owner"));
    context->saveChanges();
    showEmployees({anna.get()});

    // Posts the notification of a finished drag with the calendar as sender, without moving the
    // mouse. It names the entry by its object ID, so an entry needs no drawn line to be dropped,
    // as with Bert's, who is not shown here.
    auto drop = [&](const Key& name, OVObject& entry, Ref<Date> date) {
        auto info = Dictionary::withEntries({{text("representedObject"), Ref<Object>(entry.objectID())}, {text("date"), date}});
        NotificationCenter::defaultCenter().postNotificationName(name, calendar, info.get());
    };
    drop(SRCalendarViewEventDraggedNotification, *trip, calendarDay(2025, 3, 12));
    EXPECT_EQ(valueText(trip.get(), "date@dateString"), "12.03.2025");
    EXPECT_EQ(valueText(trip.get(), "toDate@dateString"), "14.03.2025");
    drop(SRCalendarViewEventDraggedNotification, *call, calendarDay(2025, 3, 13, 14, 15));
    EXPECT_EQ(valueText(call.get(), "date@dateString"), "13.03.2025");
    EXPECT_EQ(valueText(call.get(), "time@timeString"), "14:15");
    EXPECT_EQ(valueText(call.get(), "toTime@timeString"), "15:45");

    drop(SRCalendarViewEventDuplicatedNotification, *weekly, calendarDay(2025, 3, 20));
    auto copies = entriesOf("Contacts_Memo", "Weekly");
    ASSERT_EQ(copies.size(), 2u);
    // Both memos have the same subject and nothing here fixes their order, so the copy is
    // whichever is not the original.
    OVObject& copy = *(copies[0] == weekly ? copies[1] : copies[0]);
    EXPECT_EQ(valueText(&copy, "date@dateString"), "20.03.2025");
    EXPECT_EQ(valueText(&copy, "iteration"), "(nil)");
    EXPECT_EQ(valueText(&copy, "private"), "(nil)");

    // A drag is refused when the view asks whether it may begin, a copy only at the drop, with a
    // beep; hence the two different checks.
    EXPECT_FALSE(source->allowDragOfEventWithObjectID(secret->objectID()));
    const unsigned long beeps = Application::beepCount();
    drop(SRCalendarViewEventDuplicatedNotification, *secret, calendarDay(2025, 3, 20));
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(entriesOf("Contacts_Appointment", "Secret").size(), 1u) << "its subject stays private";
}

// A to-do item dropped on a day becomes an appointment of the current employee with the item's
// subject and remark, linked to what the item links; the item keeps its own links.
TEST_F(ContactsCalendarForm, AToDoItemDroppedOnADayBecomesAnAppointmentLinkingWhatItLinks)
{
    auto company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
    auto item = insertObject(*context, "Contacts_ToDoItem", {{"subject", text("Offer")}, {"remark", text("by Friday")}, {"employee", anna}});
    ASSERT_TRUE(item->linkObject(*company));
    context->saveChanges();
    showEmployees({anna.get()});

    auto info = Dictionary::withEntries({{text("representedObject"), Ref<Object>(item->objectID())}, {text("date"), calendarDay(2025, 3, 14)}});
    // The same notification as for a moved entry: what the object ID stands for decides between
    // moving an entry and making an appointment.
    NotificationCenter::defaultCenter().postNotificationName(SRCalendarViewEventDraggedNotification, calendar, info.get());
    auto made = entriesOf("Contacts_Appointment", "Offer");
    ASSERT_EQ(made.size(), 1u);
    OVObject& appointment = *made.front();
    EXPECT_EQ(valueText(&appointment, "remark"), "by Friday");
    EXPECT_EQ(valueText(&appointment, "date@dateString"), "14.03.2025");
    EXPECT_EQ(nilForNull(appointment.valueForKey(*text("employee"))).get(), anna.get());
    // The names of all objects linked to the given one. Comparing the whole list also catches a
    // link made twice.
    auto linkedFrom = [&](OVObject& object) {
        std::vector<std::string> linked;
        auto objects = object.linkedObjectsForProperty(nullptr);
        for (const auto& each : objects->elements())
            linked.push_back(textOfValue(each->valueForKey(*text("name")).get()));
        return linked;
    };
    EXPECT_EQ(linkedFrom(appointment), std::vector<std::string> {"Oberhausen GmbH"});
    EXPECT_EQ(linkedFrom(*item), std::vector<std::string> {"Oberhausen GmbH"}) << "the item keeps its link";
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges()) << testing::PrintToString(messages);
    // Looks from the company's side at the stored relations that point to it. Had the link been
    // moved instead of copied, there would be one, not two.
    auto stored = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*text("TXRelation"),
        OVKeyValueQualifier::qualifierWithKey(*text("backToTXObjectdestinationsId"), Selector("isEqualTo:"), company->primaryKey()), nullptr));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count(), 2u) << "the item's link and the appointment's are stored";
}

// A hundred changes of shown entries within 0.6 s rebuild the cells once, 0.6 s after the first;
// changes of keys the cells do not show rebuild nothing.
TEST_F(ContactsCalendarForm, ABurstOfChangesRebuildsOnceLater)
{
    auto entry = insertEntry("Contacts_Appointment", "Burst", *anna, calendarDay(2025, 3, 13));
    context->saveChanges();
    showEmployees({anna.get()});
    // The fetches of one rebuild, which the log-on's database context runs for the form.
    OVEditingContext& database = *controller->editingContext();
    // Measures what one rebuild costs in fetches; this number is the unit for the count at the
    // end. It must not be zero, or an unchanged counter would prove nothing.
    uint32_t before = database.fetchCounter();
    rebuild();
    const uint32_t oneRebuild = database.fetchCounter() - before;
    ASSERT_GT(oneRebuild, 0u);
    ASSERT_LE(oneRebuild, 5u);

    auto shown = [&] {
        auto cell = source->cellDicForDate(calendarDay(2025, 3, 13).get());
        return cell ? cell->description()->utf8() : std::string();
    };
    before = database.fetchCounter();
    entry->takeValueForKey(text("not shown").get(), *text("remark"));
    // Longer than the delay of 0.6 s, so a rebuild wrongly scheduled by the remark would show in
    // the counter.
    RunLoop::main().runOnce(0.7);
    EXPECT_EQ(database.fetchCounter(), before) << "a remark is not shown";
    // Taken before the first change, since the delay runs from the first and not from the last.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        entry->takeValueForKey(String::format("Burst %d", i).get(), *text("subject"));
    // The run loop has not run since the changes, so the delayed rebuild cannot have happened yet.
    EXPECT_EQ(database.fetchCounter(), before);
    // Polls in short steps and gives up after 5 s, so a rebuild that never comes fails the checks
    // below instead of hanging the test.
    while (shown().find("Burst 99") == std::string::npos && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        RunLoop::main().runOnce(0.02);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(shown().find("Burst 99"), std::string::npos);
    // Allows 0.1 s less than the nominal delay for timer tolerance.
    EXPECT_GE(waited, 0.5) << "about 0.6 s after the first change";
    // Gives a second rebuild time to appear. The final count also shows that the repeated shown()
    // calls fetched nothing.
    RunLoop::main().runOnce(0.7);
    EXPECT_EQ(database.fetchCounter() - before, oneRebuild) << "one rebuild for the burst";
}

namespace {

// Notes the files the desktop is asked to open instead of opening them.
struct OpenedFiles : WorkspaceLauncher {
    // Keeps the last argument as the file's path, ignores the program and reports success, so the
    // caller goes on as if the file had been opened.
    bool launch(const std::string&, const std::vector<std::string>& arguments) override
    {
        if (!arguments.empty())
            paths.push_back(arguments.back());
        return true;
    }
    std::vector<std::string> paths;
};

} // namespace

// Print fills the month's template through pdflatex, with "Details" the employees too; "Print
// screen" draws the calendar into a PDF of a private folder that the desktop opens.
TEST_F(ContactsCalendarForm, TheMonthIsPrintedWithAndWithoutDetailsAndAsAPicture)
{
    const std::string printFolder = scratch("prints");
    std::filesystem::create_directories(printFolder);
    PrintManager::setSuppressOpenFile(true);
    PrintManager::setTempDir(String::withUTF8(printFolder).get());
    auto review = insertEntry("Contacts_Appointment", "Quartalsbericht", *anna, calendarDay(2025, 3, 13));
    review->takeValueForKey(calendarDay(2025, 3, 13, 9, 30).get(), *text("time"));
    insertEntry("Contacts_Memo", "Notiz Bert", *bert, calendarDay(2025, 3, 14));
    // 31 March 2025 is a Monday, so even a page filled up to whole weeks ends on 6 April; the 14th
    // lies outside it.
    insertEntry("Contacts_Memo", "April", *anna, calendarDay(2025, 4, 14));
    context->saveChanges();
    showEmployees({anna.get()});

    click("Print");
    std::string printed = outputOf("/usr/bin/pdftotext", printFolder + "/output.pdf");
    EXPECT_NE(printed.find("Quartalsbericht"), std::string::npos) << printed;
    EXPECT_NE(printed.find("13.03.2025"), std::string::npos) << printed;
    EXPECT_NE(printed.find("09:30"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Notiz Bert"), std::string::npos) << "Bert is not shown";
    EXPECT_EQ(printed.find("April"), std::string::npos) << "beyond the month's page";
    // Without this the checks of the second print could pass on the first print's file.
    std::filesystem::remove(printFolder + "/output.pdf");

    click("Details");
    click("Print");
    printed = outputOf("/usr/bin/pdftotext", printFolder + "/output.pdf");
    EXPECT_NE(printed.find("Quartalsbericht"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Mitarbeiter"), std::string::npos) << "the employee column";
    EXPECT_NE(printed.find("Adler, Anna"), std::string::npos) << printed;
    // These settings are static and would otherwise carry over into later tests.
    PrintManager::setTempDir(nullptr);
    PrintManager::setSuppressOpenFile(false);

    OpenedFiles opened;
    Workspace::setLauncher(&opened);
    click("Print screen");
    click("Print");
    // Taken back before the assertion, which leaves the test on failure: the launcher is a local
    // object and must not stay registered once it is gone.
    Workspace::setLauncher(nullptr);
    ASSERT_EQ(opened.paths.size(), 1u);
    const std::string picture = opened.paths[0];
    EXPECT_EQ(std::filesystem::path(picture).extension(), ".pdf");
    // The mask leaves only the permission bits for owner, group and others; they must be exactly
    // 0700.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(picture).parent_path()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all)
        << "a private folder";
    const std::string info = outputOf("/usr/bin/pdfinfo", picture);
    // The line feed in the pattern matters: without it, 10 or more pages would match too.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    // Both sides must be whole numbers from 100 to 999 points: "612 x 792 pts" matches, "595.276 x
    // 841.89 pts" does not.
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +[1-9][0-9]{2} x [1-9][0-9]{2} pts"))) << "the calendar's size: " << info;
}
