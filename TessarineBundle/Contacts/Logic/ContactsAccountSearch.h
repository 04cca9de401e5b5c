#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVQualifier;
class String;

// The debitor and creditor search forms' criteria on the account's party ("contact" of a debitor,
// "company" of a creditor): its classes (any or all), the beginning of its ZIP and city, and its
// name (its beginning, or anywhere when extensive). Texts are patterns only through "*" and are
// compared without regard to letter case.
struct ContactsAccountSearch {
    const char* party = "contact";
    // A fixed condition of the form, nil for none.
    OVQualifier* designated = nullptr;
    const Array* contactClasses = nullptr;
    bool allClasses = false;
    const String* zip = nullptr;
    const String* city = nullptr;
    const String* name = nullptr;
    bool extensive = false;

    // The conjunction of the criteria; nil when nothing restricts the list.
    Ref<OVQualifier> qualifier() const;
};

// The parts of a fixed condition the creditor search keeps: an AND's parts, or the condition
// itself, without the class criteria (the form's own classes decide).
Ref<Array> criteriaWithoutClasses(OVQualifier* designated);
