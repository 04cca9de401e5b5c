#pragma once

#include "Webbara/Pages/WOPage.h"

class Contacts_CalendarPage;
class OVObject;

// One calendar entry on the web, reached from the calendar page (Contacts_CalendarPage): its
// subject, days, times and remark saved, or the entry deleted; both go back to the calendar,
// whose list is not fetched anew. Saving and deleting need the visitor's rights on the entry.
class Contacts_AppointmentPage : public WOPage {
    OBJECT_CLASS(Contacts_AppointmentPage)
public:
    Ref<String> resourceName() const override;
    // A session keeps the page under the identifier of its page description.
    Ref<String> identifier() const override { return resourceName(); }

    // Shows the entry alone (an object of the page's editing context); nil shows none.
    void setEvent(OVObject* event);

    // The buttons' actions: each only notes what the request asks.
    void save() { save_ = true; }
    void remove() { delete_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

private:
    OVObject* shownEvent() const;
    Ref<Dictionary> refused(OVObject& event, const Dictionary* sessionInfo);
    // The session's calendar page, which Save and Delete go back to.
    Contacts_CalendarPage* calendarPage() const;
    Ref<Dictionary> calendar(const Dictionary* sessionInfo, Object* userInfo);

    bool save_ = false;
    bool delete_ = false;
};
