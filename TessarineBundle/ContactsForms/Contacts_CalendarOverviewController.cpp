/*
 * Keeps the calendar entries of the selected employees for one month or week and turns them into
 * cell dictionaries, which the calendar view asks for day by day. A new selection, mode or page
 * ends in validateCellDics, which reads the period from the view, fetches the entries into
 * events_, observes them and fills cellDics_. Edits of shown entries and changes in the store go
 * through a timer instead, so that a burst of them costs one rebuild. awakeFromSleep must come
 * first, as it sets the date and the observers the rest relies on; shutdown takes the timer, the
 * observers and the data source away again.
 */
#include "TessarineBundle/ContactsForms/Contacts_CalendarOverviewController.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarCells.h"
#include "TessarineBundle/Contacts/Logic/ContactsCalendarExchange.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"
#include "TessarineBundle/Contacts/Logic/Contacts_ToDoItem.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"

// The strings are the names under which the form reaches the methods, so they must stay as they
// are when a C++ method is renamed. Some differ on purpose: validateCellDics is overloaded and
// needs a separate action method, and export is a reserved word in C++.
DEFINE_CLASS(Contacts_CalendarOverviewController, NativeSuperController,
    c.template adopts<SRCalendarViewDataSourceProtocol>();
    c.method("setMonthMode:", &Contacts_CalendarOverviewController::setMonthMode);
    c.method("setWeekMode:", &Contacts_CalendarOverviewController::setWeekMode);
    c.method("next:", &Contacts_CalendarOverviewController::next);
    c.method("previous:", &Contacts_CalendarOverviewController::previous);
    c.method("generatePDF:", &Contacts_CalendarOverviewController::generatePDF);
    c.method("validateCellDics:", &Contacts_CalendarOverviewController::validateCellDicsAction);
    c.method("fetchEmployeesForSelectedGroups:", &Contacts_CalendarOverviewController::fetchEmployeesForSelectedGroups);
    c.method("createToDoItem:", &Contacts_CalendarOverviewController::createToDoItem);
    c.method("qualifyToDoItems:", &Contacts_CalendarOverviewController::qualifyToDoItems);
    c.method("export:", &Contacts_CalendarOverviewController::exportCalendar);
    c.method("import:", &Contacts_CalendarOverviewController::importCalendar);
    c.method("selectPageForDate:", &Contacts_CalendarOverviewController::selectPageForDate);
    c.method("createAppointmentForMeetingWithObjectID:", &Contacts_CalendarOverviewController::createAppointmentForMeetingWithObjectID);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_CalendarOverviewController::setEmployeeDisplayGroup);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_CalendarOverviewController::setBusinessDisplayGroup);
    c.keySetter("setGroupDisplayGroup:", &Contacts_CalendarOverviewController::setGroupDisplayGroup);
    c.keySetter("setToDoItemDisplayGroup:", &Contacts_CalendarOverviewController::setToDoItemDisplayGroup);
    c.keySetter("setCalendarView:", &Contacts_CalendarOverviewController::setCalendarView);
    c.keySetter("setSelPopUp:", &Contacts_CalendarOverviewController::setSelPopUp);
    c.keySetter("setShowBirthDaySwitch:", &Contacts_CalendarOverviewController::setShowBirthDaySwitch);
    c.keySetter("setShowMemosSwitch:", &Contacts_CalendarOverviewController::setShowMemosSwitch);
    c.keySetter("setShowAppointmentsSwitch:", &Contacts_CalendarOverviewController::setShowAppointmentsSwitch);
    c.keySetter("setShowHolidayIlnessSwitch:", &Contacts_CalendarOverviewController::setShowHolidayIlnessSwitch);
    c.keySetter("setMultiColorSwitch:", &Contacts_CalendarOverviewController::setMultiColorSwitch);
    c.keySetter("setDetailsSwitch:", &Contacts_CalendarOverviewController::setDetailsSwitch);
    c.keySetter("setShowNonGroupEmployeesSwitch:", &Contacts_CalendarOverviewController::setShowNonGroupEmployeesSwitch);
    c.keySetter("setAlsoCompleteSwitch:", &Contacts_CalendarOverviewController::setAlsoCompleteSwitch);
    c.keySetter("setPrintScreenSwitch:", &Contacts_CalendarOverviewController::setPrintScreenSwitch);
    c.keySetter("setMailSwitch:", &Contacts_CalendarOverviewController::setMailSwitch););

namespace {

// A switch the form doesn't connect is skipped, so a form may leave out any of them.
void setOn(const WeakRef<Button>& button, bool on)
{
    if (button)
        button->setState(on ? OnState : OffState);
}

} // namespace

