#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Date;
class Dictionary;
class Object;

// What a calendar view asks the object that owns the appointments (the business bundle's calendar
// controller). Every answer has a default, so a data source overrides only what it decides.
//
// A class adopts it by deriving from it next to Object and registering it with
// `c.adopts<SRCalendarViewDataSourceProtocol>()`, so that the same operations answer by name.
class SRCalendarViewDataSourceProtocol {
public:
    virtual ~SRCalendarViewDataSourceProtocol() = default;

    // A date of the period to show; only its year, month and day count. nil draws nothing of days.
    virtual Ref<Date> currentDate();
    // The day dictionary of a day (a date at 00:00:00 in the default time zone): background colour
    // ("NSBackgroundColor"), "leftHalf", "rightHalf" and the "lineDics" to show; nil for an empty day.
    virtual Ref<Dictionary> cellDicForDate(Date* date);
    // Whether the entry of the object may be moved by a Control drag; by default it may.
    virtual bool allowDragOfEventWithObjectID(Object* objectID) { return true; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("currentDate", &SRCalendarViewDataSourceProtocol::currentDate);
        c.method("cellDicForDate:", &SRCalendarViewDataSourceProtocol::cellDicForDate);
        c.method("allowDragOfEventWithObjectID:", &SRCalendarViewDataSourceProtocol::allowDragOfEventWithObjectID);
    }
};
