#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/PrivilegeSwitches.h"

class Button;
class Drawer;
class GSMarkupCarrier;
class Notification;
class OVDisplayGroup;
class TextField;

// The drawer of a viewer window that shows and edits the privileges of the selected object of
// its display group: owner, group and class names and nine switches, one per bit of the object's
// "privileges" (others read 1, update 2, delete 4; group 8, 16, 32; owner 64, 128, 256; a missing
// value counts as 511). The owner may always read: a stored value always holds 64.
//
// Its views come from the form "EnterpriseObjectPermissions", whose carrier it owns; the outlets
// are weak. Main thread only.
class FBPrivilegesDrawerController : public Object {
    OBJECT_CLASS(FBPrivilegesDrawerController)
public:
    FBPrivilegesDrawerController();
    ~FBPrivilegesDrawerController() override;

    // nil when the permissions form cannot be loaded.
    static Ref<FBPrivilegesDrawerController> initWithDisplayGroup(OVDisplayGroup& displayGroup);

    Drawer* drawer() const { return drawer_.get(); }
    void displayProperties();
    // The switches' action: stores the value they show on the selected object.
    void grabProperties();
    void objectDidChange(Notification* notification);
    // Stops observing the group and closes the drawer; the window calls it when it ends.
    void shutdown();

    // Outlets of the permissions form, by switch index: owner read, update, delete, then group,
    // then others.
    static constexpr int numberOfSwitches = PrivilegeSwitches::count;
    Button* privilegeSwitch(int index) const;
    TextField* ownerField() const;
    TextField* groupField() const;
    TextField* classField() const;
    void setOwnerField(Object* field);
    void setGroupField(Object* field);
    void setClassField(Object* field);

private:
    Ref<GSMarkupCarrier> carrier_;
    Ref<Drawer> drawer_;
    Ref<OVDisplayGroup> displayGroup_;
    WeakRef<TextField> ownerField_;
    WeakRef<TextField> groupField_;
    WeakRef<TextField> classField_;
    PrivilegeSwitches switches_;
};
