/*
 * Keeps two tables keyed by object address, one of observers and one of change masks held back,
 * plus a queue of notifications. A change notice goes straight to a copy of the object's
 * observers, or while postponed is merged into the mask table, which releaseNotifications later
 * plays back through the same notify methods. Since an address can be reused, an entry counts only
 * if its weak reference still yields the object asked for. References to removed observers are
 * dropped only after the tables are consistent, because a dying observer may call back into the
 * center.
 */
#include "Entavo/Observing/OVObserverCenter.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Observing/OVObserving.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Threads/MainThread.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Both members point to the same observer through its two base classes. The reference keeps it
// alive, so the plain pointer is valid as long as the registration exists.
struct ObserverRegistration {
    Ref<Object> retained;
    OVObserving* observer;
};
using ObserverRegistrations = std::vector<ObserverRegistration>;

struct ObservedObjectEntry {
    // Tells the registered object from a later one at the same address.
    WeakRef<Object> object;
    ObserverRegistrations observers;
};

// A did-change held back for one object. The reference is weak, so waiting for the release does
// not prolong the object's life.
struct PendingChangeMask {
    WeakRef<Object> object;
    uint32_t mask = 0;
};

// The keys are bare addresses and prove nothing by themselves; compare the entry's weak reference
// with the object before using what is stored under it.
struct ObserverCenterState {
    std::unordered_map<const Object*, ObservedObjectEntry> observed;
    std::unordered_map<const Object*, PendingChangeMask> pendingMasks;
    std::vector<Ref<Notification>> queuedNotifications;
    bool postponed = false;
};

ObserverCenterState& observerCenterState()
{
    // The tables are reached only through this function, so its assertion covers each operation
    // that touches them.
    assertMainThread("OVObserverCenter");
    // Never destroyed: observers let go of at exit could still reach the center.
    static auto* state = new ObserverCenterState();
    return *state;
}

// The entry of the object itself, nullptr when it has none (or only one left by an object that
// died at its address).
ObservedObjectEntry* liveObservedEntry(const Object* object)
{
    auto& observed = observerCenterState().observed;
    auto found = observed.find(object);
    // A weak reference to a dead object no longer yields that address, so a leftover entry fails
    // here. Nil is never registered and finds nothing either.
    if (found == observed.end() || found->second.object.get() != object)
        return nullptr;
    return &found->second;
}

// The observers of the object as they are now; deliveries iterate over this copy.
ObserverRegistrations observersSnapshot(const Object* object)
{
    // The copy also holds a reference to each observer, so one that is removed in the middle of a
    // delivery stays alive until the loop ends.
    auto* entry = liveObservedEntry(object);
    return entry ? entry->observers : ObserverRegistrations {};
}

// Removes the observer from the entry; an entry left empty goes with the object's pending mask.
// The registration's reference moves to `released`, which the caller lets go of once the tables
// are consistent again (a dying observer may call the center).
void removeRegistration(std::unordered_map<const Object*, ObservedObjectEntry>::iterator entry, const OVObserving* observer, ObserverRegistrations& released)
{
    auto& observers = entry->second.observers;
    auto found = std::find_if(observers.begin(), observers.end(), [&](const ObserverRegistration& registration) { return registration.observer == observer; });
    if (found == observers.end())
        return;
    released.push_back(std::move(*found));
    observers.erase(found);
    if (!observers.empty())
        return;
    auto& state = observerCenterState();
    // Done before the entry is erased, because the key is read from that entry.
    state.pendingMasks.erase(entry->first);
    state.observed.erase(entry);
}

enum class ChangeNotice { Will, Did };

// Picks the form of the notice from mask and user info: mask 0 calls the one-argument form even if
// user info was given, mask 4 without user info the two-argument form, and mask 4 with it the
// three-argument form.
void sendChangeNotice(ChangeNotice notice, Object* object, uint32_t mask, Dictionary* userInfo)
{
    for (const auto& registration : observersSnapshot(object)) {
        OVObserving& observer = *registration.observer;
        if (notice == ChangeNotice::Will) {
            if (mask == 0)
                observer.objectWillChange(object);
            else if (userInfo)
                observer.objectWillChange(object, mask, userInfo);
            else
                observer.objectWillChange(object, mask);
        } else {
            if (mask == 0)
                observer.objectDidChange(object);
            else if (userInfo)
                observer.objectDidChange(object, mask, userInfo);
            else
                observer.objectDidChange(object, mask);
        }
    }
}

} // namespace

