/*
 * Edits the mail settings of one user at a time, the one named in the user combo box.
 * setupUserCombos fills manageable_, against which both loading and saving check the name, so it
 * has to run first; awakeFromSleep sees to that. A choice in either user control ends in
 * getDataForUserName, which fills the fields and clears the window's edited mark. Edits set the
 * mark again, and only a save accepted in both its steps clears it.
 */
#include "TessarineBundle/ContactsForms/Contacts_MailManagementController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Mailvane/MailService/SRSimpleSMTPController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailUsers.h"

DEFINE_CLASS(Contacts_MailManagementController, NativeSuperController,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<TextViewDelegate>();
    c.method("comboSelected:", &Contacts_MailManagementController::comboSelected);
    c.method("popupSelected:", &Contacts_MailManagementController::popupSelected);
    c.method("save:", &Contacts_MailManagementController::save);
    c.method("autoresponseClicked:", &Contacts_MailManagementController::autoresponseClicked);
    c.method("buttonClicked:", &Contacts_MailManagementController::buttonClicked);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_MailManagementController::setEmployeeDisplayGroup);
    c.keySetter("setUserComboBox:", &Contacts_MailManagementController::setUserComboBox);
    c.keySetter("setUserPopUp:", &Contacts_MailManagementController::setUserPopUp);
    c.keySetter("setForwardToComboBox:", &Contacts_MailManagementController::setForwardToComboBox);
    c.keySetter("setForwardField:", &Contacts_MailManagementController::setForwardField);
    c.keySetter("setPreserveCopySwitch:", &Contacts_MailManagementController::setPreserveCopySwitch);
    c.keySetter("setAutoresponseSwitch:", &Contacts_MailManagementController::setAutoresponseSwitch);
    c.keySetter("setTextView:", &Contacts_MailManagementController::setTextView););

namespace {

// A switch that is not connected counts as off.
bool isSwitchedOn(const Button* button) { return button && button->state() == OnState; }

// A control that is not connected reads as an empty string, so callers can ask for the length or
// the lower-case form without a test.
Ref<String> controlText(const Control* control) { return control ? control->stringValue() : String::string(); }

void fillCombo(ComboBox* box, const std::vector<std::string>& names)
{
    if (!box)
        return;
    // Emptied first, so that a repeated setup does not list the names twice.
    box->removeAllItems();
    std::vector<Ref<Object>> items;
    for (const std::string& name : names)
        items.push_back(String::withUTF8(name));
    box->addItemsWithObjectValues(items);
}

} // namespace

void Contacts_MailManagementController::awakeFromSleep()
{
    if (TextField* field = forwardField_.get())
        field->setDelegate(this);
    if (TextView* view = textView_.get())
        view->setDelegate(this);
    // The box is to show its own items, which setupUserCombos adds next, and not those of a data
    // source.
    if (ComboBox* box = userComboBox_.get())
        box->setUsesDataSource(false);
    setupUserCombos();
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(employees);
    auto user = context ? context->currentUserName() : nullptr;
    // The logged-on user is preselected, in upper case. If no item equals that name, only the text
    // is set, and the check in getDataForUserName decides whether settings are loaded. Without a
    // user name nothing is loaded here.
    if (ComboBox* box = userComboBox_.get(); box && user) {
        auto shown = user->uppercaseString();
        box->setStringValue(*shown);
        for (long index = 0; index < box->numberOfItems(); ++index)
            if (::isEqual(box->itemObjectValueAtIndex(index), shown.get()))
                box->selectItemAtIndex(index);
        comboSelected(nullptr);
    }
    if (ComboBox* box = forwardToComboBox_.get())
        box->setUsesDataSource(false);
}

void Contacts_MailManagementController::setupUserCombos()
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(employees);
    // Without a context the lists stay as they are. The dereference of employees below relies on a
    // null group giving no context.
    if (!context)
        return;
    // Both boxes and the pop-up are filled from the list that getDataForUserName and save check
    // against. It is built from the displayed employees only, so a filter on the group narrows who
    // can be managed.
    manageable_ = ContactsMailUsers::manageableUserNames(*context, employees->displayedObjects());
    fillCombo(userComboBox_.get(), manageable_);
    fillCombo(forwardToComboBox_.get(), manageable_);
    if (PopUpButton* popUp = userPopUp_.get()) {
        popUp->removeAllItems();
        for (const std::string& name : manageable_)
            popUp->addItemWithTitle(*String::withUTF8(name));
    }
}

void Contacts_MailManagementController::comboSelected(Object*)
{
    Ref<String> chosen = controlText(userComboBox_.get());
    // The pop-up gets the name as it stands in the box, the lookup its lower-case form: "MEIER"
    // selects the title "MEIER" and loads "meier".
    if (PopUpButton* popUp = userPopUp_.get())
        popUp->selectItemWithTitle(*chosen);
    getDataForUserName(*chosen->lowercaseString());
}

