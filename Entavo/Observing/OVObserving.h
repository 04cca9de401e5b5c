#pragma once

#include <cstdint>

class Object;
class Dictionary;

// What an observer of the observer center answers. The center calls the one-argument forms for a
// notice without a change mask (mask 0), the two-argument forms for a mask without user info and
// the three-argument forms for both. The bits of a mask mean what the observed object's kind says
// (a display group: 1 selection, 2 values of its objects, 4 list of displayed objects).
//
// A class adopts the protocol by deriving from it next to Object: the center holds its observers
// as objects.
class OVObserving {
public:
    virtual ~OVObserving() = default;

    virtual void objectWillChange(Object* object) = 0;
    virtual void objectWillChange(Object* object, uint32_t mask) = 0;
    virtual void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) = 0;
    virtual void objectDidChange(Object* object) = 0;
    virtual void objectDidChange(Object* object, uint32_t mask) = 0;
    virtual void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) = 0;

    // Sent before and after the observed object's editing context saves; an observer that has
    // nothing to do then keeps these.
    virtual void willSave() {}
    virtual void didSave() {}
};
