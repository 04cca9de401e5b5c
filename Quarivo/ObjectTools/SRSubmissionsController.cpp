/*
 * Lists submission rows in a window, tells a caller which of the current user's rows are due, and
 * clears finished ones. The list path turns the switches into qualifiers joined by AND and passes
 * them to the base window's fetch. The due path uses a fixed set of conditions and queries the
 * editing context directly, so the switches do not affect it. Both paths take the moment as a
 * parameter, so the bounds of one fetch share the same time. Actions that change rows first note
 * whether the context was already changed, and save only if it was not.
 */
#include "Quarivo/ObjectTools/SRSubmissionsController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"

// The form reaches outlets and actions by these strings, so a renamed setter or method has to be
// changed in the form as well.
DEFINE_CLASS(SRSubmissionsController, SRObjectListWindow,
    c.keySetter("setAlsoExpiredSwitch:", &setPanelOutlet<SRSubmissionsController, Button, &SRSubmissionsController::alsoExpiredSwitch_>);
    c.keySetter("setAllUsersSwitch:", &setPanelOutlet<SRSubmissionsController, Button, &SRSubmissionsController::allUsersSwitch_>);
    c.keySetter("setAlsoCompletedSwitch:", &setPanelOutlet<SRSubmissionsController, Button, &SRSubmissionsController::alsoCompletedSwitch_>);
    c.keySetter("setDueOnlySwitch:", &setPanelOutlet<SRSubmissionsController, Button, &SRSubmissionsController::dueOnlySwitch_>);
    c.keySetter("setClearOnDoubleClickSwitch:",
        &setPanelOutlet<SRSubmissionsController, Button, &SRSubmissionsController::clearOnDoubleClickSwitch_>);
    c.method("showAllClicked", &SRSubmissionsController::showAllClicked);
    c.method("doubleClicked", &SRSubmissionsController::doubleClicked);
    c.method("clear", &SRSubmissionsController::clear););

namespace {

// In seconds. The comparison that uses it is inclusive: exactly 3600 seconds after an announcement
// the row is still held back.
constexpr double announcementInterval = 3600;

// A missing button counts as off, and so does a negative state.
bool isOn(const Button* button) { return button && button->state() > 0; }

// Now moved by the lead time of "ALERT_MINUTES" (whole minutes, none when missing) one way or the other.
Ref<Date> shiftedByLeadTime(const Date& now, int direction)
{
    // With a lead of 15 at 10:00, direction 1 gives 10:15 and direction -1 gives 9:45.
    const int lead = UserDefaults::standardUserDefaults().integerForKey(*"ALERT_MINUTES"_s);
    return now.dateByAddingYears(0, 0, 0, 0, direction * lead, 0);
}

Ref<OVQualifier> keyQualifier(const char* key, const char* selector, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), std::move(value));
}

} // namespace

Ref<SRSubmissionsController> SRSubmissionsController::initWithEditingContext(OVEditingContext& context)
{
    auto controller = make<SRSubmissionsController>();
    // When loading fails, the local reference is the last one and the half-loaded controller goes
    // with it.
    return controller->loadSubmissions(context) ? controller : nullptr;
}

bool SRSubmissionsController::loadSubmissions(OVEditingContext& context)
{
    if (!load("Submissions", context, "TXSubmission", "due", false))
        return false;
    // The form fills these outlets through the key setters during load, so they can be tested only
    // afterwards. Later code relies on a loaded controller having had all five.
    if (!alsoExpiredSwitch_ || !allUsersSwitch_ || !alsoCompletedSwitch_ || !dueOnlySwitch_ || !clearOnDoubleClickSwitch_)
        return false;
    // The starting list is the user's own uncompleted rows that are due, long expired ones
    // included. The switch for clearing on double click keeps the state the form gives it.
    allUsersSwitch_->setState(0);
    alsoExpiredSwitch_->setState(1);
    alsoCompletedSwitch_->setState(0);
    dueOnlySwitch_->setState(1);
    Ref<String> others = UserDefaults::standardUserDefaults().stringForKey(*"ShowOtherSubmissions"_s);
    // Only the exact text "YES" enables the switch. Otherwise it stays off and disabled, which
    // keeps the list to the current user's rows.
    allUsersSwitch_->setEnabled(others && others->isEqualToString("YES"_s.get()));
    return true;
}

void SRSubmissionsController::showMainWin()
{
    Window* window = mainWin();
    // Visibility has to be asked before the base call, which brings the window up; afterwards the
    // test could not tell a fresh opening from a repeated one.
    if (window && !window->isVisible())
        fetch();
    SRObjectListWindow::showMainWin();
}

void SRSubmissionsController::fetch() { fetchAt(*Date::date()); }

void SRSubmissionsController::fetchAt(const Date& now)
{
    // Three switches widen the list, so their condition is added when they are off. The due-only
    // switch narrows it and adds its condition when on.
    auto conditions = MutableArray::array();
    if (!isOn(allUsersSwitch()))
        conditions->addObject(keyQualifier("ownerId", "isEqualTo:", currentUserId()).get());
    // The cut lies one lead time before now: at 10:00 with a lead of 15, a row due at 9:45 stays
    // and one due at 9:44 drops out.
    if (!isOn(alsoExpiredSwitch()))
        conditions->addObject(keyQualifier("due", "isGreaterThanOrEqualTo:", shiftedByLeadTime(now, -1)).get());
    if (isOn(dueOnlySwitch()))
        conditions->addObject(keyQualifier("due", "isLessThan:", shiftedByLeadTime(now, 1)).get());
    // The null value selects rows whose "submitted" has not been set.
    if (!isOn(alsoCompletedSwitch()))
        conditions->addObject(keyQualifier("submitted", "isEqualTo:", nullptr).get());
    // With no condition at all a null qualifier is passed instead of an empty AND. The temporary
    // qualifier lives until the call has returned, so the raw pointer stays valid during it.
    fetchWithQualifier(conditions->count() ? OVAndQualifier::qualifierWithQualifierArray(*conditions).get() : nullptr);
}

