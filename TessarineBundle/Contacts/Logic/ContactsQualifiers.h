#pragma once

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

// The key like the user's text placed in the format ("%@*": beginning with it), letter case
// ignored. The text is a pattern only through "*": the adaptors match "%", "_", "'" and "\" as
// themselves.
inline Ref<OVQualifier> contactsLikeQualifier(const String& key, const char* format, const String& text)
{
    return OVKeyValueQualifier::qualifierWithKey(key, Selector("isLike:"), String::format(format, &text), false);
}
