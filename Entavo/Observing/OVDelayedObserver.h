#pragma once

#include "Entavo/Observing/OVObserving.h"
#include "Platform/Core/Runtime/Class.h"

class Array;

// The base of display groups and control associations: collects the change notices of the
// observer center and turns a burst of them into one call of subjectChanged, during which
// changedObjects, firstChangedObject and notificationMaskForObject tell what changed (the OR of
// the masks per object; mask 0 stands for a notice without one).
//
// A delayed observer (the default) records objects at will-change and delivers in the next pass
// of the main run loop in the default mode (a delayed perform, so a modal run or a tracking loop
// holds the delivery back); an immediate one records at did-change and delivers when its count of
// will-change minus did-change notices comes back to exactly 0. A disabled observer ignores
// notices entirely. Destroying an observer cancels its scheduled delivery. Main thread only.
class OVDelayedObserver : public Object, public OVObserving {
    OBJECT_CLASS(OVDelayedObserver)
public:
    OVDelayedObserver();
    ~OVDelayedObserver() override;
    OVDelayedObserver(const OVDelayedObserver&) = delete;
    OVDelayedObserver& operator=(const OVDelayedObserver&) = delete;

    virtual void setEnabled(bool enabled);
    virtual void setDelayed(bool delayed);
    virtual bool delayed() const;
    virtual uint32_t notificationMaskForObject(const Object* object) const;

    // The one- and two-argument forms pass the notice on to the three-argument forms; the base
    // ignores the user info. Each raises InvalidArgumentException for a nil object.
    void objectWillChange(Object* object) override;
    void objectWillChange(Object* object, uint32_t mask) override;
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override;
    void objectDidChange(Object* object) override;
    void objectDidChange(Object* object, uint32_t mask) override;
    void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) override;

    // The hook of subclasses; the base does nothing.
    virtual void subjectChanged();
    // The objects recorded since the last delivery, in the order they were first recorded.
    virtual Object* firstChangedObject() const;
    virtual Ref<Array> changedObjects() const;

private:
    // Objects and merged masks of the burst being collected (OVDelayedObserver.cpp).
    struct ChangedObjects;

    // The delivery: subjectChanged when something was recorded, then the burst is forgotten.
    void _subjectChanged();
    void scheduleSubjectChanged();

    ChangedObjects* changedObjects_;
    bool enabled_ = true;
    bool delayed_ = true;
    int32_t changeCount_ = 0;
};
