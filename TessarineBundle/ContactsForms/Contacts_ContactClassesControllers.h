#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The Contact Classes form's assignment: Assign gives the selected contact classes to the selected
// profit centre, and so to its business; nothing without a profit centre or when it belongs to no
// business. Its outlets are connected by the form's markup.
class Contacts_ContactClassesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ContactClassesController)
public:
    void assign(Object* sender);

    // Outlets.
    void setProfitCenterDisplayGroup(OVDisplayGroup* group) { profitCenterDisplayGroup_ = group; }
    void setContactClassesDisplayGroup(OVDisplayGroup* group) { contactClassesDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> profitCenterDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassesDisplayGroup_;
};

// The Contact Classes form's list: Remove deletes the selected classes whatever the user's right
// to delete. Its outlet is connected by the form's markup.
class Contacts_ContactContactClassesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ContactContactClassesController)
public:
    void remove(Object* sender);

    // Outlet.
    void setContactClassesDisplayGroup(OVDisplayGroup* group) { contactClassesDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> contactClassesDisplayGroup_;
};
