#pragma once

#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Platform/Core/Runtime/Class.h"

class Button;
class SecureTextField;
class TextField;
class Window;

// The modal panel that asks for the password of a host's exec service. One per process
// (controller); installed as the kit's exec-password panel by the library's initialisation.
// The panel comes from the markup construction that a library able to load markup installs
// (setMarkupConstruction); without one it is built in code with the same outlets. Main thread only.
class GetExecPasswordController : public Object, public FBExecPasswordPanel {
    OBJECT_CLASS(GetExecPasswordController)
public:
    static GetExecPasswordController& controller();
    // Loads the panel with the controller as owner, which sets the outlets by name, and answers the
    // loaded document; the controller keeps it as long as the panel.
    using MarkupConstruction = Ref<Object> (*)(GetExecPasswordController& controller);
    // The shared panel, when made already, is built again through the construction.
    static void setMarkupConstruction(MarkupConstruction construction);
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
    Window& panel() const { return *panel_; }
    TextField& hostField() const { return *hostField_; }
    SecureTextField& passwordField() const { return *passwordField_; }
    Button& okButton() const { return *okButton_; }
    Button& cancelButton() const { return *cancelButton_; }

private:
    void buildPanel();
    void buildPanelInCode();

    Ref<Object> markupDocument_;
    Ref<Window> panel_;
    Ref<TextField> hostField_;
    Ref<SecureTextField> passwordField_;
    Ref<Button> okButton_;
    Ref<Button> cancelButton_;
};
