// The resubmission panel as the desktop opens it for a form's request: its fields, and the
// reminder its Submit button writes into the SQLite file.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/ObjectTools/ResubmitPanelController.h"

#include <QPushButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// The reminders in the file: target, owner and due as stored, one a row, in insertion order.
std::vector<std::string> remindersInFile(const String& file)
{
    std::vector<std::string> rows;
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.utf8().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, "SELECT TARGETID, OWNERID FROM TXSUBMISSION ORDER BY TXSUBMISSIONID", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(std::to_string(sqlite3_column_int64(statement, 0)) + " of " + std::to_string(sqlite3_column_int64(statement, 1)));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

// Tomorrow's date as "%d.%m.%Y" by the C library's calendar of the process's zone.
std::string tomorrowByTheCLibrary()
{
    std::time_t now = std::time(nullptr);
    std::tm day {};
    localtime_r(&now, &day);
    day.tm_mday += 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    std::mktime(&day);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &day);
    return text;
}

class ResubmitPanelTest : public DesktopTest {
protected:
    void extendContacts(OVDatabaseEditingContext& context) override { showObjectsByName(context); }

    void SetUp() override
    {
        DesktopTest::SetUp();
        SRErrorManager::setOutputStep([this](const String& message) { told.push_back(message.utf8()); });
    }

    void TearDown() override
    {
        SRErrorManager::setOutputStep(nullptr);
        if (ResubmitPanelController* panel = desktop->resubmitPanel())
            panel->mainWin()->close();
        DesktopTest::TearDown();
    }

    // The panel as a form's request opens it.
    ResubmitPanelController* request(OVObject& object, Date* date = nullptr)
    {
        auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(object.objectID())}});
        if (date)
            userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(object.objectID())}, {"date"_s, Ref<Object>(date)}});
        NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenResubmitNotification, desktop.get(), userInfo.get());
        endOfEvent();
        return desktop->resubmitPanel();
    }

    // Clicks the panel's button of the title, as a person does.
    static void click(ResubmitPanelController& panel, const char* title)
    {
        QPushButton* button = nullptr;
        for (QPushButton* each : topLevelWidgetOfWindow(*panel.mainWin())->findChildren<QPushButton*>())
            if (each->text() == title)
                button = each;
        ASSERT_TRUE(button) << title;
        clickAt(*panel.mainWin(), button->mapTo(button->window(), QPointF(button->rect().center())));
    }

    Ref<Object> userId() { return applicationContext().currentUser()->valueForKey(*"userId"_s); }
    std::string reminderOf(OVObject& object)
    {
        return textOfValue(object.valueForKey(*"txobjectId"_s).get()) + " of " + textOfValue(userId().get());
    }

    std::vector<std::string> told;
};

} // namespace

