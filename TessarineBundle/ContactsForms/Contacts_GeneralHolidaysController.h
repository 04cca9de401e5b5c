#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The public holidays form: Import reads the holidays of an iCalendar file chosen in an open panel
// into the list (pending until Save). Its outlet is connected by the form's markup.
class Contacts_GeneralHolidaysController : public NativeSuperController {
    OBJECT_CLASS(Contacts_GeneralHolidaysController)
public:
    void importHolidays(Object* sender);
    void setHolidayDisplayGroup(OVDisplayGroup* group) { holidayDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> holidayDisplayGroup_;
};
