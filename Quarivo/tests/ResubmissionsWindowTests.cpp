// The resubmissions window on a real SQLite file: what its four switches list, which reminders
// are due and announced, and what a double click and Clear write into the file.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/ObjectTools/SRSubmissionsController.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The reminders in the file as "<target> <submitted>", by key.
std::vector<std::string> remindersAndStatesInFile(const String& file)
{
    // Stays empty when the file can't be opened or the query can't be prepared, so a failure shows
    // up as a mismatch with the expected rows.
    std::vector<std::string> rows;
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Opened read-only on a connection of its own, so the rows come from the file and not from
    // objects held by the context. IFNULL matters: a NULL column would give a null text pointer,
    // which must not be appended to a string. An open reminder of target 7 reads "7 -", a done one
    // "7 1".
    if (sqlite3_open_v2(file.utf8().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, "SELECT TARGETID, IFNULL(SUBMITTED, '-') FROM TXSUBMISSION ORDER BY TXSUBMISSIONID", -1, &statement, nullptr)
            == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(std::to_string(sqlite3_column_int64(statement, 0)) + " " + reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    // Both calls run on every path. SQLite can hand out a handle even when opening fails, and
    // finalizing or closing a null pointer does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

class ResubmissionsWindowTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // A second user of the file; the desktop's state row is saved first.
        save();
        ASSERT_TRUE(logOnAs("CLERK"));
        // Taken once per test, so due times and the moments passed to the window are measured from
        // the same instant, however long the test runs.
        now = Date::date();
    }

    void TearDown() override
    {
        // A test that never opened a window leaves this null. The close comes before the base
        // class tears down.
        if (window && window->mainWin())
            window->mainWin()->close();
        window = nullptr;
        DesktopTest::TearDown();
    }

    // A saved reminder of the object, due minutes from now, of the user (nil: the current one).
    Ref<OVObject> reminder(OVObject& object, int minutes, const char* user = nullptr, bool submitted = false)
    {
        auto& context = applicationContext();
        auto row = context.createObjectForEntity(context.model()->entityNamed(*"TXSubmission"_s).get());
        context.insertObject(*row);
        row->takeValueForKey(object.valueForKey(*"txobjectId"_s).get(), *"targetId"_s);
        // The arguments run years, months, days, hours, minutes, seconds. A negative number of
        // minutes gives a reminder that is already past.
        row->takeValueForKey(now->dateByAddingYears(0, 0, 0, 0, minutes, 0).get(), *"due"_s);
        row->takeValueForKey(user ? context.userForUserName(*text(user)).get() : context.currentUser().get(), *"owner"_s);
        // Left unset otherwise, which the file helper reports as "-".
        if (submitted)
            row->takeValueForKey(Number::numberWithInt(1).get(), *"submitted"_s);
        save();
        // Builds the label the expectations use: "Carl@-120", "Beta@10/CLERK" for a named owner,
        // "Beta@-60/done" for a submitted one.
        names[row.get()] = object.valueForKey(*"name"_s)->description()->utf8() + "@" + std::to_string(minutes) + (user ? "/" + std::string(user) : "")
            + (submitted ? "/done" : "");
        return row;
    }

    SRSubmissionsController& open()
    {
        window = SRSubmissionsController::initWithEditingContext(applicationContext());
        EXPECT_TRUE(window);
        return *window;
    }

    // Being a set, the result says nothing about order, which has to be checked separately. A row
    // that reminder() did not create makes at() throw.
    std::set<std::string> listed() const
    {
        std::set<std::string> shown;
        for (const Ref<Object>& row : window->displayGroup()->displayedObjects().elements())
            shown.insert(names.at(row.get()));
        return shown;
    }

    // Sets the state only; the tests fetch afterwards to bring the list up to date.
    static void setSwitch(Button* button, bool on) { button->setState(on ? 1 : 0); }

    Ref<Date> now;
    Ref<SRSubmissionsController> window;
    // Keyed by object address, so a lookup works only while the window shows the very objects that
    // reminder() created in the shared context.
    std::map<Object*, std::string> names;
};

} // namespace

