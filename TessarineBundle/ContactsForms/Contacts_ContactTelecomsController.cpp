/*
 * Two controllers share the work of using a telecom entry. The first goes by the entry's kind: a
 * phone brings up the phone panel, while mail and web addresses are turned into a URL for the
 * workspace to open. The second looks after the address field of a panel, keeping its text
 * selected while the panel is visible. Its dial relies on that order: show the panel, select the
 * text, then send the key with Control.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactTelecomsController.h"

#include "Baserik/Strings/KeyCodes.h"
#include "Baserik/Strings/URLExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_ContactTelecomsController, NativeSuperController,
    c.method("dial:", &Contacts_ContactTelecomsController::dial);
    c.keySetter("setTelecomDisplayGroup:", &Contacts_ContactTelecomsController::setTelecomDisplayGroup);
    c.keySetter("setPhonePanel:", &Contacts_ContactTelecomsController::setPhonePanel););
DEFINE_CLASS(Contacts_ContactTelecomsDialController, NativeSuperController,
    c.method("dial:", &Contacts_ContactTelecomsDialController::dial);
    c.keySetter("setTelecomDisplayGroup:", &Contacts_ContactTelecomsDialController::setTelecomDisplayGroup);
    c.keySetter("setAddressField:", &Contacts_ContactTelecomsDialController::setAddressField););

namespace {

// The numbers are compared with the stored kind.kind, so they must not be renumbered. Fax and
// CellPhone get neither the panel nor a URL.
enum TelecomKind { Phone = 0, Fax = 1, EMail = 2, Web = 3, CellPhone = 4 };

bool keptInMailAddress(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '@' || byte == '-' || byte == '.'
        || byte == '_' || byte == '~' || byte == '+';
}

} // namespace

Ref<String> contactsTelecomURL(int kind, const String* address)
{
    if (!contactsHasText(const_cast<String*>(address)))
        return nullptr;
    if (kind == EMail)
        return String::format("mailto:%@", percentEncodedString(*address, keptInMailAddress, false).get());
    if (kind != Web)
        return nullptr;
    if (address->hasPrefix(*"http:"_s) || address->hasPrefix(*"https:"_s))
        return Ref<String>(const_cast<String*>(address));
    return String::format("http://%@", address);
}

void Contacts_ContactTelecomsController::dial(Object*)
{
    OVDisplayGroup* telecoms = telecomDisplayGroup_.get();
    auto* telecom = telecoms ? as<OVObject>(telecoms->selectedObject()) : nullptr;
    if (!telecom)
        return;
    auto* number = as<Number>(contactsModelValue(*telecom, "kind.kind").get());
    // An entry without a numeric kind gets -1, which matches no kind, so no URL is made and
    // nothing opens.
    const int kind = number ? number->intValue() : -1;
    if (kind == Phone) {
        if (Window* panel = phonePanel_.get())
            panel->makeKeyAndOrderFront(nullptr);
        return;
    }
    if (Ref<String> url = contactsTelecomURL(kind, as<String>(contactsModelValue(*telecom, "address")).get()))
        Workspace::openURL(*url);
}

void Contacts_ContactTelecomsDialController::awakeFromSleep()
{
    TextField* field = addressField_.get();
    if (field) {
        // The address cannot be typed over, but it must stay selectable for populateAddress to
        // select it.
        field->setEditable(false);
        field->setSelectable(true);
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (OVDisplayGroup* telecoms = telecomDisplayGroup_.get()) {
        subjectChanged_ = center.observe(&OVDisplayGroupSubjectChangedNotification, telecoms, [this](Notification&) { populateAddress(); });
        selectionChanged_ = center.observe(&OVDisplayGroupSelectionDidChangeNotification, telecoms, [this](Notification&) { populateAddress(); });
    }
    // populateAddress does nothing while the panel is hidden, so a telecom selected in the
    // meantime is caught up on when the panel becomes key.
    if (Window* panel = field ? field->window() : nullptr)
        panelBecameKey_ = center.observe(&WindowDidBecomeKeyNotification, panel, [this](Notification&) { populateAddress(); });
}

// Puts the focus into the address field and selects its whole text; the text itself is not set
// here.
void Contacts_ContactTelecomsDialController::populateAddress()
{
    TextField* field = addressField_.get();
    Window* panel = field ? field->window() : nullptr;
    if (!panel || !panel->isVisible())
        return;
    // A field that already has an editor is not asked to become first responder again. The editor
    // is fetched anew afterwards, because it may exist only once the field has the focus.
    if (field->currentEditor() || panel->makeFirstResponder(field))
        if (FieldEditor* editor = field->currentEditor())
            editor->selectAll(nullptr);
}

void Contacts_ContactTelecomsDialController::dial(Object*)
{
    TextField* field = addressField_.get();
    Window* panel = field ? field->window() : nullptr;
    if (!panel)
        return;
    // The panel has to be on screen first, as populateAddress returns early for one that is not
    // visible.
    panel->makeKeyAndOrderFront(nullptr);
    populateAddress();
    // Down first, then up: the modifier and the key are not left held on the desktop.
    const uint16_t t = keyCodeFormKeyString(*"t"_s);
    handleKeyEventWithControlPressed(t, true);
    handleKeyEventWithControlPressed(t, false);
}
