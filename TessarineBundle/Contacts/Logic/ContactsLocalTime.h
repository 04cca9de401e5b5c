#pragma once

#include "Platform/Core/Runtime/Object.h"

class Date;
class String;

// The wall clock of a moment in the current zone, from one look-up of the zone's offset at that
// moment (a calendar's fields need several).

// The local day of the moment, counted from 1 January 1970.
long long contactsLocalDayNumber(const Date& moment);
// The seconds from the local midnight to the moment.
int contactsSecondsOfLocalDay(const Date& moment);
// "HH:MM" of the moment's local time.
Ref<String> contactsClockText(const Date& moment);
