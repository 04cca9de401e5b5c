#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <optional>

class Array;
class Dictionary;
class MutableArray;
class OVObject;
class String;

// Bibliography entries (`SDM_Bibliography`): the table of entry types, each with its mandatory
// and optional fields, and the entry as the editable list of its fields. Author, title and year
// are attributes of their own; every other field is packed into `fieldString` as pieces
// "key!=!value" joined by "!#!". Class operations only.
class SDMBibliography {
public:
    // The denotations in table order; an entry's `inputType` is an index into it.
    static Ref<Array> inputTypes();
    static std::optional<int> indexForInputType(const String& denotation);
    // nil below 0 and beyond the table.
    static Ref<String> inputTypeAtIndex(int index);
    // Empty for an index outside the table.
    static Ref<Array> mandatoryFieldsForInputType(int index);
    static Ref<Array> optionalFieldsForInputType(int index);

    // Field records (mutable dictionaries with `key` and, when known, `value`): the stored fields
    // in their order, then the type's fields still missing (author, title and year with their
    // attribute's value).
    static Ref<MutableArray> recordsForBibliography(OVObject& entry);
    // Writes the records whose key and value are both non-empty; author, title and year into
    // their attributes. A key or value holding a separator is not stored (logged).
    static void setRecordsForBibliography(const Array& records, OVObject& entry);
    // Imported fields (field name to value): the same, except that values of more than 400
    // characters are dropped and empty ones kept.
    static void setDictionaryForBibliography(const Dictionary& fields, OVObject& entry);
    // The entry as BibTeX text under its key (the key the document text cites): its type and
    // every field that has a value, as stored (raw TeX).
    static Ref<String> bibtexEntry(OVObject& entry);

    SDMBibliography() = delete;
};
