#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class String;

// The display-group element of web forms.
class WebbaraTagDisplayGroup {
public:
    WebbaraTagDisplayGroup() = delete;

    // "name:YES, date:no" → name ascending, date descending: blanks removed, parts split at ",",
    // each a key before its first ":" and a flag, ascending when the flag is "YES" in any case.
    // Parts without ":" are skipped; nil for nil.
    static Ref<Array> sortOrderingsFromString(const String* text);
};
