/*
 * Keeps a set of privilege switches in step with the object selected in the main display group,
 * and adds rows for groups to a privilege list. Values reach the switches through
 * displayProperties alone, which reads the stored privileges again at awakening, at a change of
 * selection, after the store's objects were invalidated and after each grab. In the other
 * direction, grabProperties writes the switches' state to the object.
 */
#include "TessarineBundle/ContactsForms/ContactsPrivilegeController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"

DEFINE_CLASS(ContactsPrivilegeController, NativeSuperController,
    c.method("grabProperties:", &ContactsPrivilegeController::grabProperties);
    c.method("addGroup:", &ContactsPrivilegeController::addGroup);
    c.keySetter("setPrivilegeDisplayGroup:", &ContactsPrivilegeController::setPrivilegeDisplayGroup);
    c.keySetter("setUserDisplayGroup:", &ContactsPrivilegeController::setUserDisplayGroup);
    c.keySetter("setGroupDisplayGroup:", &ContactsPrivilegeController::setGroupDisplayGroup);
    PrivilegeSwitches::registerOutlets<ContactsPrivilegeController, &ContactsPrivilegeController::switches>(c););

void ContactsPrivilegeController::awakeFromSleep()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observers are tied to the main group and context found at awakening, and their blocks
    // capture this controller, so the tokens must be dropped before it goes.
    if (OVDisplayGroup* main = mainDisplayGroup())
        selectionChanged_ = center.observe(&OVDisplayGroupSelectionDidChangeNotification, main, [this](Notification&) { displayProperties(); });
    if (OVEditingContext* context = editingContext())
        storeInvalidated_ = center.observe(&OVInvalidatedAllObjectsInStoreNotification, context, [this](Notification&) { displayProperties(); });
    displayProperties();
}

void ContactsPrivilegeController::shutdown()
{
    // Observing ends before the base class shuts down, so no notification can call
    // displayProperties during or after that.
    stopObserving();
    NativeSuperController::shutdown();
}

void ContactsPrivilegeController::stopObserving()
{
    selectionChanged_.reset();
    storeInvalidated_.reset();
}

OVEditingContext* ContactsPrivilegeController::editingContext() const
{
    return contactsContextOf(mainDisplayGroup());
}

OVObject* ContactsPrivilegeController::selectedObject() const
{
    OVDisplayGroup* main = mainDisplayGroup();
    return main ? as<OVObject>(main->selectedObject()) : nullptr;
}

void ContactsPrivilegeController::displayProperties() { switches.show(storedPrivileges(selectedObject())); }

void ContactsPrivilegeController::grabProperties(Object*)
{
    if (OVObject* shown = selectedObject())
        shown->takeValueForKey(Number::numberWithInt(grabbedPrivileges()).get(), *"privileges"_s);
    // The switches are set from the stored value again even when nothing is selected, so a switch
    // flipped without an object does not keep a state that was never stored.
    displayProperties();
}

void ContactsPrivilegeController::addGroup(Object*)
{
    if (OVDisplayGroup* groups = groupDisplayGroup_.get())
        addRow(groups->selectedObject(), "txgroup", *groups);
    else
        Application::beep();
}

// Adds a privilege row for the beneficiary, where key names the row's reference to it ("txgroup"
// for a group) and source is the list it was picked from. A missing row list, no beneficiary or
// one listed already beeps and changes nothing.
void ContactsPrivilegeController::addRow(Object* beneficiary, const char* key, OVDisplayGroup& source)
{
    OVDisplayGroup* rows = privilegeDisplayGroup_.get();
    const Ref<String> rowKey = String::withUTF8(key);
    bool listed = false;
    // The match is by identity, and a stored null is compared as nil.
    if (rows)
        for (const Ref<Object>& row : rows->displayedObjects())
            listed = listed || nilForNull(row->valueForKey(*rowKey).get()) == beneficiary;
    if (!rows || !beneficiary || listed) {
        Application::beep();
        return;
    }
    // The row comes from the list's data source and is filled in only once the list has accepted
    // it; a refused row ends here without a beep.
    Ref<OVObject> row = rows->dataSource() ? rows->dataSource()->createObject() : nullptr;
    if (!row || !rows->insertObject(row.get()))
        return;
    row->takeValueForKey(beneficiary, *rowKey);
    // A new row starts at access level 0.
    row->takeValueForKey(Number::numberWithInt(0).get(), *"accesslevel"_s);
    // The selection is cleared only after a row was added, so a refused attempt leaves the choice
    // in place.
    source.clearSelection();
}
