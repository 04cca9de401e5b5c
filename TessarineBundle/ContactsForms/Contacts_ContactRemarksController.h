#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "TessarineBundle/ContactsForms/Contacts_ContainerController.h"

class Button;
class PopUpButton;

// The Remarks page of a contact's viewer: the contact's proceeding entries (only the user's own
// with My only), the links of the selected one as a container, and the colleagues to hand an entry
// on to. Forward mails the selected entry to the selected colleague (with its linked files when
// Attachments is on) or, with a later item of the kind pop-up, makes it a resubmission due now for
// the colleague. Alert asks for a resubmission in 7 days, Delete deletes the entry where the user
// may. When the page is shown and another contact is selected whose entries are still all in the
// earlier relationship, they are moved to the current one (saved when nothing else was unsaved).
class Contacts_ContactRemarksController : public Contacts_ContainerController {
    OBJECT_CLASS(Contacts_ContactRemarksController)
public:
    void awakeFromSleep() override;
    void pageDidBecomeKey() { pageIsKey_ = true; }
    void pageDidResignKey() { pageIsKey_ = false; }
    void myOnlySwitchClicked(Object* sender);
    void alert(Object* sender);
    void deleteEntry(Object* sender);
    void forward(Object* sender);

    // Outlets.
    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }
    void setEntryDisplayGroup(OVDisplayGroup* group) { entryDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setSourcesDisplayGroup(OVDisplayGroup* group) { sourcesDisplayGroup_ = group; }
    void setSubmitKindPopUp(PopUpButton* popUp) { submitKindPopUp_ = popUp; }
    void setIncludeAttachmentsSwitch(Button* button) { includeAttachmentsSwitch_ = button; }
    void setMyOnlySwitch(Button* button) { myOnlySwitch_ = button; }

private:
    void migrateOldEntries();
    OVEditingContext* entriesContext() const;

    WeakRef<OVDisplayGroup> contactDisplayGroup_;
    WeakRef<OVDisplayGroup> entryDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<OVDisplayGroup> sourcesDisplayGroup_;
    WeakRef<PopUpButton> submitKindPopUp_;
    WeakRef<Button> includeAttachmentsSwitch_;
    WeakRef<Button> myOnlySwitch_;
    bool pageIsKey_ = false;
    ObserverToken contactChanged_;
};
