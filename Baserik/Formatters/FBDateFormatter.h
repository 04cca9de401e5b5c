#pragma once

#include "Platform/Core/Formatters/DateFormatter.h"

// A date formatter for typed dates that also takes short input, completed with today's month
// and year ("24" → 24.<this month>.<this year>, "2412", "241225", "24122025", "24.12"), and for a
// time format decimal hours ("7,5" → 7:30:00).
class FBDateFormatter : public DateFormatter {
    OBJECT_CLASS(FBDateFormatter)
public:
    using DateFormatter::DateFormatter;

    bool getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription) override;
};