// The timer's block holds a bare this, so it must not fire once the object is gone.
Contacts_CalendarOverviewController::~Contacts_CalendarOverviewController() { cancelPendingRebuild(); }

// The timer is kept (invalid) until the next request replaces it: it may be the one whose block
// runs now.
void Contacts_CalendarOverviewController::cancelPendingRebuild()
{
    if (pendingRebuild_)
        pendingRebuild_->invalidate();
    // Clearing the flag lets triggerValidateCellDics schedule again; left set, it would ignore
    // every later request.
    validateCellDicsWithoutFetch_ = false;
}

// The form has no context of its own but uses that of the employee display group. Callers must
// expect null and then do nothing.
OVEditingContext* Contacts_CalendarOverviewController::editingContext() const
{
    return contactsContextOf(employeeDisplayGroup_.get());
}

Ref<OVObject> Contacts_CalendarOverviewController::currentEmployee() const
{
    OVEditingContext* context = editingContext();
    return context ? Contacts_Employee::currentEmployeeWithEditingContext(*context) : nullptr;
}

// Gives an empty array instead of null, so that callers can count and loop without a check.
Ref<Array> Contacts_CalendarOverviewController::selectedEmployees() const
{
    auto selected = employeeDisplayGroup_ ? employeeDisplayGroup_->selectedObjects() : nullptr;
    return selected ? selected : Array::array();
}

void Contacts_CalendarOverviewController::awakeFromSleep()
{
    OVEditingContext* context = editingContext();
    SRCalendarView* view = calendarView_.get();
    if (!context || !view)
        return;
    // The groups are fetched before their observer is added, so selection changes during this
    // fetch start no employee fetch; the call after this block does the first one.
    if (OVDisplayGroup* groups = groupDisplayGroup_.get()) {
        groups->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
        groups->fetch();
        observations_.push_back(NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, groups, [this](Notification&) { fetchEmployeesForSelectedGroups(nullptr); }));
    }
    // The order matters: the current employee can be selected only after the employees have been
    // fetched into their display group.
    fetchEmployeesForSelectedGroups(nullptr);
    selectCurrentEmployee();
    qualifyToDoItems(nullptr);

    // The view gets its date from this object through currentDate, so the data source and the date
    // are set before validateCellDics asks the view for its first and last day. The switches come
    // before it too, as they decide which kinds are fetched.
    view->setDataSource(this);
    currentDate_ = ContactsClock::now();
    setOn(showMemosSwitch_, true);
    setOn(showAppointmentsSwitch_, true);
    setOn(showHolidayIlnessSwitch_, true);
    setOn(showBirthDaySwitch_, false);
    validateCellDics(true);
    view->setDroppingEnabled(true);

    auto& center = NotificationCenter::defaultCenter();
    // Wraps a member function into a block for the notification center. The block holds a bare
    // this, so the observations must end before this object does.
    auto handle = [this](void (Contacts_CalendarOverviewController::*handler)(Notification&)) {
        return [this, handler](Notification& notification) { (this->*handler)(notification); };
    };
    observations_.push_back(center.observe(&SRCalendarViewEventClickedNotification, view, handle(&Contacts_CalendarOverviewController::calendarViewEventClicked)));
    observations_.push_back(center.observe(&SRCalendarViewDayClickedNotification, view, handle(&Contacts_CalendarOverviewController::calendarViewDayClicked)));
    observations_.push_back(center.observe(&SRCalendarViewEventDraggedNotification, view, handle(&Contacts_CalendarOverviewController::calendarViewEventDragged)));
    observations_.push_back(
        center.observe(&SRCalendarViewEventDuplicatedNotification, view, handle(&Contacts_CalendarOverviewController::calendarViewEventDuplicated)));
    if (Window* window = view->window())
        observations_.push_back(center.observe(&WindowDidBecomeKeyNotification, window, [this](Notification&) {
            // Coming back to the window rebuilds the cells only while the context has unsaved
            // changes.
            if (OVEditingContext* own = editingContext(); own && own->hasChanges())
                validateCellDics();
        }));
    // Added after selectCurrentEmployee has run above, so that the initial selection doesn't set
    // off rebuilds of its own.
    for (OVDisplayGroup* group : {businessDisplayGroup_.get(), employeeDisplayGroup_.get()})
        if (group)
            observations_.push_back(center.observe(&OVDisplayGroupSelectionDidChangeNotification, group, [this](Notification&) { validateCellDics(); }));
    observations_.push_back(center.observe(&OVObjectsChangedInStoreNotification, context, [this](Notification&) {
        // The cells are emptied at once, so the view finds no outdated entries if it asks before
        // the delayed rebuild has run.
        cellDics_ = MutableDictionary::dictionary();
        triggerValidateCellDics();
    }));
    // Only this form's own saves: another calendar form or any other form saving mails nothing here.
    observations_.push_back(center.observe(&OVEditingContextDidSaveChangesNotification, context, handle(&Contacts_CalendarOverviewController::didSaveChanges)));
    // A refetch may have changed the lists, so the current employee is selected anew, in place of
    // whoever was selected, before the cells are rebuilt.
    observations_.push_back(center.observe(&OVEditingContextDidRefetchNotification, context, [this](Notification&) {
        selectCurrentEmployee();
        validateCellDics();
    }));
}

