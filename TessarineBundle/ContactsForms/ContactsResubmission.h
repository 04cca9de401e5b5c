#pragma once

#include "Platform/Core/Runtime/Object.h"

class Date;
class OVObject;

// Asks the application for its resubmission panel on the object (ObjectBrowserViewOpenResubmitNotification
// with the sender as object): due on the day at the time, either left out when nil.
void requestResubmission(Object& sender, Object& objectID, Date* day, Date* time);
// The resubmission of a calendar entry: on its day, the user default ALERT_MINUTES before its time.
void requestEntryResubmission(Object& sender, Object& objectID, OVObject& entry);