void OVObserverCenter::addObserver(OVObserving* observer, Object* object)
{
    if (!observer) {
        SRLog("WARNING: Tried to add observer %@", static_cast<const Object*>(nullptr));
        return;
    }
    // OVObserving and Object are unrelated bases of the observer, so only a dynamic cast gets from
    // one to the other.
    auto* retained = dynamic_cast<Object*>(observer);
    if (!retained)
        throw InvalidArgumentException("the observer center holds observers as objects, got an observer that is no Object");
    if (!object)
        return;
    // Declared ahead of the table work so that it is destroyed on return, after the new
    // registration is in place.
    ObserverRegistrations released;
    // Creates an empty entry for an unknown object. Its weak reference yields nil, so the test
    // below treats a new entry and one left by a dead object alike: both start with no observers
    // and a fresh reference.
    auto& entry = observerCenterState().observed[object];
    if (entry.object.get() != object) {
        released = std::move(entry.observers);
        entry.observers.clear();
        entry.object = WeakRef<Object>(object);
    }
    auto& observers = entry.observers;
    if (std::none_of(observers.begin(), observers.end(), [&](const ObserverRegistration& registration) { return registration.observer == observer; }))
        observers.push_back({Ref<Object>(retained), observer});
}

void OVObserverCenter::addObserverForObjects(OVObserving* observer, const Array* objects)
{
    // A nil observer is turned away here without the log line that addObserver would write for
    // each element.
    if (!observer || !objects)
        return;
    for (const auto& object : *objects)
        addObserver(observer, object.get());
}

void OVObserverCenter::removeObserver(OVObserving* observer, Object* object)
{
    if (!observer || !object)
        return;
    ObserverRegistrations released;
    auto& observed = observerCenterState().observed;
    auto entry = observed.find(object);
    // An entry left by a dead object at this address is not touched; its observers did not
    // register for this object.
    if (entry != observed.end() && entry->second.object.get() == object)
        removeRegistration(entry, observer, released);
}

void OVObserverCenter::removeObserverForObjects(OVObserving* observer, const Array* objects)
{
    if (!observer || !objects)
        return;
    // The observer's removal may let go of the array or change it.
    Array::Elements snapshot = objects->elements();
    for (const auto& object : snapshot)
        removeObserver(observer, object.get());
}

void OVObserverCenter::removeObserversForObject(Object* object)
{
    auto& state = observerCenterState();
    auto entry = state.observed.find(object);
    if (entry == state.observed.end())
        return;
    // The observers are moved out first and let go on return, when both tables have forgotten the
    // object. The weak reference is not checked, so a leftover entry at this address is cleared as
    // well.
    ObserverRegistrations released = std::move(entry->second.observers);
    state.observed.erase(entry);
    state.pendingMasks.erase(object);
}

void OVObserverCenter::removeObserver(OVObserving* observer)
{
    if (!observer)
        return;
    ObserverRegistrations released;
    auto& observed = observerCenterState().observed;
    for (auto entry = observed.begin(); entry != observed.end();) {
        // Fetched before the removal, which may erase the current entry. Erasing from an
        // unordered_map invalidates only the iterators to the erased element, so this one stays
        // usable.
        auto next = std::next(entry);
        // The references pile up in released until the loop is over; letting one go here could
        // destroy the observer, whose calls to the center might change the table being walked.
        removeRegistration(entry, observer, released);
        entry = next;
    }
}

Object* OVObserverCenter::observerForObject(Object* object, const Class& cls)
{
    auto* entry = liveObservedEntry(object);
    if (!entry)
        return nullptr;
    for (const auto& registration : entry->observers) {
        if (registration.retained->isMemberOf(cls))
            return registration.retained.get();
    }
    return nullptr;
}