TEST_F(ResubmitPanelTest, OpensOnTomorrowAtNineAndSubmitsTheReminderIntoTheFile)
{
    ResubmitPanelController* panel = request(*carl);
    ASSERT_TRUE(panel);
    // The desktop's own state row is not saved yet: a clean context saves the reminder at once.
    save();
    ASSERT_FALSE(applicationContext().hasChanges());
    EXPECT_TRUE(panel->mainWin()->isVisible());
    EXPECT_EQ(panel->mainWin()->title()->utf8(), "Carl");
    EXPECT_EQ(panel->dateField()->stringValue()->utf8(), tomorrowByTheCLibrary());
    EXPECT_EQ(panel->timeField()->stringValue()->utf8(), "09:00");
    EXPECT_EQ(panel->classField()->stringValue()->utf8(), "Person");
    EXPECT_EQ(panel->objectField()->stringValue()->utf8(), "Carl");

    // The arrows move the day; the date as typed counts.
    click(*panel, ">");
    click(*panel, ">");
    click(*panel, "<");
    panel->setDate(Date::dateWithYear(2031, 2, 28, 0, 0, 0, nullptr).get());
    click(*panel, ">");
    EXPECT_EQ(panel->dateField()->stringValue()->utf8(), "01.03.2031");

    bool panelShownBehindTheNote = false;
    SRErrorManager::setOutputStep([&](const String& message) {
        told.push_back(message.utf8());
        panelShownBehindTheNote = panel->mainWin()->isVisible();
    });
    click(*panel, "Submit");
    EXPECT_FALSE(panel->mainWin()->isVisible());
    EXPECT_FALSE(panelShownBehindTheNote) << "the panel is closed before its note is shown";
    EXPECT_EQ(remindersInFile(*file), std::vector<std::string> {reminderOf(*carl)});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Carl will be put before you again on 01.03.2031.");
    auto reminders = metaRows(applicationContext(), "TXSubmission", nullptr);
    ASSERT_EQ(reminders->count(), 1u);
    auto* due = as<Date>(as<OVObject>(reminders->objectAtIndex(0))->valueForKey(*"due"_s).get());
    ASSERT_TRUE(due);
    EXPECT_EQ(due->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M"_s)->utf8(), "2031-03-01 09:00");
}

TEST_F(ResubmitPanelTest, DatesFromTheRequestEmptyTimesAndUnreadableDates)
{
    // A form's request brings its date: 09:00 fourteen days ahead.
    Ref<Date> proposed = FBMarkupController::resubmissionDateFrom(*Date::date());
    ResubmitPanelController* panel = request(*acme, proposed.get());
    ASSERT_TRUE(panel);
    save();
    EXPECT_EQ(panel->dateField()->stringValue()->utf8(), proposed->descriptionWithCalendarFormat(*"%d.%m.%Y"_s)->utf8());

    struct Case {
        const char* date;
        const char* time;
        const char* due;
    };
    const Case cases[] = {
        {"03.11.2030", "", "2030-11-03 09:00"},
        {"03.11.2030", "17:45", "2030-11-03 17:45"},
        {"31.02.2030", "10:00", nullptr},
        {"tomorrow", "10:00", nullptr},
        {"03.11.2030", "25:00", nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.date) + " " + each.time);
        panel->dateField()->setStringValue(*String::withUTF8(each.date));
        panel->timeField()->setStringValue(*String::withUTF8(each.time));
        Ref<Date> due = panel->dueDate();
        EXPECT_EQ(due ? due->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M"_s)->utf8() : "none", each.due ? each.due : "none");
    }
    // An unreadable date stores nothing and leaves the panel open.
    const unsigned long beeps = Application::beepCount();
    panel->submit();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(panel->mainWin()->isVisible());
    EXPECT_TRUE(remindersInFile(*file).empty());
    EXPECT_FALSE(applicationContext().hasChanges());
}

TEST_F(ResubmitPanelTest, HelpRowsRemindOfTheirCaredForObjectAndPendingEditsStayUnsaved)
{
    // A link row of the company's members stands for the member its care relationship leads to.
    Ref<OVObject> link = membershipOf(*acme, *carl);
    ASSERT_TRUE(link && link->entity()->isHelpEntity());
    ResubmitPanelController* panel = request(*link);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->object(), carl.get());
    EXPECT_EQ(panel->objectField()->stringValue()->utf8(), "Carl");

    // The company's unsaved edit is not saved with the reminder: both wait for the person's Save.
    save();
    ASSERT_FALSE(applicationContext().hasChanges());
    acme->takeValueForKey(text("Acme Inc.").get(), &"name"_key);
    panel->dateField()->setStringValue(*"03.11.2030"_s);
    click(*panel, "Submit");
    EXPECT_TRUE(remindersInFile(*file).empty());
    EXPECT_TRUE(applicationContext().hasChanges());
    save();
    EXPECT_EQ(remindersInFile(*file), std::vector<std::string> {reminderOf(*carl)});

    // No object: a beep and message 31, the panel stays.
    panel->setObjectID(nullptr);
    panel->showMainWin();
    told.clear();
    const unsigned long beeps = Application::beepCount();
    click(*panel, "Submit");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(told, std::vector<std::string> {"There is no object to resubmit."});
    EXPECT_EQ(remindersInFile(*file).size(), 1u);
}
