/*
 * Asks for a resubmission panel by posting a notification whose info holds the object and, when
 * known, the day and time. The calendar entry's variant works out both values and then goes
 * through the general one. Neither tells the caller whether anybody responded.
 */
#include "TessarineBundle/ContactsForms/ContactsResubmission.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

void requestResubmission(Object& sender, Object& objectID, Date* day, Date* time)
{
    auto info = MutableDictionary::dictionary();
    info->setObjectForKey(&objectID, *"objectID"_s);
    // A missing value leaves its key out, so a receiver must expect "date" and "time" to be
    // absent.
    if (day)
        info->setObjectForKey(day, *"date"_s);
    if (time)
        info->setObjectForKey(time, *"time"_s);
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenResubmitNotification, &sender, info.get());
}

void requestEntryResubmission(Object& sender, Object& objectID, OVObject& entry)
{
    // The lead is subtracted from the entry's time: with 15 minutes, 14:00 becomes 13:45.
    const int minutes = static_cast<int>(UserDefaults::standardUserDefaults().integerForKey(*"ALERT_MINUTES"_s));
    auto* day = as<Date>(nilForNull(entry.valueForKey(*"date"_s).get()));
    auto* time = as<Date>(nilForNull(entry.valueForKey(*"time"_s).get()));
    // Without a day the time means nothing: the panel gets the object alone.
    Ref<Date> alertTime = day && time ? time->dateByAddingYears(0, 0, 0, 0, -minutes, 0) : nullptr;
    requestResubmission(sender, objectID, day, alertTime.get());
}
