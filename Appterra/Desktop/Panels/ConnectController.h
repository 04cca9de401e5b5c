#pragma once

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Platform/Core/Runtime/Class.h"

class ComboBox;
class MutableDictionary;
class PopUpButton;
class SecureTextField;
class TextField;
class Button;
class Window;

// The modal log-on panel: user name (with the names confirmed before, kept in the defaults
// "users" and "lastUser"), password, host, database name or port or file path, database password
// and adaptor. It only collects values. One per process (controller); installed as the kit's
// log-on panel by the library's initialisation. Passwords never reach the defaults.
//
// The window comes from the markup construction that a library able to load markup installs
// (setMarkupConstruction); without one it is built in code with the same outlets. Main thread only.
class ConnectController : public Object, public FBLogOnPanel {
    OBJECT_CLASS(ConnectController)
public:
    static ConnectController& controller();
    // A database password answered whatever the field holds; nil clears it.
    static void forceDatabasePassword(const String* password);
    // Loads the panel's markup document with the controller as owner, which sets the outlets by
    // name, and answers the loaded document; the controller keeps it as long as the panel.
    using MarkupConstruction = Ref<Object> (*)(ConnectController& controller);
    // The shared panel, when made already, is built again through the construction.
    static void setMarkupConstruction(MarkupConstruction construction);

    ConnectController();
    ~ConnectController() override;

    void setHostDatabasePort(Object* host, Object* database, Object* port) override;
    void setAdaptorName(String* adaptorName) override;
    void setFilesystemPath(String* path) override;
    void setForcedUser(String* user) override;
    void setDefaultUser(String* user) override;
    void forceSystem(bool) {}

    void seedFieldsWithValues() override;
    // YES when the user confirmed; only then are "users" and "lastUser" written.
    bool runModal() override;

    Ref<String> username() override;
    Ref<String> password() override;
    Ref<String> databasePassword() override;
    Ref<String> host() const;
    // The field's text when it holds a database name, else nil.
    Ref<String> database() const;
    // The field's number when it holds a port, else 0.
    int port() const;
    bool usesDatabaseName() const;
    void updateLabel();

    // Actions.
    void usePopUpClicked(Object* sender);
    void stopModal(Object* sender);
    void abortModal(Object* sender);

    // Outlets.
    Window& panel() const;
    ComboBox& userNameComboBox() const;
    SecureTextField& userPasswordField() const;
    TextField& hostNameField() const;
    PopUpButton& usePopUp() const;
    TextField& useLabel() const;
    TextField& databaseNamePortField() const;
    SecureTextField& databasePasswordField() const;
    TextField& adaptorNameField() const;
    Button& okButton() const;
    Button& cancelButton() const;

private:
    void buildPanel();
    void buildPanelInCode();
    int selectedUseTag() const;

    Ref<Object> markupDocument_;
    Ref<Window> panel_;
    Ref<ComboBox> userNameComboBox_;
    Ref<SecureTextField> userPasswordField_;
    Ref<TextField> hostNameField_;
    Ref<PopUpButton> usePopUp_;
    Ref<TextField> useLabel_;
    Ref<TextField> databaseNamePortField_;
    Ref<SecureTextField> databasePasswordField_;
    Ref<TextField> adaptorNameField_;
    Ref<Button> okButton_;
    Ref<Button> cancelButton_;
    Ref<String> forcedUser_;
    Ref<String> defaultUser_;
    Ref<MutableDictionary> connectionDic_;
};
