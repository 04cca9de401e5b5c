#pragma once

#include "Platform/Core/Formatters/Formatter.h"

// Writes dates with a calendar format (CalendarFormat.h) and reads text written in it, in the
// default time zone. With natural language allowed it also reads the words "today", "tomorrow"
// and "yesterday" (and "heute", "morgen", "gestern"), in any letter case, as midnight of that day.
// Dates it reads carry its calendar format.
class DateFormatter : public Formatter {
    OBJECT_CLASS(DateFormatter)
public:
    DateFormatter(const String& dateFormat, bool allowsNaturalLanguage);

    const Ref<String>& dateFormat() const noexcept { return dateFormat_; }
    bool allowsNaturalLanguage() const noexcept { return allowsNaturalLanguage_; }

    // The date's text in the format; nil for anything that is no date.
    Ref<String> stringForObjectValue(Object* value) override;
    bool getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription) override;

private:
    Ref<String> dateFormat_;
    bool allowsNaturalLanguage_ = false;
};
