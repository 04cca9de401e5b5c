/*
 * Passes the selector and the argument array on to the object's own perform.
 */
#include "Baserik/Collections/NSObjectExtension.h"

#include "Platform/Core/Collections/Array.h"

Ref<Object> performSelector(Object& self, const Selector& selector, const Array& objects)
{
    return self.perform(selector, objects);
}