Ref<Array> OVObserverCenter::observersForObject(Object* object)
{
    // An object without registrations gives an empty array.
    Array::Elements observers;
    if (auto* entry = liveObservedEntry(object)) {
        for (const auto& registration : entry->observers)
            observers.push_back(registration.retained);
    }
    return Array::withElements(std::move(observers));
}

void OVObserverCenter::postponeNotifications()
{
    observerCenterState().postponed = true;
}

void OVObserverCenter::releaseNotifications()
{
    auto& state = observerCenterState();
    // Cleared before anything is delivered; otherwise the notify methods below would drop the
    // will-changes and put the did-changes back into the table.
    state.postponed = false;
    // Observers may remove registrations (dropping pending masks) or postpone again while the held
    // back changes are delivered: work on the table as it stands, and keep what comes meanwhile.
    auto pending = std::exchange(state.pendingMasks, {});
    for (const auto& [key, change] : pending) {
        // The weak reference is asked again before the did-change, since an observer may drop the
        // last reference to the object during the will-change. Did-changes with masks 1 and 4
        // arrive here as one mask 5, sent once in each form.
        if (Object* object = change.object.get())
            notifyObserversObjectWillChange(object, change.mask);
        if (Object* object = change.object.get())
            notifyObserversObjectDidChange(object, change.mask);
    }
    auto queued = std::exchange(state.queuedNotifications, {});
    // Goes to the notification center directly: postNotificationName would queue the notification
    // again if an observer has postponed meanwhile.
    for (const auto& notification : queued)
        NotificationCenter::defaultCenter().postNotification(notification);
}

void OVObserverCenter::notifyObserversObjectWillChange(Object* object, uint32_t mask, Dictionary* userInfo)
{
    // A release later sends the will-change of what was held back.
    if (!object || observerCenterState().postponed)
        return;
    sendChangeNotice(ChangeNotice::Will, object, mask, userInfo);
}

void OVObserverCenter::notifyObserversObjectDidChange(Object* object, uint32_t mask, Dictionary* userInfo)
{
    if (!object)
        return;
    auto& state = observerCenterState();
    if (!state.postponed) {
        sendChangeNotice(ChangeNotice::Did, object, mask, userInfo);
        return;
    }
    // Adds an empty entry when there is none. A new entry, or one left by a dead object, fails the
    // identity test and has its mask set, not merged, so old bits do not pass to this object; for
    // the same object, 2 followed by 4 gives 6.
    auto& pending = state.pendingMasks[object];
    if (pending.object.get() == object) {
        pending.mask |= mask;
        return;
    }
    pending.object = WeakRef<Object>(object);
    pending.mask = mask;
}

void OVObserverCenter::notifyObserversObjectWillSave(Object* object)
{
    // Save notices ignore postponement and are delivered at once.
    for (const auto& registration : observersSnapshot(object))
        registration.observer->willSave();
}

void OVObserverCenter::notifyObserversObjectDidSave(Object* object)
{
    for (const auto& registration : observersSnapshot(object))
        registration.observer->didSave();
}

void OVObserverCenter::notifyObserversOfObject(Object* object, const Selector& selector, Object* argument)
{
    for (const auto& registration : observersSnapshot(object)) {
        // Observers that do not answer the selector are skipped. Postponement has no effect here
        // either.
        if (registration.retained->respondsToSelector(selector))
            registration.retained->perform(selector, {Ref<Object>(argument)});
    }
}

void OVObserverCenter::postNotificationName(const String& name, Object* object, Dictionary* userInfo)
{
    auto& state = observerCenterState();
    if (!state.postponed) {
        NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
        return;
    }
    // Queued notifications are not merged as masks are: posting the same name twice while
    // postponed leads to two posts on release, in the order they were made.
    state.queuedNotifications.push_back(make<Notification>(Ref<String>(const_cast<String*>(&name)), Ref<Object>(object), Ref<Dictionary>(userInfo)));
}
