#pragma once

#include "Baserik/Formatters/FBFormatter.h"

// Formatters of the registry for amounts, truth values, hours and calendar weeks.

// The money text of its number pattern; a negative amount in "\textcolor{red}{...}".
class FBColoredTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBColoredTeXFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// The text of its number pattern for the number's coarse money rounding (roundedMoneyValue).
class FBRoundedMoneyFormatter : public FBFormatter {
    OBJECT_CLASS(FBRoundedMoneyFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// A truth as the mark text or the empty text: nil, the number 0 (by intValue) and the empty text
// are false; other numbers, texts and objects true.
class FBBoolTeXFormatter : public FBFormatter {
    OBJECT_CLASS(FBBoolTeXFormatter)
public:
    // "\checked".
    Ref<String> stringForObjectValue(Object* value) override;
};

class FBBoolCSVFormatter : public FBFormatter {
    OBJECT_CLASS(FBBoolCSVFormatter)
public:
    // "Ja".
    Ref<String> stringForObjectValue(Object* value) override;
};

// A number of hours as "%02d:%02d"; nil for other values.
class FBNumberTimeStringFormatter : public FBFormatter {
    OBJECT_CLASS(FBNumberTimeStringFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};

// The ISO calendar week of a date; nil for other values.
class FBDateCalenderWeekFormatter : public FBFormatter {
    OBJECT_CLASS(FBDateCalenderWeekFormatter)
public:
    Ref<String> stringForObjectValue(Object* value) override;
};
