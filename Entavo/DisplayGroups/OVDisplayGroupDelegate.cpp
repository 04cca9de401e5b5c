/*
 * Supplies the pass-through filter for delegates that override none.
 */
#include "Entavo/DisplayGroups/OVDisplayGroupDelegate.h"

#include "Platform/Core/Collections/Array.h"

Ref<Array> OVDisplayGroupDelegate::displayGroupWillSetDisplayObjects(OVDisplayGroup*, Array* objects)
{
    // The answer is the caller's own array, not a copy.
    return Ref<Array>(objects);
}
