#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The Memberships page of a person's viewer: the companies the person works for or belongs to (the
// person's company contacts, ended ones too); Company (or a double click) opens the selected one's
// company in its viewer. Its outlets are connected by the form's markup.
class Contacts_ContactMembersController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ContactMembersController)
public:
    void awakeFromSleep() override;
    void showCompany(Object* sender);

    // Outlets.
    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }
    void setIntermediateDisplayGroup(OVDisplayGroup* group) { intermediateDisplayGroup_ = group; }
    void setTableView(Object* table) { tableView_ = table; }

private:
    void fetch();

    WeakRef<OVDisplayGroup> contactDisplayGroup_;
    WeakRef<OVDisplayGroup> intermediateDisplayGroup_;
    WeakRef<Object> tableView_;
    ObserverToken contactChanged_;
};
