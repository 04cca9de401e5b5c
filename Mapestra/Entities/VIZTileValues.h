#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Support/FunctionRef.h"

// The values a tile reader hands an exported object (takeValue): they answer the object's keys
// while it has no editing context, and stand behind its stored values once it has one.
class VIZTileValues {
public:
    // Keeps the value under the key; nil removes it.
    void take(Object* value, const String& key);
    // The value kept for the key; nil when none.
    Object* valueForKey(const String& key) const { return values_ ? values_->objectForKey(key) : nullptr; }
    // The object's answer for the key: without a context the kept value, when there is one,
    // without resolving the key on the entity (which keeps loader threads off the entity's
    // caches); else the stored value, the kept one where none is stored.
    Ref<Object> answer(const String& key, bool hasContext, FunctionRef<Ref<Object>()> storedValue) const;

private:
    Ref<MutableDictionary> values_;
};