// The timer and the observers go first, since their blocks call back into this object; the view is
// then detached, so that it asks no more questions while the base class shuts down.
void Contacts_CalendarOverviewController::shutdown()
{
    cancelPendingRebuild();
    observations_.clear();
    stopObservingEntries();
    if (SRCalendarView* view = calendarView_.get())
        view->setDataSource(nullptr);
    NativeSuperController::shutdown();
}

void Contacts_CalendarOverviewController::selectCurrentEmployee()
{
    auto employee = currentEmployee();
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get()) {
        auto business = employee ? employee->valueForKey(*"business"_s) : nullptr;
        // Falls back to the default business when there is no current employee, the employee has
        // no business, or the business isn't in the list.
        if (!business || !businesses->selectObject(business.get()))
            Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
    }
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get(); employees && employee)
        employees->selectObject(employee.get());
}

void Contacts_CalendarOverviewController::fetchEmployeesForSelectedGroups(Object*)
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    if (!employees)
        return;
    auto criteria = MutableArray::array();
    // Both null and zero count as active.
    criteria->addObject(OVKeyIsNullOrZeroQualifier::qualifierWithKey(*"inactive"_s).get());
    // With the switch on, this restriction is left out and all active employees are listed.
    if (!contactsSwitchIsOn(showNonGroupEmployeesSwitch_)) {
        // The users of the selected groups and the current employee's own.
        auto userIds = MutableArray::array();
        // Collects each key once: user 7 in two of the selected groups is added for the first and
        // skipped for the second. Memberships without a user, or users without a key, add nothing.
        auto addUser = [&](Object* user) {
            auto key = user ? user->valueForKey(*"userId"_s) : nullptr;
            if (key && !userIds->containsObject(key.get()))
                userIds->addObject(key.get());
        };
        auto groups = groupDisplayGroup_ ? groupDisplayGroup_->selectedObjects() : Array::array();
        for (const auto& group : groups->elements()) {
            auto memberships = contactsArrayForKey(*group, "txgroup_users");
            for (const auto& membership : memberships->elements())
                addUser(nilForNull(membership->valueForKey(*"_user_"_s).get()));
        }
        // The current employee's user is added whatever groups are selected, so that
        // selectCurrentEmployee can find the employee in the list.
        if (auto employee = currentEmployee())
            addUser(nilForNull(employee->valueForKey(*"user"_s).get()));
        criteria->addObject(OVInQualifier::qualifierWithKey(*"userId"_s, userIds).get());
    }
    // The selection is taken before the fetch and put back after it, because the fetch replaces
    // the list it refers to.
    auto selected = employees->selectedObjects();
    employees->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*criteria).get());
    employees->fetch();
    if (selected)
        employees->selectObjects(*selected);
}

// The screen passes true, so birthdays need both the switch and the user default
// "allowDisplayOfBirthdays". The print passes false and goes by the switch alone.
Contacts_Event::PeriodKinds Contacts_CalendarOverviewController::shownKinds(bool birthdaysAllowedBySetting) const
{
    Contacts_Event::PeriodKinds kinds;
    kinds.appointments = contactsSwitchIsOn(showAppointmentsSwitch_);
    kinds.memos = contactsSwitchIsOn(showMemosSwitch_);
    kinds.holidays = contactsSwitchIsOn(showHolidayIlnessSwitch_);
    kinds.birthdays = contactsSwitchIsOn(showBirthDaySwitch_)
        && (!birthdaysAllowedBySetting || UserDefaults::standardUserDefaults().boolForKey(*"allowDisplayOfBirthdays"_s));
    return kinds;
}