TEST_F(ResubmissionsWindowTest, TheSwitchesChooseTheRemindersListedLatestFirst)
{
    // With a lead of 30 minutes, the reminders at 1, 10 and 20 minutes count as due, while the one
    // at 1440 (60 * 24) does not.
    ScopedUserDefault lead("ALERT_MINUTES", Number::numberWithInt(30));
    reminder(*carl, -120);
    reminder(*carl, 1);
    reminder(*acme, 20);
    reminder(*acme, 60 * 24);
    reminder(*partner, -60, nullptr, true);
    reminder(*partner, 10, "CLERK");
    SRSubmissionsController& submissions = open();
    EXPECT_EQ(submissions.allUsersSwitch()->state(), 0);
    EXPECT_EQ(submissions.alsoExpiredSwitch()->state(), 1);
    EXPECT_EQ(submissions.alsoCompletedSwitch()->state(), 0);
    EXPECT_EQ(submissions.dueOnlySwitch()->state(), 1);
    EXPECT_FALSE(submissions.allUsersSwitch()->isEnabled()) << "ShowOtherSubmissions is not YES";

    struct Case {
        bool allUsers, alsoExpired, alsoCompleted, dueOnly;
        std::set<std::string> expected;
    };
    // The switches combine. In the last case completed ones are wanted but expired ones are not,
    // so "Beta@-60/done" is missing because its time has passed, and "Acme@1440" appears because
    // due-only is off.
    const Case cases[] = {
        {false, true, false, true, {"Carl@-120", "Carl@1", "Acme@20"}},
        {false, false, false, true, {"Carl@1", "Acme@20"}},
        {false, true, false, false, {"Carl@-120", "Carl@1", "Acme@20", "Acme@1440"}},
        {false, true, true, true, {"Carl@-120", "Carl@1", "Acme@20", "Beta@-60/done"}},
        {true, true, false, true, {"Carl@-120", "Carl@1", "Acme@20", "Beta@10/CLERK"}},
        {true, false, true, false, {"Carl@1", "Acme@20", "Acme@1440", "Beta@10/CLERK"}},
    };
    for (const Case& each : cases) {
        setSwitch(submissions.allUsersSwitch(), each.allUsers);
        setSwitch(submissions.alsoExpiredSwitch(), each.alsoExpired);
        setSwitch(submissions.alsoCompletedSwitch(), each.alsoCompleted);
        setSwitch(submissions.dueOnlySwitch(), each.dueOnly);
        // Uses the fixed instant, since by the real clock "Carl@1" would expire after a minute.
        submissions.fetchAt(*now);
        // On failure the four flags print as digits, "0101" for the first case.
        EXPECT_EQ(listed(), each.expected) << each.allUsers << each.alsoExpired << each.alsoCompleted << each.dueOnly;
    }
    // Latest first.
    auto& shown = submissions.displayGroup()->displayedObjects();
    // Stops the test here if fewer than two rows are listed, as the next lines index rows 0 and 1.
    // The list is that of the last case, so 1440 minutes should come before 20.
    ASSERT_GE(shown.count(), 2u);
    auto* first = as<Date>(as<OVObject>(shown.objectAtIndex(0))->valueForKey(*"due"_s).get());
    auto* second = as<Date>(as<OVObject>(shown.objectAtIndex(1))->valueForKey(*"due"_s).get());
    EXPECT_GT(first->timeIntervalSinceDate(*second), 0);

    ScopedUserDefault others("ShowOtherSubmissions", "YES"_s.get());
    // Closed by hand because open() replaces the reference, and TearDown closes only the window
    // held last.
    window->mainWin()->close();
    EXPECT_TRUE(open().allUsersSwitch()->isEnabled());
}

