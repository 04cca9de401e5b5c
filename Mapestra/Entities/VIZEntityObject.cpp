#include "Mapestra/Entities/VIZEntityObject.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

DEFINE_CLASS(VIZEntityObject, OVObject);
DEFINE_CLASS(VIZEntityLogic, OVCustomClassProtocol);

void VIZEntityObject::didChangeMapProperty(const String&) {}

void VIZEntityObject::takeChangedValue(Object* value, const String& key)
{
    Object* stored = nilForNull(storedValueForKey(key));
    if (stored == value || (stored && value && stored->isEqual(value)))
        return;
    // Before the object joins a context its values are nobody's changes: nothing to check.
    takeValueForKeyForce(value, &key, !editingContext());
}

Ref<Array> VIZEntityObject::sortedBySortIndex(const Array* intermediates)
{
    auto sortIndexOf = [](const Ref<Object>& intermediate) {
        auto number = as<Number>(nilForNull(intermediate->valueForKey("sortIndex"_key)));
        return number ? number->intValue() : 0;
    };
    Array::Elements sorted = intermediates ? intermediates->elements() : Array::Elements {};
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Ref<Object>& a, const Ref<Object>& b) { return sortIndexOf(a) < sortIndexOf(b); });
    return Array::withElements(std::move(sorted));
}

void VIZEntityLogic::didChangeProperty(const String& key, OVObject& object)
{
    // Every change of a map object comes here: the class chain answers faster than a dynamic_cast.
    if (object.isKindOf(VIZEntityObject::staticClass()))
        static_cast<VIZEntityObject&>(object).didChangeMapProperty(key);
}
