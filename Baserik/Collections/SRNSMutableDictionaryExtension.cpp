/*
 * Sets or removes entries of a mutable dictionary in place, with a nil value meaning removal.
 */
#include "Baserik/Collections/SRNSMutableDictionaryExtension.h"

#include "Platform/Core/Collections/Array.h"

void takeValueForKey(MutableDictionary& self, Object* value, const Object* key)
{
    // Checked first because both branches below dereference the key.
    if (!key)
        return;
    if (value)
        self.setObjectForKey(value, *key);
    else
        self.removeObjectForKey(*key);
}

void removeValuesForKeys(MutableDictionary& self, const Array& keys)
{
    for (const Ref<Object>& key : keys)
        self.removeObjectForKey(*key);
}