void Contacts_CalendarOverviewController::observeEntry(Object& entry)
{
    auto* object = as<OVObject>(&entry);
    // A shadow stands for another event, and changes are announced by that event, so the event is
    // observed in its place.
    if (auto* shadow = as<Contacts_EventShadow>(&entry))
        object = &shadow->event();
    if (!object)
        return;
    entryObservations_.push_back(NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, object, [this](Notification& notification) {
        auto key = notification.userInfo() ? as<String>(notification.userInfo()->objectForKey("propertyName")) : nullptr;
        // Of an entry's changes, these three properties lead to a rebuild; a change of another
        // one, or a notification without a property name, is ignored.
        if (key && (key->isEqualToString(&*"subject"_s) || key->isEqualToString(&*"date"_s) || key->isEqualToString(&*"time"_s)))
            triggerValidateCellDics();
    }));
}

void Contacts_CalendarOverviewController::stopObservingEntries() { entryObservations_.clear(); }

void Contacts_CalendarOverviewController::validateCellDics(bool refetch)
{
    SRCalendarView* view = calendarView_.get();
    OVEditingContext* context = editingContext();
    // The old cells are dropped before the checks, so without a context or a period the calendar
    // is left empty, not showing an earlier period.
    cellDics_ = MutableDictionary::dictionary();
    auto first = view ? view->dateToStartWith() : nullptr;
    auto last = view ? view->dateToEndWith() : nullptr;
    if (!context || !first || !last)
        return;
    auto employees = selectedEmployees();
    // Without a refetch the cells are built from the entries already held, which suits changes of
    // appearance; the first call fetches in either case.
    if (refetch || !events_) {
        // The observers of the old entries must go before new ones are added. Otherwise entries no
        // longer shown would still cause rebuilds, and those fetched again would be observed
        // twice.
        stopObservingEntries();
        events_ = Contacts_Event::eventsFrom(first.get(), last.get(), shownKinds(true), *employees, *context);
        if (!events_)
            events_ = MutableArray::array();
        for (const auto& item : events_->elements())
            observeEntry(*item);
    }
    ContactsCalendarCells cells;
    cells.events = events_.get();
    cells.employeeCount = employees->count();
    cells.multiColor = contactsSwitchIsOn(multiColorSwitch_);
    // A day is marked only after selectPageForDate; next and previous clear the flag, so paging on
    // shows no mark.
    cells.markedDate = currentDateMarked_ ? currentDate_.get() : nullptr;
    cellDics_ = cells.cellsFrom(*first, *last, *ContactsClock::now());
}

// The full rebuild with refetch and redisplay. Cancelling comes last, so that it also drops a
// delayed request raised during the rebuild itself, and clears the flag when the timer was the
// caller.
void Contacts_CalendarOverviewController::validateCellDics()
{
    validateCellDics(true);
    if (SRCalendarView* view = calendarView_.get())
        view->setNeedsDisplay(true);
    cancelPendingRebuild();
}

void Contacts_CalendarOverviewController::validateCellDicsAction(Object*) { validateCellDics(); }

// The flag says that a rebuild is already scheduled. Changes at 0.0 and 0.5 s share the rebuild at
// 0.6 s; since that clears the flag, a change at 0.7 s gets its own at 1.3 s.
void Contacts_CalendarOverviewController::triggerValidateCellDics()
{
    if (validateCellDicsWithoutFetch_)
        return;
    validateCellDicsWithoutFetch_ = true;
    pendingRebuild_ = Timer::scheduledTimer(rebuildDelay, false, [this](Timer&) { validateCellDics(); });
}

// Gives null for a null date and before the first rebuild, when there are no cells yet.
Ref<Dictionary> Contacts_CalendarOverviewController::cellDicForDate(Date* date)
{
    return date && cellDics_ ? Ref<Dictionary>(as<Dictionary>(cellDics_->objectForKey(*ContactsCalendarCells::dayKey(*date)))) : nullptr;
}

void Contacts_CalendarOverviewController::setMonthMode(Object*)
{
    // The mode is changed first, because the rebuild asks the view for the period to fetch.
    if (SRCalendarView* view = calendarView_.get())
        view->setMode(SRCalendarView::MonthMode);
    validateCellDics();
}

void Contacts_CalendarOverviewController::setWeekMode(Object*)
{
    if (SRCalendarView* view = calendarView_.get())
        view->setMode(SRCalendarView::WeekMode);
    validateCellDics();
}

