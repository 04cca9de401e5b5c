#pragma once

#include "Quarivo/FormWindows/SRObjectListWindow.h"

class Array;
class Button;
class Date;

// The resubmissions window (form "Submissions"): the reminders ("TXSubmission" rows) of the
// current user, latest first. Four switches narrow the list: other users' reminders too (enabled
// only when the default "ShowOtherSubmissions" is "YES"), the expired ones too, the completed ones
// too, only the due ones; "due" counts the lead time of the default "ALERT_MINUTES" (whole
// minutes, 0 when missing). A double click opens the reminded object's viewer and, with "Clear
// on double click", marks a reminder that is due as done.
//
// The application controller makes one at each log-on and asks it every 300 seconds for the due
// reminders: each is announced at most once an hour. Main thread only.
class SRSubmissionsController : public SRObjectListWindow {
    OBJECT_CLASS(SRSubmissionsController)
public:
    SRSubmissionsController() = default;
    // nil when the form or the entity is missing.
    static Ref<SRSubmissionsController> initWithEditingContext(OVEditingContext& context);

    // Brings the window forward; a window that was not on screen fetches first.
    void showMainWin() override;
    void fetch() override;
    void fetchAt(const Date& now);
    void showAllClicked();
    // The user's open reminders due before now plus the lead time, fetched directly.
    Ref<Array> dueSubmissions();
    Ref<Array> dueSubmissionsAt(const Date& now);
    size_t numberOfDueSubmissions();
    // The due reminders not announced within the hour before now, marked as announced now (a
    // transient value, never stored); empty when there is nothing new to tell.
    Ref<Array> submissionsToAnnounceAt(const Date& now);
    void doubleClicked();
    // Deletes the listed reminders that are done or whose object is gone.
    void clear();
    void windowDidBecomeKey(Notification* notification) override;

    Button* alsoExpiredSwitch() const;
    Button* allUsersSwitch() const;
    Button* alsoCompletedSwitch() const;
    Button* dueOnlySwitch() const;
    Button* clearOnDoubleClickSwitch() const;

private:
    bool loadSubmissions(OVEditingContext& context);
    // Saves unless the context held changes before the caller began.
    void saveIfItWasClean(bool hadChanges);

    WeakRef<Button> alsoExpiredSwitch_;
    WeakRef<Button> allUsersSwitch_;
    WeakRef<Button> alsoCompletedSwitch_;
    WeakRef<Button> dueOnlySwitch_;
    WeakRef<Button> clearOnDoubleClickSwitch_;
};
