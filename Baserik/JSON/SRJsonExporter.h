#pragma once

// The JSON writer for property-list values: arrays, dictionaries, strings, numbers, dates, data
// and the null value. Arrays are "[" LF, the elements joined by "," LF, LF "]" LF; dictionaries
// "{" LF, the members `"key": value` joined by "," LF, LF "}" LF, in enumeration order. Texts are
// quoted with the escapes JSON requires (quotation mark, backslash, line feed and carriage return
// as "\"", "\\", "\n" and "\r", other control characters as "\u00XX"); numbers are written as
// they describe themselves (booleans as 1 and 0), dates as the quoted text of their description,
// data as its quoted one-line Base64 text, and the null value as null.
//
// Every such value answers "jasonString" by name; arrays and dictionaries also answer
// "jasonStringWithJsonExporter:", handing the writer state down to each element that answers it
// in turn (nested collections and whatever other classes register it), so that objects met twice
// during one export can be written once.

#include "Platform/Core/Runtime/Class.h"

class MutableArray;
class String;

// The state of one export.
class SRJsonExporter : public Object {
    OBJECT_CLASS(SRJsonExporter)
public:
    SRJsonExporter();

    // One text per object already written during this export; kept by the writers of objects.
    MutableArray& reg() const noexcept { return *reg_; }

    // When set, objects are written in full every time and no list is kept. Class-wide and not
    // guarded: set around an export on the thread that runs it.
    static void setIgnoreAlreadyExported(bool ignore);
    static bool ignoreAlreadyExported();

private:
    Ref<MutableArray> reg_;
};

// The JSON text of the value; a collection gets an exporter of its own. nil writes null. Raises
// InvalidArgumentException for an object that has no JSON text (answers neither selector) and for
// a collection that contains itself.
Ref<String> jasonString(const Object* value);
// The text of an array or dictionary, with the exporter handed down to its elements. Any other
// value is written as jasonString writes it.
Ref<String> jasonStringWithJsonExporter(const Object& value, SRJsonExporter& exporter);
// The text in quotation marks, escaped for JSON.
Ref<String> jsonQuotedString(const String& text);
