#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Notification;
class OVDisplayGroup;

// What a display group asks and tells its delegate (a form's controller). Every answer has a
// default, so a delegate overrides only what it decides.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<OVDisplayGroupDelegate>()` in its DEFINE_CLASS, so that the same operations are
// reachable by name where markup or a form names them.
class OVDisplayGroupDelegate {
public:
    virtual ~OVDisplayGroupDelegate() = default;

    // The objects to display, out of those the group's qualifier let through, in their order; the
    // default displays them all.
    virtual Ref<Array> displayGroupWillSetDisplayObjects(OVDisplayGroup* group, Array* objects);
    // After the group's selection changed: its OVDisplayGroupSelectionDidChangeNotification.
    virtual void displayGroupDidChangeSelection(Notification* notification) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("displayGroup:willSetDisplayObjects:", &OVDisplayGroupDelegate::displayGroupWillSetDisplayObjects);
        c.method("displayGroupDidChangeSelection:", &OVDisplayGroupDelegate::displayGroupDidChangeSelection);
    }
};
