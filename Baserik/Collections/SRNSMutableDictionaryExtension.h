#pragma once

#include "Platform/Core/Collections/Dictionary.h"

// Sets the pair; removes the key for a nil value; does nothing for a nil key.
void takeValueForKey(MutableDictionary& self, Object* value, const Object* key);
// Removes every key of the list.
void removeValuesForKeys(MutableDictionary& self, const Array& keys);
