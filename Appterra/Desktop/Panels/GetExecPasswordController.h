#pragma once

#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Platform/Core/Runtime/Class.h"

class Button;
class Panel;
class SecureTextField;
class TextField;

// The modal panel that asks for the password of a host's exec service. One per process
// (controller); installed as the kit's exec-password panel by the library's initialisation.
// Built in code with the outlets its form description names. Main thread only.
class GetExecPasswordController : public Object, public FBExecPasswordPanel {
    OBJECT_CLASS(GetExecPasswordController)
public:
    static GetExecPasswordController& controller();
    GetExecPasswordController();
    ~GetExecPasswordController() override;

    // Shows the host (nothing for nil), empties the password and runs the panel; YES when the
    // user confirmed.
    bool runModalForHost(String* host) override;
    Ref<String> password() override;

    // Actions.
    void stopModal(Object* sender);
    void abortModal(Object* sender);

    // Outlets.
    Panel& panel() const { return *panel_; }
    TextField& hostField() const { return *hostField_; }
    SecureTextField& passwordField() const { return *passwordField_; }
    Button& okButton() const { return *okButton_; }
    Button& cancelButton() const { return *cancelButton_; }

private:
    Ref<Panel> panel_;
    Ref<TextField> hostField_;
    Ref<SecureTextField> passwordField_;
    Ref<Button> okButton_;
    Ref<Button> cancelButton_;
};
