#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

class Button;
class Matrix;
class Panel;
class PopUpButton;
class TextField;

// The users page: the database's users with a mark for those that have a password, each user's
// default group, and adding and removing users and changing passwords. Only the system user adds
// and removes users; a user may change its own password and default group.
class DBCUserController : public DBCPageController, public TableViewDataSource, public TableViewDelegate {
    OBJECT_CLASS(DBCUserController)
public:
    DBCUserController();
    ~DBCUserController() override;

    Ref<String> title() const override { return "Users"_s; }
    void activate() override { fetchObjects(); }

    void fetchObjects();
    void updateButtonEnabling();
    // The selected row's user name; nil without a selection.
    Ref<String> selectedUser() const;

    // Actions.
    void addUser(Object* sender);
    void removeUser(Object* sender);
    void setPassword(Object* sender);
    void setDefaultGroup(Object* sender);
    void setUnique(Object* sender);

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    bool tableViewShouldEditTableColumnRow(TableView* tableView, TableColumn* column, long row) override { return false; }
    void tableViewSelectionDidChange(Notification* notification) override;

    // Outlets.
    Button& addButton() const { return *addButton_; }
    Button& removeButton() const { return *removeButton_; }
    Button& passwordButton() const { return *passwordButton_; }
    TableView& tableView() const { return *tableView_; }
    PopUpButton& popUp() const { return *popUp_; }
    TextField& userNameField() const { return *userNameField_; }
    Panel& setPasswordPanel() const { return *setPasswordPanel_; }
    TextField& pdCurrentUserField() const { return *pdCurrentUserField_; }
    TextField& pdTargetUserField() const { return *pdTargetUserField_; }
    TextField& pdNewPasswordField() const { return *pdNewPasswordField_; }
    TextField& pdVerifyPasswordField() const { return *pdVerifyPasswordField_; }
    Matrix& pdPasswordLabels() const { return *pdPasswordLabels_; }

protected:
    void makeViews() override;

private:
    void makePasswordPanel();
    // Asks for a new password of the user with the password panel: the password when both entries
    // agree; nil when cancelled or when they differ (told in an alert).
    Ref<String> askNewPassword(const String& user);

    Ref<Button> addButton_;
    Ref<Button> removeButton_;
    Ref<Button> passwordButton_;
    Ref<TableView> tableView_;
    Ref<PopUpButton> popUp_;
    Ref<TextField> userNameField_;
    Ref<Panel> setPasswordPanel_;
    Ref<TextField> pdCurrentUserField_;
    Ref<TextField> pdTargetUserField_;
    Ref<TextField> pdNewPasswordField_;
    Ref<TextField> pdVerifyPasswordField_;
    Ref<Matrix> pdPasswordLabels_;
    Ref<Array> users_;
    Ref<Array> groups_;
};
