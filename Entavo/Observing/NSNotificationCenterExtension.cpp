/*
 * Spreads one registration or removal over the objects of an array, with one call to the
 * notification center per element.
 */
#include "Entavo/Observing/NSNotificationCenterExtension.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

void addObserver(NotificationCenter& center, Object* observer, const Selector& selector, const String* name, const Array* objects)
{
    if (!observer || !objects)
        return;
    for (const auto& object : *objects)
        center.addObserver(observer, selector, name, object.get());
}

void removeObserver(NotificationCenter& center, Object* observer, const String* name, const Array* objects)
{
    if (!observer || !objects)
        return;
    // The copy keeps the elements referenced, so the loop stays valid if a removal changes or
    // frees the array.
    Array::Elements snapshot = objects->elements();
    for (const auto& object : snapshot)
        center.removeObserver(observer, name, object.get());
}
