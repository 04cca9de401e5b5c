// The actions a viewer window offers its form: bookmarks and resubmissions of the shown object,
// deleting it after asking, its privileges drawer and the drag of its title icon.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FBPrivilegesDrawerController.h"

namespace {

// The tests work with two windows: the opener, a shared form without an anchor group, and the
// viewer it opens on a saved firm. Actions on a shown object go to the viewer, while the opener
// serves for the case where there is nothing to act on. The viewer is a plain pointer, checked in
// SetUp together with its anchor group.
class MarkupFormWindowActionTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        FormWindowsTest::SetUp();
        acme = insertObject("Contacts_Firm", "Acme");
        save();
        opener = openSharedForm("F-PERSONS");
        ASSERT_TRUE(opener);
        viewer = as<FBMarkupController>(opener->openViewerForObject(acme.get(), nullptr, false));
        ASSERT_TRUE(viewer && viewer->anchorDisplayGroup());
    }

    // The notifications of the name posted by the viewer while the action runs.
    std::vector<Ref<Notification>> postedBy(const Key& name, const char* action)
    {
        // Holds references to the notifications, so their user info can be read after the delivery
        // is over.
        std::vector<Ref<Notification>> posted;
        ObserverToken token = NotificationCenter::defaultCenter().observe(&name, viewer, [&posted](Notification& notification) {
            posted.emplace_back(&notification);
        });
        // Called by selector name, as a form's control does it; the list holds one argument, a
        // null sender.
        viewer->perform(Selector(action), {Ref<Object>()});
        return posted;
    }

    Ref<OVObject> acme;
    Ref<FBMarkupController> opener;
    FBMarkupController* viewer = nullptr;
};

TEST_F(MarkupFormWindowActionTest, BookmarksAndResubmissionsNameTheShownObject)
{
    auto bookmarks = postedBy(FBMarkupControllerBookmarkObjectNotification, "bookmarkObject:");
    ASSERT_EQ(bookmarks.size(), 1u);
    ASSERT_TRUE(bookmarks[0]->userInfo());
    EXPECT_TRUE(bookmarks[0]->userInfo()->objectForKey("objectID")->isEqual(acme->objectID()));

    // Taken before the action. The proposed date depends on the day and not on the time, so the
    // moments that pass until the action runs make no difference.
    auto before = Date::date();
    auto resubmissions = postedBy(ObjectBrowserViewOpenResubmitNotification, "submitObject:");
    ASSERT_EQ(resubmissions.size(), 1u);
    EXPECT_TRUE(resubmissions[0]->userInfo()->objectForKey("objectID")->isEqual(acme->objectID()));
    auto* proposed = as<Date>(resubmissions[0]->userInfo()->objectForKey("date"));
    ASSERT_TRUE(proposed);
    EXPECT_TRUE(proposed->isEqual(FBMarkupController::resubmissionDateFrom(*before).get())) << textOfValue(proposed);

    // From here on the viewer has no shown object. Bookmark and file extraction still post, but
    // without user info; the resubmission posts nothing.
    ASSERT_TRUE(viewer->anchorDisplayGroup()->clearSelection());
    bookmarks = postedBy(FBMarkupControllerBookmarkObjectNotification, "bookmarkObject:");
    ASSERT_EQ(bookmarks.size(), 1u) << "a bookmark without selection is still posted";
    EXPECT_FALSE(bookmarks[0]->userInfo());
    EXPECT_TRUE(postedBy(ObjectBrowserViewOpenResubmitNotification, "submitObject:").empty()) << "no resubmission without object";
    auto extractions = postedBy(FBMarkupControllerExtractFileNotification, "extractFile:");
    ASSERT_EQ(extractions.size(), 1u);
    EXPECT_FALSE(extractions[0]->userInfo());
}

// 09:00 fourteen days after the day, by the calendar of the date's time zone, also when the clock
// changes in between.
TEST(MarkupFormWindowResubmission, IsNineOClockFourteenDaysAheadByTheCalendar)
{
    struct Case {
        const char* zone;
        int year, month, day, hour;
        const char* expected;
    };
    // March 20 plus fourteen days is April 3, past the change to summer time, so the offset goes
    // from +0100 to +0200 and the clock still says 09:00. October 20 crosses the change back, and
    // December 25 runs into the next year.
    const Case cases[] = {
        {"Europe/Berlin", 2026, 6, 10, 15, "2026-06-24 09:00:00 +0200"},
        {"Europe/Berlin", 2026, 3, 20, 23, "2026-04-03 09:00:00 +0200"},
        {"Europe/Berlin", 2026, 10, 20, 0, "2026-11-03 09:00:00 +0100"},
        {"America/New_York", 2026, 12, 25, 18, "2027-01-08 09:00:00 -0500"},
    };
    for (const auto& test : cases) {
        auto zone = TimeZone::timeZoneWithName(*text(test.zone));
        ASSERT_TRUE(zone) << test.zone;
        // The start always has 30 minutes, so a result on the full hour shows that the time of day
        // is set and not carried over.
        auto now = Date::dateWithYear(test.year, test.month, test.day, test.hour, 30, 0, zone.get());
        auto proposed = FBMarkupController::resubmissionDateFrom(*now);
        EXPECT_EQ(proposed->descriptionWithCalendarFormat(*text("%Y-%m-%d %H:%M:%S %z"))->utf8(), test.expected) << test.zone << " " << test.month;
    }
}

