#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEditingContext;
class String;

// Companies read from a property-list file of another program: an array of dictionaries, one per
// company. A record finds its company among those the list shows (by "remotePrimaryKey", else by
// name; the last one matching) or, when the list shows none, in the database; else a new company
// is made. The name is always taken; every other value only where the company's is still empty.
// The file is outside input: above 16 MiB, unreadable, or with a top level other than an array of
// dictionaries it imports nothing; a value of the wrong type leaves out its key only. A number is
// one of the list or a text of one in the C notation, whatever the locale; one that is not
// finite, or a whole number beyond 64 bits, is of the wrong type.
struct CompanyPropertyListImport {
    static constexpr long long largestFile = 16LL * 1024 * 1024;

    // The new companies, inserted into the context and not saved; nil when nothing was imported,
    // with the message saying why in refusal.
    Ref<Array> newCompanies;
    Ref<String> refusal;

    // The records of the file: an array of dictionaries and nothing else; nil for any other file.
    static Ref<Array> recordsOfFile(const String& path);
    static CompanyPropertyListImport importFile(const String& path, OVEditingContext& context, const Array& displayedCompanies);
};
