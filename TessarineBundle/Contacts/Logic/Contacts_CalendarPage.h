#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Webbara/Pages/WOPage.h"

class Contacts_AppointmentPage;
class Date;
class OVObject;

// The visitor's calendar on the web: their own entries of a day, a week, a month or a year from
// today (with the past as far back), appointments, memos and birthdays switched on and off; Edit
// opens the selected entry on the appointment page (Contacts_AppointmentPage), New makes an entry
// of the chosen kind there. Public holidays, vacations and illnesses are never listed. Open to
// database users who are employees only; entries are read, and changed, with their rights.
class Contacts_CalendarPage : public WOPage {
    OBJECT_CLASS(Contacts_CalendarPage)
public:
    enum Mode : unsigned { day = 0, week = 1, month = 2, year = 3 };
    enum Kind : unsigned { appointment = 0, memo = 1, birthday = 2, noKind = ~0u };

    Ref<String> resourceName() const override;
    // A session keeps the page under the identifier of its page description.
    Ref<String> identifier() const override { return resourceName(); }

    // The buttons' and switches' actions: each only notes what the request asks.
    void fetchDay() { setMode(day); }
    void fetchWeek() { setMode(week); }
    void fetchMonth() { setMode(month); }
    void fetchAll() { setMode(year); }
    void history();
    void selectionClicked();
    void edit() { edit_ = true; }
    void create();

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

    // Fills the list with the entries of the period the page shows.
    void fetchEvents();
    // The period of the mode from today: from today on, or reaching as far back with the past.
    void setTimeFrameFromMode(bool withPast);
    // Takes the entry and its occurrences out of the list, as one deleted leaves it.
    void forgetEvent(const OVObject& event);
    // The session's appointment page, made and registered in the session on first use.
    Contacts_AppointmentPage* appointmentPage();

    const Date* from() const { return from_.get(); }
    const Date* to() const { return to_.get(); }

private:
    void setMode(Mode mode);
    // Whether the switch of the outlet was posted ticked.
    bool postedOn(const char* outlet) const;
    // Takes the switch's posted state into the flag; a change asks for a new list.
    void takeSwitch(const char* outlet, bool& flag);
    // The switches and the kind pop-up show the page's state.
    void registerSwitches();
    Ref<Dictionary> openEvent(const Dictionary* sessionInfo, Object* userInfo);
    Ref<OVObject> createEvent();

    // The first request fills the list, acting as the visitor.
    bool fetch_ = true;
    bool edit_ = false;
    bool create_ = false;
    Ref<Date> from_;
    Ref<Date> to_;
    Mode mode_ = week;
    unsigned createKind_ = appointment;
    bool history_ = false;
    bool appointments_ = true;
    bool memos_ = false;
    bool birthdays_ = false;
    WeakRef<OVObject> newEvent_;
};
