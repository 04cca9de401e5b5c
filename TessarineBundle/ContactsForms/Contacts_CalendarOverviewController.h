#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

#include <vector>

class Button;
class MutableArray;
class MutableDictionary;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class PopUpButton;
class SRCalendarView;
class Timer;

// The calendar form: the entries of the selected employees a month or a week at a time in the
// calendar view, whose data source it is, with switches for the kinds shown, the user groups that
// choose the employees, and the to-do list. A double click opens an entry (Shift: deletes it after
// "Contacts_4"; Control and Command: a resubmission) or makes a new one of the pop-up's kind on a
// day; a Control drag moves an entry, a Shift drag duplicates it, a to-do item dropped on a day
// becomes an appointment. Changes of shown entries rebuild the cells once, 0.6 s after the first.
class Contacts_CalendarOverviewController : public NativeSuperController, public SRCalendarViewDataSourceProtocol {
    OBJECT_CLASS(Contacts_CalendarOverviewController)
public:
    static constexpr double rebuildDelay = 0.6;

    ~Contacts_CalendarOverviewController() override;

    void awakeFromSleep() override;
    void shutdown() override;

    // The calendar view's questions.
    Ref<Date> currentDate() override { return currentDate_; }
    Ref<Dictionary> cellDicForDate(Date* date) override;
    bool allowDragOfEventWithObjectID(Object* objectID) override;

    // Actions of the form.
    void setMonthMode(Object* sender);
    void setWeekMode(Object* sender);
    void next(Object* sender);
    void previous(Object* sender);
    void generatePDF(Object* sender);
    void validateCellDicsAction(Object* sender);
    void fetchEmployeesForSelectedGroups(Object* sender);
    void createToDoItem(Object* sender);
    void qualifyToDoItems(Object* sender);
    // Export (export:): the period shown as an iCalendar file chosen in a save panel, or with the
    // mail switch on mailed to the current employee as "Data.ics". Import (import:): appointments
    // of the current employee from an iCalendar file, pending until Save.
    void exportCalendar(Object* sender);
    void importCalendar(Object* sender);

    // Shows the day's page with the day marked like today, in front.
    void selectPageForDate(Date* date);
    void createAppointmentForMeetingWithObjectID(Object* objectID);

    // The rebuilds: of the cells, refetching the entries first; with a redisplay; delayed.
    void validateCellDics(bool refetch);
    void validateCellDics();
    void triggerValidateCellDics();
    const MutableArray& events() const { return *events_; }

    // The view's notifications.
    void calendarViewEventClicked(Notification& notification);
    void calendarViewDayClicked(Notification& notification);
    void calendarViewEventDragged(Notification& notification);
    void calendarViewEventDuplicated(Notification& notification);
    // The saves of the form's own context: the change mails of the saved appointments.
    void didSaveChanges(Notification& notification);

    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setGroupDisplayGroup(OVDisplayGroup* group) { groupDisplayGroup_ = group; }
    void setToDoItemDisplayGroup(OVDisplayGroup* group) { toDoItemDisplayGroup_ = group; }
    void setCalendarView(SRCalendarView* view) { calendarView_ = view; }
    void setSelPopUp(PopUpButton* popUp) { selPopUp_ = popUp; }
    void setShowBirthDaySwitch(Button* button) { showBirthDaySwitch_ = button; }
    void setShowMemosSwitch(Button* button) { showMemosSwitch_ = button; }
    void setShowAppointmentsSwitch(Button* button) { showAppointmentsSwitch_ = button; }
    void setShowHolidayIlnessSwitch(Button* button) { showHolidayIlnessSwitch_ = button; }
    void setMultiColorSwitch(Button* button) { multiColorSwitch_ = button; }
    void setDetailsSwitch(Button* button) { detailsSwitch_ = button; }
    void setShowNonGroupEmployeesSwitch(Button* button) { showNonGroupEmployeesSwitch_ = button; }
    void setAlsoCompleteSwitch(Button* button) { alsoCompleteSwitch_ = button; }
    void setPrintScreenSwitch(Button* button) { printScreenSwitch_ = button; }
    void setMailSwitch(Button* button) { mailSwitch_ = button; }

protected:
    // "events" (sorted, with calendar identifiers), "name", "firstDate", "lastDate" for the print.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    OVEditingContext* editingContext() const;
    Ref<OVObject> currentEmployee() const;
    Ref<Array> selectedEmployees() const;
    Contacts_Event::PeriodKinds shownKinds(bool birthdaysAllowedBySetting) const;
    // The entry of the identity; a beep and nil for a private entry of another.
    Ref<OVObject> entryForObjectID(Object* objectID) const;
    bool mayTouchPrivateEntry(OVObject& entry) const;
    void observeEntry(Object& entry);
    void stopObservingEntries();
    void selectCurrentEmployee();
    // A new entry of the kind at the day (and time) clicked.
    void createEntryAtDate(Date& date);
    void moveEntry(OVObject& entry, Date& date);
    void printScreen();
    void mailCalendarToCurrentEmployee(const String& text);
    void cancelPendingRebuild();

    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> groupDisplayGroup_;
    WeakRef<OVDisplayGroup> toDoItemDisplayGroup_;
    WeakRef<SRCalendarView> calendarView_;
    WeakRef<PopUpButton> selPopUp_;
    WeakRef<Button> showBirthDaySwitch_;
    WeakRef<Button> showMemosSwitch_;
    WeakRef<Button> showAppointmentsSwitch_;
    WeakRef<Button> showHolidayIlnessSwitch_;
    WeakRef<Button> multiColorSwitch_;
    WeakRef<Button> detailsSwitch_;
    WeakRef<Button> showNonGroupEmployeesSwitch_;
    WeakRef<Button> alsoCompleteSwitch_;
    WeakRef<Button> printScreenSwitch_;
    WeakRef<Button> mailSwitch_;

    Ref<Date> currentDate_;
    Ref<MutableDictionary> cellDics_;
    Ref<MutableArray> events_;
    bool currentDateMarked_ = false;
    bool validateCellDicsWithoutFetch_ = false;
    Ref<Timer> pendingRebuild_;
    std::vector<ObserverToken> observations_;
    std::vector<ObserverToken> entryObservations_;
};
