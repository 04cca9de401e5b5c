#pragma once

#include "Platform/Core/Runtime/Ref.h"

class String;

// The value of the e-mail header named tag in the text (emlHeaderValue, EMLHeaderLookup.h); nil
// when there is none.
Ref<String> stringValueForTag(const String& text, const String& tag);
