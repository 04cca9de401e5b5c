#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/FormWindows/PrivilegeSwitches.h"

class OVDisplayGroup;
class OVEditingContext;
class OVObject;

// What the file and folder forms share: the nine switches showing the selected object's
// "privileges" (again at every selection change and after a revert), the switches' action storing
// them, and the privilege rows a user or group is added to. A subclass names its main list and
// how the switches become bits. Outlets are connected by the form's markup.
class ContactsPrivilegeController : public NativeSuperController {
    OBJECT_CLASS(ContactsPrivilegeController)
public:
    void awakeFromSleep() override;
    void shutdown() override;

    // The editing context of the main list's data source.
    OVEditingContext* editingContext() const;
    void displayProperties();
    // The switches' action: their value becomes the selected object's privileges.
    void grabProperties(Object* sender);
    // Adds a row for the chosen group of the group list; beeps when none is chosen or it is
    // listed already.
    void addGroup(Object* sender);

    void setPrivilegeDisplayGroup(OVDisplayGroup* group) { privilegeDisplayGroup_ = group; }
    void setUserDisplayGroup(OVDisplayGroup* group) { userDisplayGroup_ = group; }
    void setGroupDisplayGroup(OVDisplayGroup* group) { groupDisplayGroup_ = group; }

    PrivilegeSwitches switches;

protected:
    virtual OVDisplayGroup* mainDisplayGroup() const = 0;
    // The privileges the switches give.
    virtual int grabbedPrivileges() const = 0;
    OVObject* selectedObject() const;
    // A new privilege row granting read to the beneficiary under the key ("user" or "txgroup");
    // beeps when there is none or a displayed row has it already. The row made is the one set,
    // whatever the list selects after the insert.
    void addRow(Object* beneficiary, const char* key, OVDisplayGroup& source);

    WeakRef<OVDisplayGroup> privilegeDisplayGroup_;
    WeakRef<OVDisplayGroup> userDisplayGroup_;
    WeakRef<OVDisplayGroup> groupDisplayGroup_;

private:
    void stopObserving();

    ObserverToken selectionChanged_;
    ObserverToken storeInvalidated_;
};