TEST_F(MarkupFormWindowActionTest, OnlyAnExplicitYesDeletesTheShownObject)
{
    struct Case {
        const char* answer;
        SRAlertPanel::Answer button;
        bool deleted;
    };
    // The refusal has to come first: the deletion made by the second case stays in the application
    // context and would spoil a later check for none.
    const Case cases[] = {
        {"No, the default, also what Escape answers", SRAlertPanel::Answer::DefaultButton, false},
        {"Yes", SRAlertPanel::Answer::AlternateButton, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.answer);
        std::vector<std::string> asked;
        // Answers in place of the alert panel, so no dialog waits for a person, and records the
        // texts it would have shown.
        SRAlertPanel::setAskStep([&](const String& title, const String& message, const String& defaultButton, const String& alternateButton) {
            asked = {title.utf8(), message.utf8(), defaultButton.utf8(), alternateButton.utf8()};
            return test.button;
        });
        viewer->deleteObject(nullptr);
        // Removed before the first assertion, since the step refers to variables of this round and
        // must not outlive them when an assertion ends the test.
        SRAlertPanel::setAskStep(nullptr);
        ASSERT_EQ(asked.size(), 4u);
        EXPECT_EQ(asked[0], "Attention");
        // Finding the text at position 0 means that the message begins with it; the rest names the
        // object and is left open.
        EXPECT_EQ(asked[1].rfind("Really delete ", 0), 0u) << asked[1];
        EXPECT_EQ(asked[2], "No");
        EXPECT_EQ(asked[3], "Yes");
        EXPECT_EQ(applicationContext().hasDeletedObjects(), test.deleted);
    }
}

TEST_F(MarkupFormWindowActionTest, ThePrivilegesDrawerShowsAMissingValueAsAllAndAlwaysStoresTheOwnersRead)
{
    acme->takeValueForKey(nullptr, &"privileges"_key);
    viewer->showPrivileges(nullptr);
    auto* drawer = viewer->privilegesDrawerController();
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->drawer()->parentWindow(), viewer->mainWin());
    EXPECT_EQ(drawer->drawer()->state(), DrawerOpenState);
    for (int index = 0; index < FBPrivilegesDrawerController::numberOfSwitches; ++index) {
        ASSERT_TRUE(drawer->privilegeSwitch(index)) << index;
        EXPECT_EQ(drawer->privilegeSwitch(index)->state(), 1) << "switch " << index << " of a missing value";
    }
    struct Field {
        TextField* field;
        const char* shown;
    };
    const Field fields[] = {{drawer->ownerField(), "ROOT"}, {drawer->groupField(), ""}, {drawer->classField(), "Firm"}};
    for (const auto& [field, shown] : fields) {
        ASSERT_TRUE(field);
        EXPECT_EQ(textOfValue(field->stringValue().get()), shown);
    }

    // Each click sends grabProperties through the form; the owner's read stays.
    for (int index = 0; index < FBPrivilegesDrawerController::numberOfSwitches; ++index)
        drawer->privilegeSwitch(index)->performClick(nullptr);
    // A missing value has put all the switches on, so clicking each one once turns them all off.
    // Only the owner's read, worth 64, is put back when the value is stored.
    EXPECT_EQ(textOfValue(acme->valueForKey("privileges"_key).get()), "64");
    EXPECT_EQ(drawer->privilegeSwitch(0)->state(), 1) << "shown as stored";

    // Set on the object itself, the value is shown as it is, without the owner's read added: 8
    // lights switch 3 and 2 lights switch 7, and switch 0 is off.
    acme->takeValueForKey(Number::numberWithInt(8 + 2).get(), &"privileges"_key);
    std::vector<int> states;
    for (int index = 0; index < FBPrivilegesDrawerController::numberOfSwitches; ++index)
        states.push_back(drawer->privilegeSwitch(index)->state());
    EXPECT_EQ(states, (std::vector<int> {0, 0, 0, 1, 0, 0, 0, 1, 0})) << "group read and others update, refreshed on the change";

    viewer->showPrivileges(nullptr);
    EXPECT_NE(drawer->drawer()->state(), DrawerOpenState) << "a second time toggles the drawer";

    auto beeps = Application::beepCount();
    // The opener only beeps and makes no drawer controller, so the check below finds none.
    opener->showPrivileges(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "a window without anchor group has no privileges to show";
    EXPECT_FALSE(opener->privilegesDrawerController());
}

// No title-bar proxy icon here: the drag is asked of the window as a call.
TEST_F(MarkupFormWindowActionTest, DraggingTheTitleIconWritesTheObjectsIdentity)
{
    // A pasteboard with a name of its own keeps the test away from the pasteboards other programs
    // share.
    auto pasteboard = Pasteboard::pasteboardWithName(*text("MarkupFormWindowTitleDrag"));
    EXPECT_TRUE(viewer->windowShouldDragDocumentWithPasteboard(viewer->mainWin(), *pasteboard));
    EXPECT_EQ(textsOf(pasteboard->types().get()), std::vector<std::string> {"OVObjectsPboardType"});
    // The identity travels as an array of texts, here with one entry, the text form of the firm's
    // object ID.
    Ref<Object> written = pasteboard->propertyListForType(*text("OVObjectsPboardType"));
    EXPECT_EQ(textsOf(as<Array>(written.get())), std::vector<std::string> {acme->objectID()->stringRepresentation()->utf8()});
    // The title's path menu is refused, although the drag of the same icon is allowed.
    EXPECT_FALSE(viewer->windowShouldPopUpDocumentPathMenu(viewer->mainWin()));
}

} // namespace
