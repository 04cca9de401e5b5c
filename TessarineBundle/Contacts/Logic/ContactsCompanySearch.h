#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVQualifier;
class String;

// The companies list's quick search as a qualifier. The user's text is a pattern only through
// "*": a leading "*" searches anywhere in the name (as the extensive switch does), any other "*"
// stands for any characters, and "%", "_", "'" and "\" match themselves. A text whose integer
// value is positive also finds the creditor and debitor identifiers equal to it. Selected contact
// classes restrict the result to companies of any of them, or of all of them.
struct CompanyQuickSearch {
    const String* text = nullptr;
    bool extensive = false;
    bool caseSensitive = false;
    const Array* contactClasses = nullptr;
    bool allClasses = false;

    // nil when nothing restricts the list.
    Ref<OVQualifier> qualifier() const;
};

// The persons list's search: the sort name holding the user's text anywhere, letter case ignored,
// among persons of any or all of the selected classes. As in the companies' search the text is a
// pattern only through "*"; "%", "_", "'" and "\" match themselves.
struct PersonQuickSearch {
    const String* text = nullptr;
    const Array* contactClasses = nullptr;
    bool allClasses = false;

    // nil when nothing restricts the list.
    Ref<OVQualifier> qualifier() const;
};
