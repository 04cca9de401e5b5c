#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEditingContext;
class OVFetchSpecification;
class OVQualifier;
class String;

// The company search form's criteria: the channels a company takes, a text in one of its
// telecommunication addresses, its classes, its place and its name. Texts are patterns only
// through "*" (as in the quick search) and are compared without regard to letter case.
struct CompanyExtendedSearch {
    const String* name = nullptr;
    bool extensive = false;
    const String* zip = nullptr;
    const String* city = nullptr;
    const String* street = nullptr;
    const String* telecommunication = nullptr;
    bool phone = false;
    bool letter = false;
    bool email = false;
    const Array* contactClasses = nullptr;
    // Every chosen channel and class, else any of them.
    bool all = false;

    // What the companies list fetches: with a name, a union of three specifications (name,
    // extension or short name) each with all other criteria; else nil and the conjunction of the
    // criteria in qualifier. The telecommunications are looked up in the context.
    struct Fetch {
        Ref<OVFetchSpecification> fetchSpecification;
        Ref<OVQualifier> qualifier;
    };
    Fetch fetch(OVEditingContext& context) const;
};