void Contacts_MailManagementController::popupSelected(Object*)
{
    PopUpButton* popUp = userPopUp_.get();
    Ref<String> chosen = popUp ? popUp->titleOfSelectedItem() : nullptr;
    if (!chosen)
        return;
    // The box must follow the pop-up because save takes the user from the box alone.
    if (ComboBox* box = userComboBox_.get())
        box->setStringValue(*chosen);
    getDataForUserName(*chosen->lowercaseString());
}

void Contacts_MailManagementController::getDataForUserName(const String& userName)
{
    // The name is checked before the service is asked, since the box accepts typed text and may
    // hold a name that is not listed.
    if (!ContactsMailUsers::contains(manageable_, userName)) {
        Application::beep();
        return;
    }
    Ref<Dictionary> settings = SRSimpleSMTPController::controller().forwardDicForUser(userName);
    if (!settings) {
        Application::beep();
        SRErrorManager::errorIdent(*"Contacts_40"_s, *"TessarineBundle"_s);
        return;
    }
    // A missing entry, or one that is no string, becomes an empty text, so the previous user's
    // text is overwritten and does not remain in the field.
    auto text = [&](const char* key) {
        auto* value = as<String>(settings->objectForKey(key));
        return value ? Ref<String>(value) : String::string();
    };
    if (TextField* field = forwardField_.get())
        field->setStringValue(*text("forwardAddress"));
    // The presence of the key turns the switch on; its value is not read. The autoresponse switch
    // below works the same way.
    if (Button* button = preserveCopySwitch_.get())
        button->setState(settings->objectForKey("preserveCopy") ? OnState : OffState);
    if (Button* button = autoresponseSwitch_.get())
        button->setState(settings->objectForKey("autorespond") ? OnState : OffState);
    if (TextView* view = textView_.get())
        view->setString(*text("autoresponseMessage"));
    // Has to follow the lines above, because it reads the forward field and the autoresponse
    // switch.
    enablePreserveCopy();
    // Comes last, so that a mark set while the controls were being filled is cleared as well.
    markEdited(false);
}

void Contacts_MailManagementController::save(Object*)
{
    auto user = controlText(userComboBox_.get())->lowercaseString();
    // Checked again here because a name can be typed into the box and saved without having been
    // loaded.
    if (!ContactsMailUsers::contains(manageable_, *user)) {
        Application::beep();
        return;
    }
    Ref<String> forward = controlText(forwardField_.get());
    auto colleague = controlText(forwardToComboBox_.get());
    // A colleague chosen in the box takes precedence over the typed address. With "MEIER" chosen,
    // the address of "meier" is looked up among all employees, not just the displayed ones. If
    // none is found, the typed address is used.
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get(); employees && colleague->length() > 0) {
        std::string address = ContactsMailUsers::emailOfUser(employees->allObjects(), *colleague->lowercaseString());
        if (!address.empty())
            forward = String::withUTF8(address);
    }
    SRSimpleSMTPController& service = SRSimpleSMTPController::controller();
    // An empty address is passed as null. If the service refuses this step, the response text is
    // not sent and the window stays marked as edited.
    if (!service.setForward(forward->length() > 0 ? forward.get() : nullptr, isSwitchedOn(preserveCopySwitch_.get()), isSwitchedOn(autoresponseSwitch_.get()), *user))
        return;
    auto response = textView_ ? textView_->string() : String::string();
    // By now the forwarding is already stored. If only the text is refused, the mark stays, and
    // saving again sends both.
    if (service.setAutoresponseText(response->length() > 0 ? response.get() : nullptr, *user))
        markEdited(false);
}

void Contacts_MailManagementController::autoresponseClicked(Object*)
{
    // The copy switch follows the autoresponse switch both ways, replacing what was set before.
    // Turning the response off with no forward address therefore turns the copy off and also
    // disables its switch.
    if (Button* button = preserveCopySwitch_.get())
        button->setState(isSwitchedOn(autoresponseSwitch_.get()) ? OnState : OffState);
    enablePreserveCopy();
    markEdited(true);
}

void Contacts_MailManagementController::buttonClicked(Object*) { markEdited(true); }

void Contacts_MailManagementController::textDidChange(Notification*) { markEdited(true); }

void Contacts_MailManagementController::controlTextDidChange(Notification*)
{
    markEdited(true);
    // Repeated at each change of the forward field: the first character typed enables the copy
    // switch, and deleting the last one disables it unless the autoresponse is on.
    enablePreserveCopy();
}

void Contacts_MailManagementController::enablePreserveCopy()
{
    // Only whether the switch can be clicked changes here; its state stays as it is.
    if (Button* button = preserveCopySwitch_.get())
        button->setEnabled(controlText(forwardField_.get())->length() > 0 || isSwitchedOn(autoresponseSwitch_.get()));
}

void Contacts_MailManagementController::markEdited(bool edited)
{
    FBMarkupController* form = formController();
    // Without a form or a main window the mark is silently dropped.
    if (Window* window = form ? form->mainWin() : nullptr)
        window->setDocumentEdited(edited);
}