void Contacts_CalendarOverviewController::next(Object*)
{
    currentDateMarked_ = false;
    const bool month = calendarView_ && calendarView_->mode() == SRCalendarView::MonthMode;
    // Month mode goes one month on, any other mode or a missing view seven days: 10 March becomes
    // 10 April or 17 March. currentDate_ must be set by then, as it is used without a check.
    currentDate_ = currentDate_->dateByAddingYears(0, month ? 1 : 0, month ? 0 : 7, 0, 0, 0);
    validateCellDics();
}

void Contacts_CalendarOverviewController::previous(Object*)
{
    currentDateMarked_ = false;
    const bool month = calendarView_ && calendarView_->mode() == SRCalendarView::MonthMode;
    // The same step backwards: 10 March becomes 10 February or 3 March.
    currentDate_ = currentDate_->dateByAddingYears(0, month ? -1 : 0, month ? 0 : -7, 0, 0, 0);
    validateCellDics();
}

void Contacts_CalendarOverviewController::selectPageForDate(Date* date)
{
    if (!date)
        return;
    // Both fields are set before the rebuild, which moves the page through currentDate and passes
    // the marked day on to the cells. A null date changes nothing.
    currentDate_ = date;
    currentDateMarked_ = true;
    validateCellDics();
    if (SRCalendarView* view = calendarView_.get(); view && view->window())
        view->window()->makeKeyAndOrderFront(nullptr);
}

Ref<Object> Contacts_CalendarOverviewController::ownValueForKey(const String& key)
{
    SRCalendarView* view = calendarView_.get();
    if (key.isEqualToString(&*"firstDate"_s))
        return view ? view->dateToStartWith() : nullptr;
    if (key.isEqualToString(&*"lastDate"_s))
        return view ? view->dateToEndWith() : nullptr;
    if (key.isEqualToString(&*"name"_s)) {
        auto names = MutableArray::array();
        auto employees = selectedEmployees();
        // Employees without a name are skipped, so the joined text has no empty places: "Ann",
        // none, "Bob" gives "Ann, Bob".
        for (const auto& employee : employees->elements())
            if (auto name = employee->valueForKey(*"name"_s))
                names->addObject(name.get());
        return names->componentsJoinedByString(*", "_s);
    }
    // The entries are gathered afresh, not taken from events_, as the print follows a different
    // birthday rule. Without a view, context or period the answer is an empty array, so the print
    // still gets a list.
    if (key.isEqualToString(&*"events"_s)) {
        OVEditingContext* context = editingContext();
        if (!view || !context)
            return Array::array();
        Ref<Date> first = view->dateToStartWith();
        Ref<Date> last = view->dateToEndWith();
        if (!first || !last)
            return Array::array();
        return contactsCalendarPeriodItems(*first, *last, shownKinds(false), *selectedEmployees(), *context);
    }
    return nullptr;
}

void Contacts_CalendarOverviewController::qualifyToDoItems(Object*)
{
    OVDisplayGroup* items = toDoItemDisplayGroup_.get();
    OVEditingContext* context = editingContext();
    if (!items || !context)
        return;
    // Replaces the whole fetch specification, so a change of the switch takes effect with the
    // fetch that follows.
    items->dataSource()->setFetchSpecification(Contacts_ToDoItem::toDoItemsOfUser(*context, nullptr, nullptr, contactsSwitchIsOn(alsoCompleteSwitch_)).get());
    items->fetch();
}

void Contacts_CalendarOverviewController::generatePDF(Object*)
{
    if (contactsSwitchIsOn(printScreenSwitch_)) {
        printScreen();
        return;
    }
    // The details switch picks the "Detail" suffix, and no suffix is passed without it. A beep
    // tells the user that printing failed.
    auto detail = "Detail"_s;
    if (!printWithSuffix(*this, contactsSwitchIsOn(detailsSwitch_) ? detail.get() : nullptr))
        Application::beep();
}

// The calendar as drawn, as a PDF in a private folder of the user's, opened by the desktop.
void Contacts_CalendarOverviewController::printScreen()
{
    SRCalendarView* view = calendarView_.get();
    // Each step depends on the one before: without a view no folder is made, and without a folder
    // no PDF is drawn.
    auto folder = view ? makeOpenedItemFolder() : nullptr;
    auto pdf = folder ? view->dataWithPDFInsideRect(view->bounds()) : nullptr;
    if (!pdf)
        return;
    // The unique name keeps one print from overwriting another.
    auto path = String::format("%@/%@.pdf", folder.get(), ProcessInfo::processInfo().globallyUniqueString().get());
    // The file is opened only once it has been written; a failed write ends here without a
    // message.
    if (!pdf->writeToFile(*path, true))
        return;
    Workspace::openFile(*path);
}