TEST_F(ResubmissionsWindowTest, DueRemindersCountTheLeadTimeAndAreAnnouncedOnceAnHour)
{
    reminder(*carl, 1);
    reminder(*acme, -5);
    reminder(*partner, -5, "CLERK");
    reminder(*partner, -5, nullptr, true);
    SRSubmissionsController& submissions = open();
    auto dueNames = [&](Array& due) {
        std::set<std::string> found;
        for (const Ref<Object>& row : due.elements())
            found.insert(names.at(row.get()));
        return found;
    };
    EXPECT_EQ(dueNames(*submissions.dueSubmissionsAt(*now)), (std::set<std::string> {"Acme@-5"})) << "no lead time without ALERT_MINUTES";
    // The limit moves from now to 30 minutes ahead, which brings in Carl's reminder at 1 minute.
    // The clerk's and the submitted one stay out.
    ScopedUserDefault lead("ALERT_MINUTES", Number::numberWithInt(30));
    EXPECT_EQ(dueNames(*submissions.dueSubmissionsAt(*now)), (std::set<std::string> {"Acme@-5", "Carl@1"}));
    EXPECT_EQ(submissions.numberOfDueSubmissions(), 2u);

    // Announced now, not again within the hour, again after it.
    EXPECT_EQ(submissions.submissionsToAnnounceAt(*now)->count(), 2u);
    EXPECT_EQ(submissions.submissionsToAnnounceAt(*now->dateByAddingYears(0, 0, 0, 0, 30, 0))->count(), 0u);
    // 61 minutes after the first announcement but only 31 after the empty call before it, so a
    // call that announces nothing must not restart the hour.
    EXPECT_EQ(submissions.submissionsToAnnounceAt(*now->dateByAddingYears(0, 0, 0, 1, 1, 0))->count(), 2u);
    // The mark is transient: the file holds nothing of it and the context nothing to save.
    EXPECT_FALSE(applicationContext().hasChanges());
}

TEST_F(ResubmissionsWindowTest, ADoubleClickOpensTheViewerAndClearsOnlyADueReminder)
{
    auto future = reminder(*carl, 60);
    auto past = reminder(*acme, -60);
    SRSubmissionsController& submissions = open();
    submissions.clearOnDoubleClickSwitch()->setState(1);
    // Otherwise the reminder 60 minutes ahead would not be listed and could not be selected.
    setSwitch(submissions.dueOnlySwitch(), false);
    submissions.fetch();
    std::vector<std::string> opened;
    auto observer = NotificationCenter::defaultCenter().addObserverForName(&ObjectBrowserViewOpenViewerNotification, nullptr,
        [&](Notification& notification) {
            auto* objectID = as<OVObjectID>(notification.userInfo()->objectForKey("objectID"));
            Ref<OVObject> object = objectID ? applicationContext().objectForObjectID(*objectID) : nullptr;
            // An object that can't be resolved is recorded as "none", so the comparison fails
            // instead of the observer dereferencing null.
            opened.push_back(object ? object->valueForKey(*"name"_s)->description()->utf8() : "none");
        });
    auto carlKey = textOfValue(carl->valueForKey(*"txobjectId"_s).get());
    auto acmeKey = textOfValue(acme->valueForKey(*"txobjectId"_s).get());

    submissions.displayGroup()->selectObject(future.get());
    submissions.doubleClicked();
    submissions.displayGroup()->selectObject(past.get());
    submissions.doubleClicked();
    // The observer captures local variables by reference, so it is removed once the double clicks
    // are done.
    NotificationCenter::defaultCenter().removeObserver(observer.get());
    EXPECT_EQ(opened, (std::vector<std::string> {"Carl", "Acme"}));
    EXPECT_EQ(remindersAndStatesInFile(*file), (std::vector<std::string> {carlKey + " -", acmeKey + " 1"})) << "the future one stays open";

    // With edits pending nothing is saved by the window.
    carl->takeValueForKey(text("Carla").get(), *"name"_s);
    submissions.displayGroup()->selectObject(future.get());
    submissions.doubleClicked();
    EXPECT_TRUE(applicationContext().hasChanges());

    // Clear deletes what is done and what lost its object.
    applicationContext().refetch();
    auto orphan = reminder(*acme, -30);
    // Points the saved reminder at a key that is meant to match no object, then saves again so the
    // file holds the orphan too.
    orphan->takeValueForKey(Number::numberWithInt(987654).get(), *"targetId"_s);
    save();
    setSwitch(submissions.alsoCompletedSwitch(), true);
    submissions.fetch();
    submissions.clear();
    // Of three reminders, Acme's was done and the orphan had no object. Carl's is neither, so it
    // survives.
    EXPECT_EQ(remindersAndStatesInFile(*file), (std::vector<std::string> {carlKey + " -"}));
}
