#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/Selector.h"

#include <cstdint>

class Array;
class Class;
class Dictionary;
class Object;
class OVObserving;
class String;

// The process-wide registry through which display groups and other observed objects tell the
// observers bound to them that they will change and did change, with a change mask. Observers
// are kept per observed object, by the object's identity; the center holds its observers (an
// observer is held at most once per object) and refers to the observed objects weakly, so a
// registration of an object that died without being removed is dropped rather than passed to
// its successor at the same address.
//
// While postponed, did-change notices are merged into one pending mask per object and named
// notifications are queued; releasing delivers each pending mask as one will-change and one
// did-change and then posts the queued notifications. Removing one observer of an object keeps
// the object's pending mask for its other observers; the mask goes with the object's last
// observer. Deliveries work on a copy of the observers (and a release on a copy of the pending
// masks), so observers may add and remove registrations meanwhile: one removed during a delivery
// still receives it.
//
// Main thread only; nothing is locked. All operations are class operations.
class OVObserverCenter {
public:
    OVObserverCenter() = delete;

    static constexpr uint32_t fullMask = 7;

    // A nil observer is refused with a log line, an observer that is no Object with
    // InvalidArgumentException; a nil object registers nothing.
    static void addObserver(OVObserving* observer, Object* object);
    static void addObserverForObjects(OVObserving* observer, const Array* objects);
    // Nothing when either is nil.
    static void removeObserver(OVObserving* observer, Object* object);
    static void removeObserverForObjects(OVObserving* observer, const Array* objects);
    static void removeObserversForObject(Object* object);
    // Removes the observer from every object it observes.
    static void removeObserver(OVObserving* observer);

    // An observer of the object whose class is exactly the given one (the first registered), or
    // nullptr; the center holds it.
    static Object* observerForObject(Object* object, const Class& cls);
    static Ref<Array> observersForObject(Object* object);

    // Postponement does not nest: the first release delivers everything.
    static void postponeNotifications();
    static void releaseNotifications();

    // Nothing for a nil object. A mask of 0 reaches the observers' mask-less forms; user info
    // given with a mask reaches the three-argument forms. Will-change notices made while postponed
    // are not delivered (the release sends one), did-change notices are merged and their user
    // info dropped.
    static void notifyObserversObjectWillChange(Object* object, uint32_t mask = fullMask, Dictionary* userInfo = nullptr);
    static void notifyObserversObjectDidChange(Object* object, uint32_t mask = fullMask, Dictionary* userInfo = nullptr);
    static void notifyObserversObjectWillSave(Object* object);
    static void notifyObserversObjectDidSave(Object* object);
    // Performs the selector with the argument on each observer of the object that answers it.
    static void notifyObserversOfObject(Object* object, const Selector& selector, Object* argument);

    // Posts through the default notification center, or queues for the release while postponed.
    static void postNotificationName(const String& name, Object* object, Dictionary* userInfo = nullptr);
};
