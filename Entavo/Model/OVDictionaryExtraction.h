#pragma once

#include "Platform/Core/Collections/Dictionary.h"

class OVEntity;

// valueForKey:entity: — the dictionary's entry for the key converted to the value class of the
// entity's attribute of that name (inherited attributes count): Base64 text to data, text to an
// integer or floating number by the column type, text to a date ("%Y-%m-%d %H:%M:%S", else the
// attribute's user-info "format"; nil, logged, when neither reads it). Any other entry, and an
// entry without attribute, is answered unchanged. Used when records kept as dictionaries become
// object values again.
Ref<Object> valueForKey(const Dictionary& self, const String& key, const OVEntity& entity);