void SRSubmissionsController::showAllClicked() { fetch(); }

Button* SRSubmissionsController::alsoExpiredSwitch() const { return alsoExpiredSwitch_.get(); }
Button* SRSubmissionsController::allUsersSwitch() const { return allUsersSwitch_.get(); }
Button* SRSubmissionsController::alsoCompletedSwitch() const { return alsoCompletedSwitch_.get(); }
Button* SRSubmissionsController::dueOnlySwitch() const { return dueOnlySwitch_.get(); }
Button* SRSubmissionsController::clearOnDoubleClickSwitch() const { return clearOnDoubleClickSwitch_.get(); }

Ref<Array> SRSubmissionsController::dueSubmissions() { return dueSubmissionsAt(*Date::date()); }

Ref<Array> SRSubmissionsController::dueSubmissionsAt(const Date& now)
{
    // There is no lower bound on "due", so an overdue row keeps coming back until "submitted" is
    // set.
    auto conditions = MutableArray::array();
    conditions->addObject(keyQualifier("ownerId", "isEqualTo:", currentUserId()).get());
    conditions->addObject(keyQualifier("due", "isLessThan:", shiftedByLeadTime(now, 1)).get());
    conditions->addObject(keyQualifier("submitted", "isEqualTo:", nullptr).get());
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(
        String::withUTF8("TXSubmission").get(), OVAndQualifier::qualifierWithQualifierArray(*conditions), nullptr);
    return editingContext()->objectsWithFetchSpecification(*specification);
}

// Runs the whole fetch on each call and counts the resulting objects.
size_t SRSubmissionsController::numberOfDueSubmissions() { return dueSubmissions()->count(); }

Ref<Array> SRSubmissionsController::submissionsToAnnounceAt(const Date& now)
{
    static const Ref<String> lastRiseKey = "timestampOfLastRise"_s;
    auto fresh = MutableArray::array();
    const Ref<Array> due = dueSubmissionsAt(now);
    for (const Ref<Object>& element : due->elements()) {
        auto* submission = as<OVObject>(element.get());
        if (!submission)
            continue;
        // A row without a mark has not been announced yet and passes. One marked at 10:00 is
        // skipped at 11:00 (3600 seconds) and passes again at 11:05 (3900 seconds).
        auto* lastRise = as<Date>(submission->iVarObjectForKey(*lastRiseKey).get());
        if (lastRise && now.timeIntervalSinceDate(*lastRise) <= announcementInterval)
            continue;
        // The mark is set while collecting, so a second call within the hour leaves the row out
        // whatever the caller did with the first answer.
        submission->setIVarObject(const_cast<Date*>(&now), *lastRiseKey);
        fresh->addObject(submission);
    }
    return fresh;
}

void SRSubmissionsController::doubleClicked()
{
    const bool hadChanges = editingContext()->hasChanges();
    // The reference keeps the row alive while observers of the notification below run.
    Ref<OVObject> submission(as<OVObject>(displayGroup()->selectedObject()));
    if (!submission)
        return;
    Ref<OVObject> target(as<OVObject>(nilForNull(submission->valueForKey(*"target"_s)).get()));
    // A row whose target is missing opens no viewer but can still be marked below.
    if (OVObjectID* objectID = target ? target->objectID() : nullptr) {
        auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(objectID)}});
        NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenViewerNotification, this, userInfo.get());
    }
    // The lead time does not count here: at 10:00 a row due at 10:10 may be listed as due, yet it
    // is not marked, because its interval is +600 and not negative.
    auto* due = as<Date>(nilForNull(submission->valueForKey(*"due"_s)).get());
    if (isOn(clearOnDoubleClickSwitch()) && due && due->timeIntervalSinceDate(*Date::date()) < 0)
        displayGroup()->setSelectedObjectValue(Number::numberWithInt(1).get(), *"submitted"_s);
    saveIfItWasClean(hadChanges);
}

void SRSubmissionsController::clear()
{
    const bool hadChanges = editingContext()->hasChanges();
    // Rows are collected first and deleted after the loop, so the displayed array is not changed
    // while it is being walked. Rows the list does not show are left alone.
    auto done = MutableArray::array();
    for (const Ref<Object>& element : displayGroup()->displayedObjects().elements()) {
        auto* submission = as<OVObject>(element.get());
        // Any value in "submitted" counts as done, whatever the value is. A row with no such value
        // goes only if its target is missing.
        if (submission && (nilForNull(submission->valueForKey(*"submitted"_s)) || !nilForNull(submission->valueForKey(*"target"_s))))
            done->addObject(submission);
    }
    if (done->count())
        displayGroup()->deleteObjects(*done);
    saveIfItWasClean(hadChanges);
}

void SRSubmissionsController::saveIfItWasClean(bool hadChanges)
{
    // If the user had unsaved edits before the action, its changes join them and wait for the
    // user's own save. Nothing is saved when the action changed nothing.
    if (!hadChanges && editingContext()->hasChanges())
        save();
}

// Refreshes the list each time the user returns to the window, so the rows follow changes made
// elsewhere.
void SRSubmissionsController::windowDidBecomeKey(Notification*) { fetch(); }
