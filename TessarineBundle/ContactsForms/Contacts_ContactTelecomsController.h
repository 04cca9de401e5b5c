#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class TextField;
class Window;

// The Telecommunications page of a contact's viewer. Dial acts on the selected telecommunication by
// its kind: a phone number opens the form's phone panel, an e-mail address the user's mail program
// ("mailto:" with the address percent-encoded as one path, so no "?" or "&" in it adds headers), a
// web address the user's browser ("http://" put in front unless it begins with "http:" or
// "https:"); fax and cell phone numbers do nothing. Its outlets are connected by the form's markup.
class Contacts_ContactTelecomsController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ContactTelecomsController)
public:
    void dial(Object* sender);

    // Outlets.
    void setTelecomDisplayGroup(OVDisplayGroup* group) { telecomDisplayGroup_ = group; }
    void setPhonePanel(Window* panel) { phonePanel_ = panel; }

private:
    WeakRef<OVDisplayGroup> telecomDisplayGroup_;
    WeakRef<Window> phonePanel_;
};

// The phone panel of a contact's Telecommunications page: the selected number in a field that can
// be selected but not edited, its whole text selected whenever the telecommunications or their
// selection change and whenever the panel becomes key. Dial brings the panel to the front, selects
// the number and posts Control-T (down, then up) to the desktop: whatever program there answers
// Control-T on selected text dials it; this system itself sends nothing to a telephone. Its outlets
// are connected by the form's markup.
class Contacts_ContactTelecomsDialController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ContactTelecomsDialController)
public:
    void awakeFromSleep() override;
    void dial(Object* sender);
    // Selects the whole text of the field (the number), in its window.
    void populateAddress();

    // Outlets.
    void setTelecomDisplayGroup(OVDisplayGroup* group) { telecomDisplayGroup_ = group; }
    void setAddressField(TextField* field) { addressField_ = field; }

private:
    WeakRef<OVDisplayGroup> telecomDisplayGroup_;
    WeakRef<TextField> addressField_;
    ObserverToken subjectChanged_;
    ObserverToken selectionChanged_;
    ObserverToken panelBecameKey_;
};

// The URL the desktop opens for the address of the kind (2 e-mail, 3 web); nil for other kinds and
// for an empty address.
Ref<String> contactsTelecomURL(int kind, const String* address);
