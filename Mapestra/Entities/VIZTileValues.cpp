/*
 * Holds the values in a dictionary created on the first take, so an object without any carries
 * just a null reference.
 */
#include "Mapestra/Entities/VIZTileValues.h"

void VIZTileValues::take(Object* value, const String& key)
{
    if (!values_)
        values_ = MutableDictionary::dictionary();
    if (value)
        values_->setObjectForKey(value, key);
    else
        values_->removeObjectForKey(key);
}

Ref<Object> VIZTileValues::answer(const String& key, bool hasContext, FunctionRef<Ref<Object>()> storedValue) const
{
    // A kept value returns here without running storedValue; other keys fall through to it.
    if (!hasContext)
        if (Object* value = valueForKey(key))
            return Ref<Object>(value);
    Ref<Object> value = storedValue();
    return value ? value : Ref<Object>(valueForKey(key));
}
