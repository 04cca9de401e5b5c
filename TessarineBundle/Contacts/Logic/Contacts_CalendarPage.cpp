/*
 * Turns each request for the calendar page into either a fresh list or an opened entry. The form's
 * actions only record a mode, a switch or a wish, and processSessionInfo acts on them once the
 * posted values are in. A changed mode or switch leads to a new period and a new fetch into
 * "eventDisplayGroup"; otherwise a pending edit or create hands the request on to the appointment
 * page. Flags, period and chosen kind stay in the page object between requests, so they are
 * registered again for the form to show.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_CalendarPage.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_AppointmentPage.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Webbara/Sessions/SRWebSession.h"

#include <iterator>
#include <string>
#include <unordered_set>

DEFINE_CLASS(Contacts_CalendarPage, WOPage,
    c.method("fetchDay", &Contacts_CalendarPage::fetchDay);
    c.method("fetchWeek", &Contacts_CalendarPage::fetchWeek);
    c.method("fetchMonth", &Contacts_CalendarPage::fetchMonth);
    c.method("fetchAll", &Contacts_CalendarPage::fetchAll);
    c.method("history", &Contacts_CalendarPage::history);
    c.method("selectionClicked", &Contacts_CalendarPage::selectionClicked);
    c.method("edit", &Contacts_CalendarPage::edit);
    c.method("new", &Contacts_CalendarPage::create););

namespace {

// Matched by index with the flags in registerSwitches, so a switch added or moved here must be
// added or moved there too.
constexpr const char* switchOutlets[] = {"historyButton", "appointmentsButton", "memosButton", "birthdaysButton"};

// The entity each kind of the pop-up makes.
const char* entityOfKind(unsigned kind)
{
    switch (kind) {
    case Contacts_CalendarPage::appointment:
        return "Contacts_Appointment";
    case Contacts_CalendarPage::memo:
        return "Contacts_Memo";
    case Contacts_CalendarPage::birthday:
        return "Contacts_Birthday";
    // Covers noKind: createEvent then gives up, and registerSwitches falls back to the
    // appointment.
    default:
        return nullptr;
    }
}

} // namespace

Ref<String> Contacts_CalendarPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::calendarPage); }

void Contacts_CalendarPage::setMode(Mode mode)
{
    // Asks for a fetch even when the mode stays the same, so pressing the button of the current
    // period renews the list.
    mode_ = mode;
    fetch_ = true;
}

bool Contacts_CalendarPage::postedOn(const char* outlet) const
{
    auto ident = identForOutlet(*String::withUTF8(outlet));
    // Without session info, an identifier or a posted text the switch counts as not ticked.
    auto* posted = sessionInfo_ && ident ? as<String>(sessionInfo_->objectForKey(*ident)) : nullptr;
    return posted && posted->uppercaseString()->isEqualToASCII("ON");
}

void Contacts_CalendarPage::takeSwitch(const char* outlet, bool& flag)
{
    const bool on = postedOn(outlet);
    // The flag fetch_ is only ever raised here, so a switch that did not change cannot cancel the
    // fetch asked for by one that did. Taking the same post twice is harmless, because the second
    // time finds no difference.
    if (on != flag)
        fetch_ = true;
    flag = on;
}

void Contacts_CalendarPage::history() { takeSwitch("historyButton", history_); }

void Contacts_CalendarPage::selectionClicked()
{
    takeSwitch("appointmentsButton", appointments_);
    takeSwitch("memosButton", memos_);
    takeSwitch("birthdaysButton", birthdays_);
}

void Contacts_CalendarPage::create()
{
    // Only the pop-up's own items are kinds; any other text makes nothing.
    auto ident = identForOutlet(*"kindPopUp"_s);
    auto* posted = sessionInfo_ && ident ? as<String>(sessionInfo_->objectForKey(*ident)) : nullptr;
    // Starts from noKind so that a kind chosen earlier cannot stand in for an unknown one. The
    // posted text must equal the number as written: "1" makes a memo, "01" matches nothing.
    createKind_ = noKind;
    for (unsigned kind : {appointment, memo, birthday})
        if (posted && posted->isEqualToASCII(std::to_string(kind).c_str()))
            createKind_ = kind;
    create_ = true;
}

void Contacts_CalendarPage::setTimeFrameFromMode(bool withPast)
{
    // The time of day is cut off first, so the bounds are counted from the date and not from the
    // moment of the request.
    Ref<Date> today = dateByNullifyingHoursAndMinutes(*ContactsClock::now());
    auto later = [&](int years, int days) { return today->dateByAddingYears(years, 0, days, 0, 0, 0); };
    from_ = today;
    switch (mode_) {
    case day:
        // The past switch has no effect on a single day.
        to_ = today;
        return;
    case week:
        // Six days on make seven dates counting today: 10 March to 16 March, or 4 March to 16
        // March with the past.
        to_ = later(0, 6);
        from_ = withPast ? later(0, -6) : today;
        return;
    case month:
        // Counts 31 days whatever the length of the month: 10 March leads to 10 April, but 10
        // April to 11 May.
        to_ = later(0, 31);
        from_ = withPast ? later(0, -31) : today;
        return;
    default:
        to_ = later(1, 0);
        from_ = withPast ? later(-1, 0) : today;
        return;
    }
}

void Contacts_CalendarPage::fetchEvents()
{
    OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup");
    OVEditingContext* context = contactsContextOf(events);
    Ref<OVObject> employee = context ? employeeOfPage(*this) : nullptr;
    // Registered before the group is checked, so the form gets the period and the name even when
    // there is no list to fill.
    registerValueForKey(from_.get(), "fromField"_s.get());
    registerValueForKey(to_.get(), "toField"_s.get());
    registerValueForKey(employee ? employee->valueForKey(*"name"_s).get() : nullptr, "fullnameField"_s.get());
    if (!events)
        return;
    Contacts_Event::PeriodKinds kinds;
    kinds.appointments = appointments_;
    kinds.memos = memos_;
    kinds.birthdays = birthdays_;
    kinds.holidays = false;
    kinds.suppressGeneralHolidays = true;
    Ref<MutableArray> items = employee ? Contacts_Event::eventsFrom(from_.get(), to_.get(), kinds, *Array::withObjects({employee}), *context) : nullptr;
    // An empty array rather than nil, so that the list is emptied and does not keep the entries of
    // the former period.
    if (!items)
        items = MutableArray::array();
    // The list is its entries: the data source asks for them alone, the occurrences show them.
    auto entries = MutableArray::array();
    // Compares by object identity. If one entry occurs three times in the period, there are three
    // shadows in the items but the entry is collected once.
    std::unordered_set<const Object*> seen;
    for (const auto& item : items->elements()) {
        auto* shadow = as<Contacts_EventShadow>(item.get());
        Object* entry = shadow ? static_cast<Object*>(&shadow->event()) : item.get();
        if (seen.insert(entry).second)
            entries->addObject(entry);
    }
    // The qualifier gets each entry once, while the group gets all the items, so a repeated entry
    // still shows at each of its occurrences.
    events->setAuxiliaryQualifierForObjects(*entries);
    events->setObjectArray(items.get());
}

void Contacts_CalendarPage::forgetEvent(const OVObject& event)
{
    OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup");
    if (!events)
        return;
    // Collects what stays in a new array, as the group's own array is being walked. An item goes
    // when it is the entry itself or a shadow of it; the entry is not deleted from its context
    // here.
    auto kept = MutableArray::array();
    for (const auto& item : events->allObjects().elements()) {
        auto* shadow = as<Contacts_EventShadow>(item.get());
        if ((shadow ? static_cast<const Object*>(&shadow->event()) : item.get()) != &event)
            kept->addObject(item.get());
    }
    events->setObjectArray(kept.get());
}

void Contacts_CalendarPage::registerSwitches()
{
    // The order must be that of switchOutlets. A switch that is off is registered as nil, not as
    // 0.
    const bool flags[] = {history_, appointments_, memos_, birthdays_};
    for (size_t index = 0; index < std::size(switchOutlets); ++index)
        registerValueForKey(flags[index] ? Number::numberWithInt(1).get() : nullptr, String::withUTF8(switchOutlets[index]).get());
    // The kind last made stays chosen, an appointment at first.
    registerValueForKey(Number::numberWithUnsignedInt(entityOfKind(createKind_) ? createKind_ : appointment).get(), "kindPopUp"_s.get());
}

Ref<Dictionary> Contacts_CalendarPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    if (!employeeOfPage(*this))
        return pageWithMessage(*contactsMessage("Contacts_CalendarStaffOnly"), sessionInfo, nullptr);
    // Runs before createEvent can set newEvent_ again, so it concerns the entry made by an earlier
    // request.
    forgetUnsavedNewObject(newEvent_, displayGroupOfOutlet(*this, "eventDisplayGroup"));
    // Only a post of this page's own form may be read for the switches. In any other request their
    // values are missing, which postedOn would take as unticked, turning them all off.
    const bool ownPost = populateValuesAndPerformActions && isPostOfThisPage(sessionInfo);
    WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    if (ownPost) {
        // A switch unticked posts nothing, so its action never runs: every post of the form
        // says which are ticked.
        history();
        selectionClicked();
    }
    // Follows the actions, so the form shows the state they left and not the one before the post.
    registerSwitches();
    if (fetch_) {
        setTimeFrameFromMode(history_);
        fetchEvents();
        fetch_ = false;
    } else if (edit_ || create_) {
        return openEvent(sessionInfo, userInfo);
    }
    // The actions already ran in the first call; passing false keeps them from running a second
    // time while the answer is built from the registered values.
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}

Ref<OVObject> Contacts_CalendarPage::createEvent()
{
    OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup");
    OVEditingContext* context = contactsContextOf(events);
    const char* entityName = entityOfKind(createKind_);
    Ref<OVObject> employee = employeeOfPage(*this);
    if (!context || !entityName || !employee)
        return nullptr;
    Ref<OVObject> event;
    // Making or inserting the entry may throw. The failure is logged and answered with nil, upon
    // which openEvent shows the calendar again.
    try {
        // Inserted while the request acts for the visitor, whose the entry becomes.
        event = context->createObjectForEntity(context->entityNamed(*String::withUTF8(entityName), false).get());
        if (event)
            context->insertObject(*event);
    } catch (const Exception& exception) {
        SRLog("No new calendar entry: %@", &exception.reason());
        return nullptr;
    }
    if (!event)
        return nullptr;
    event->takeValueForKey(employee.get(), *"employee"_s);
    // Set directly and not through takeSwitch, so no new fetch is asked for; the entry is put into
    // the present list below.
    if (createKind_ == memo)
        memos_ = true;
    if (createKind_ == birthday)
        birthdays_ = true;
    // processSessionInfo registered the switches before the entry was made, so a switch turned on
    // just now has to be registered again.
    registerSwitches();
    events->insertObjects(*Array::withObjects({event}));
    // Held weakly: the page remembers the entry for the next request without keeping it alive.
    newEvent_ = event.get();
    return event;
}

Ref<Dictionary> Contacts_CalendarPage::openEvent(const Dictionary* sessionInfo, Object* userInfo)
{
    OVDisplayGroup* events = displayGroupOfOutlet(*this, "eventDisplayGroup");
    Ref<Object> selected = events ? events->selectedObject() : nullptr;
    // Making an entry goes before opening the selected one. If it fails, selected becomes nil, so
    // the entry selected in the list is not opened in its place.
    if (create_) {
        create_ = false;
        selected = createEvent();
    }
    edit_ = false;
    // A selected occurrence is replaced by the entry it stands for, so the entry itself is what
    // gets edited.
    auto* shadow = as<Contacts_EventShadow>(selected.get());
    auto* event = shadow ? &shadow->event() : as<OVObject>(selected.get());
    Contacts_AppointmentPage* page = appointmentPage();
    if (!event || !page)
        return WOPage::processSessionInfo(sessionInfo, userInfo, false);
    // The subject of another's private entry is not the visitor's to read or change.
    if (Contacts_Event::hiddenSubject(*event))
        return pageWithMessage(*contactsMessage("Contacts_CalendarEntryPrivate"), sessionInfo, nullptr);
    // The entry must be set before the page builds its answer. The false keeps the calendar's
    // posted values from being taken as input of the appointment page.
    page->setEvent(event);
    return page->processSessionInfo(sessionInfo, userInfo, false);
}

Contacts_AppointmentPage* Contacts_CalendarPage::appointmentPage()
{
    auto* webSession = as<SRWebSession>(session());
    return webSession ? as<Contacts_AppointmentPage>(webSession->pageForClass(Contacts_AppointmentPage::staticClass())) : nullptr;
}
