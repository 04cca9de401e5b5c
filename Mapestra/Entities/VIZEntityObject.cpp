#include "Mapestra/Entities/VIZEntityObject.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(VIZEntityObject, OVObject);
DEFINE_CLASS(VIZEntityLogic, OVCustomClassProtocol);

void VIZEntityObject::didChangeMapProperty(const String&) {}

void VIZEntityObject::takeChangedValue(Object* value, const String& key)
{
    Object* stored = nilForNull(storedValueForKey(key));
    if (stored == value || (stored && value && stored->isEqual(value)))
        return;
    takeValueForKey(value, &key);
}

void VIZEntityLogic::didChangeProperty(const String& key, OVObject& object)
{
    if (auto* entityObject = dynamic_cast<VIZEntityObject*>(&object))
        entityObject->didChangeMapProperty(key);
}
