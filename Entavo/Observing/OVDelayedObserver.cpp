/*
 * Collects change notices into a list of objects with merged masks and hands the list to the
 * subjectChanged hook in one go. In delayed mode the first will-change of a burst schedules the
 * delivery; in immediate mode the did-change that balances the count triggers it directly. Both
 * ways end in _subjectChanged, which clears the list once the hook has returned or raised, so the
 * accessors have something to report only until then.
 */
#include "Entavo/Observing/OVDelayedObserver.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"

#include <unordered_map>
#include <vector>

DEFINE_CLASS(OVDelayedObserver, Object, c.method("_subjectChanged", &OVDelayedObserver::_subjectChanged););

struct OVDelayedObserver::ChangedObjects {
    std::vector<Ref<Object>> objects;
    // Every recorded object has an entry, by identity.
    std::unordered_map<const Object*, uint32_t> masks;

    bool empty() const { return objects.empty(); }

    void add(Object& object, uint32_t mask)
    {
        // The first notice stores the object and its mask, later ones only add bits: masks 1 and
        // then 4 leave one object with mask 5, at its first position.
        auto [entry, added] = masks.try_emplace(&object, mask);
        if (added)
            objects.emplace_back(&object);
        else
            entry->second |= mask;
    }

    void clear()
    {
        objects.clear();
        masks.clear();
    }
};

namespace {

// Scheduling and cancelling share this selector; the destructor's cancel has to name the same one
// to match the scheduled perform.
const Selector& subjectChangedSelector()
{
    static const Selector selector("_subjectChanged");
    return selector;
}

void checkObservedObject(const Object* object)
{
    if (!object)
        throw InvalidArgumentException("a change notice needs the object that changes, got nil");
}

} // namespace

OVDelayedObserver::OVDelayedObserver() : changedObjects_(new ChangedObjects()) {}

OVDelayedObserver::~OVDelayedObserver()
{
    // Cancelled first, because a perform still waiting would call into a destroyed observer.
    cancelPreviousPerformRequestsWithTarget(*this, subjectChangedSelector(), nullptr);
    delete changedObjects_;
}

void OVDelayedObserver::setEnabled(bool enabled) { enabled_ = enabled; }

void OVDelayedObserver::setDelayed(bool delayed) { delayed_ = delayed; }

bool OVDelayedObserver::delayed() const { return delayed_; }

uint32_t OVDelayedObserver::notificationMaskForObject(const Object* object) const
{
    // An object that was not recorded gives 0, the same answer as one recorded without a mask.
    auto found = changedObjects_->masks.find(object);
    return found == changedObjects_->masks.end() ? 0 : found->second;
}

void OVDelayedObserver::objectWillChange(Object* object) { objectWillChange(object, 0, nullptr); }

void OVDelayedObserver::objectWillChange(Object* object, uint32_t mask) { objectWillChange(object, mask, nullptr); }

void OVDelayedObserver::objectWillChange(Object* object, uint32_t mask, Dictionary*)
{
    assertMainThread();
    checkObservedObject(object);
    if (!enabled_)
        return;
    ++changeCount_;
    // An immediate observer records objects at did-change only.
    if (!delayed_)
        return;
    // Tested before the object is added: only an empty list schedules, so ten notices in a burst
    // lead to one delivery.
    if (changedObjects_->empty())
        scheduleSubjectChanged();
    changedObjects_->add(*object, mask);
}

void OVDelayedObserver::objectDidChange(Object* object) { objectDidChange(object, 0, nullptr); }

void OVDelayedObserver::objectDidChange(Object* object, uint32_t mask) { objectDidChange(object, mask, nullptr); }

void OVDelayedObserver::objectDidChange(Object* object, uint32_t mask, Dictionary*)
{
    assertMainThread();
    checkObservedObject(object);
    if (!enabled_)
        return;
    --changeCount_;
    // A delayed observer recorded the object at will-change.
    if (delayed_)
        return;
    changedObjects_->add(*object, mask);
    // With nested changes only the outermost did-change delivers: will A, will B, did B (count 1),
    // did A (count 0) gives one call with B and A, in that order.
    if (changeCount_ == 0)
        _subjectChanged();
}

void OVDelayedObserver::subjectChanged() {}

Object* OVDelayedObserver::firstChangedObject() const
{
    return changedObjects_->empty() ? nullptr : changedObjects_->objects.front().get();
}

Ref<Array> OVDelayedObserver::changedObjects() const
{
    return Array::withElements(changedObjects_->objects);
}

void OVDelayedObserver::_subjectChanged()
{
    if (changedObjects_->empty())
        return;
    // Forgotten also when the hook raises, so that the next notice starts a new burst.
    ScopeGuard forget([this] { changedObjects_->clear(); });
    subjectChanged();
}

void OVDelayedObserver::scheduleSubjectChanged()
{
    performSelector(*this, subjectChangedSelector(), nullptr, 0);
}
