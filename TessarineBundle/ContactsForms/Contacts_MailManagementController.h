#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <string>
#include <vector>

class Button;
class ComboBox;
class OVDisplayGroup;
class PopUpButton;
class TextField;
class TextView;

// The mail settings form: the forwarding, the kept copy and the automatic response that the mail
// service keeps for a user, read and written through the mail-service client. Only the users the
// logged-on user may manage (ContactsMailUsers) are listed, and only theirs are read or saved: a
// name typed into the user box that is not among them beeps. Reading fails with a beep and
// "Contacts_40"; a save the service refuses leaves the window marked as edited.
class Contacts_MailManagementController : public NativeSuperController, public ControlTextEditingDelegate, public TextViewDelegate {
    OBJECT_CLASS(Contacts_MailManagementController)
public:
    void awakeFromSleep() override;
    void setupUserCombos();
    // Actions of the form.
    void comboSelected(Object* sender);
    void popupSelected(Object* sender);
    void save(Object* sender);
    void autoresponseClicked(Object* sender);
    void buttonClicked(Object* sender);
    // Shows the user's settings (a name in lower case) when he is one of those listed.
    void getDataForUserName(const String& userName);

    void controlTextDidChange(Notification* notification) override;
    void textDidChange(Notification* notification) override;

    // Outlets.
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setUserComboBox(ComboBox* box) { userComboBox_ = box; }
    void setUserPopUp(PopUpButton* popUp) { userPopUp_ = popUp; }
    void setForwardToComboBox(ComboBox* box) { forwardToComboBox_ = box; }
    void setForwardField(TextField* field) { forwardField_ = field; }
    void setPreserveCopySwitch(Button* button) { preserveCopySwitch_ = button; }
    void setAutoresponseSwitch(Button* button) { autoresponseSwitch_ = button; }
    void setTextView(TextView* view) { textView_ = view; }

private:
    void markEdited(bool edited);
    void enablePreserveCopy();

    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<ComboBox> userComboBox_;
    WeakRef<PopUpButton> userPopUp_;
    WeakRef<ComboBox> forwardToComboBox_;
    WeakRef<TextField> forwardField_;
    WeakRef<Button> preserveCopySwitch_;
    WeakRef<Button> autoresponseSwitch_;
    WeakRef<TextView> textView_;
    std::vector<std::string> manageable_;
};
