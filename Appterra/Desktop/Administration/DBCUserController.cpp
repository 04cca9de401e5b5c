/*
 * Lists the database's users in a table and changes them through the meta controller. fetchObjects
 * loads users and groups into users_ and groups_, from which the table, the group pop-up and the
 * button states are derived. A change of selection updates the pop-up and the buttons, and the
 * actions work on the selected row. Adding a user and changing a password both go through
 * askNewPassword, which runs one reused modal panel. Actions that change the user list or a
 * password fetch again afterwards, so the table follows the database.
 */
#include "Appterra/Desktop/Administration/DBCUserController.h"

#include "Appterra/Desktop/Administration/DatabaseManager.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Appterra/Desktop/Panels/FBEnteredNames.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

#include <algorithm>

// Controls find their actions by these selector names, so each string here must match the one
// given to a button, field or pop-up in makeViews.
DEFINE_CLASS(DBCUserController, DBCPageController,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.method("addUser:", &DBCUserController::addUser);
    c.method("removeUser:", &DBCUserController::removeUser);
    c.method("setPassword:", &DBCUserController::setPassword);
    c.method("setDefaultGroup:", &DBCUserController::setDefaultGroup);
    c.method("setUnique:", &DBCUserController::setUnique););

namespace {

// The users the database needs for itself; they are never removed here.
bool isReservedUser(const String& user)
{
    static const char* const reserved[] = {"INFORMATION_SCHEMA", "_PUBLIC", "_SYSTEM", "META", "ROOT"};
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char* name) { return user.isEqualToString(String::withUTF8(name).get()); });
}

// With secure false the field serves as plain text: it cannot be edited and has neither bezel nor
// background.
Ref<TextField> makePasswordPanelField(View& content, Rect frame, bool secure)
{
    // The first branch is converted to Ref<TextField> so that both branches of the conditional
    // have one type.
    Ref<TextField> field = secure ? Ref<TextField>(make<SecureTextField>(frame)) : make<TextField>(frame);
    if (!secure) {
        field->setEditable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
    }
    content.addSubview(*field);
    return field;
}

} // namespace

DBCUserController::DBCUserController() = default;

DBCUserController::~DBCUserController() = default;

void DBCUserController::makeViews()
{
    View& box = this->box();
    // The true marks the password column as one of images: its cells get a picture or nothing, not
    // text.
    tableView_ = makePageTable(box, makeRect(10, 80, 540, 270), {{"username", "User"}, {"password", "Password", true}}, *this);
    userNameField_ = make<TextField>(makeRect(10, 46, 200, 24));
    userNameField_->setTarget(this);
    // The name field sends the same action as the Add button, so a name can be added from the
    // keyboard.
    userNameField_->setAction(Selector("addUser:"));
    box.addSubview(*userNameField_);
    addButton_ = makePanelButton("Add", makeRect(218, 44, 80, 28), *this, "addUser:");
    removeButton_ = makePanelButton("Remove", makeRect(306, 44, 90, 28), *this, "removeUser:");
    passwordButton_ = makePanelButton("Password…", makeRect(404, 44, 110, 28), *this, "setPassword:");
    popUp_ = make<PopUpButton>(makeRect(10, 10, 200, 26), false);
    popUp_->setTarget(this);
    popUp_->setAction(Selector("setDefaultGroup:"));
    for (const auto& view : {Ref<View>(addButton_), Ref<View>(removeButton_), Ref<View>(passwordButton_), Ref<View>(popUp_)})
        box.addSubview(*view);
    // The panel is made once here and used again for every password entry; askNewPassword resets
    // its fields each time.
    makePasswordPanel();
}

void DBCUserController::makePasswordPanel()
{
    setPasswordPanel_ = make<Panel>(makeRect(0, 0, 380, 190), TitledWindowMask);
    setPasswordPanel_->setTitle(*"Password"_s);
    // setPasswordPanel_ owns the panel and it is run repeatedly, so closing must not release it.
    setPasswordPanel_->setReleasedWhenClosed(false);
    View& content = *setPasswordPanel_->contentView();
    // The four label rows share a height of 128, that is 32 each, which matches the steps between
    // the fields at y 154, 122, 90 and 58.
    pdPasswordLabels_ = make<Matrix>(makeRect(10, 50, 130, 128), RadioModeMatrix, make<Cell>().get(), 4, 1);
    const char* const labels[] = {"User:", "Password of:", "New password:", "Verify:"};
    for (long row = 0; row < 4; ++row)
        pdPasswordLabels_->cellAtRowColumn(row, 0)->setStringValue(*String::withUTF8(labels[row]));
    content.addSubview(*pdPasswordLabels_);
    pdCurrentUserField_ = makePasswordPanelField(content, makeRect(150, 154, 220, 24), false);
    pdTargetUserField_ = makePasswordPanelField(content, makeRect(150, 122, 220, 24), false);
    pdNewPasswordField_ = makePasswordPanelField(content, makeRect(150, 90, 220, 24), true);
    pdVerifyPasswordField_ = makePasswordPanelField(content, makeRect(150, 58, 220, 24), true);
    // The two editable fields point at each other, so tabbing moves between them and skips the two
    // names.
    pdNewPasswordField_->setNextKeyView(pdVerifyPasswordField_.get());
    pdVerifyPasswordField_->setNextKeyView(pdNewPasswordField_.get());
    // OK and Cancel send the base class's modal actions. Only stopModal: makes runPanel return
    // true, so Cancel reaches askNewPassword as false.
    auto ok = makePanelButton("OK", makeRect(290, 10, 80, 28), *this, "stopModal:");
    ok->setKeyEquivalent(*"\r"_s);
    content.addSubview(*ok);
    content.addSubview(*makePanelButton("Cancel", makeRect(200, 10, 80, 28), *this, "abortModal:"));
}

void DBCUserController::fetchObjects()
{
    auto* meta = metaController();
    users_ = meta ? meta->users() : nullptr;
    groups_ = meta ? meta->groups() : nullptr;
    popUp_->removeAllItems();
    // The blank first item stands for "no default group"; setDefaultGroup turns it into a null
    // group, and the selection handler falls back to it.
    popUp_->addItemWithTitle(*""_s);
    const auto groupNames = rowTexts(groups_.get(), "groupName");
    for (const auto& name : *groupNames)
        popUp_->addItemWithTitle(*as<String>(name.get()));
    // Runs after users_ is replaced, since the table reads its rows from that array through the
    // data source methods.
    tableView_->reloadData();
    updateButtonEnabling();
}

Ref<String> DBCUserController::selectedUser() const
{
    long row = tableView_->selectedRow();
    // The row is checked against the current array because the table's selection may come from a
    // longer, earlier list.
    if (row < 0 || !users_ || size_t(row) >= users_->count())
        return nullptr;
    return rowText(users_->objectAtIndex(size_t(row)), "username");
}

void DBCUserController::updateButtonEnabling()
{
    const bool system = isSystemSession();
    auto user = selectedUser();
    auto* meta = metaController();
    auto current = meta ? meta->currentUser() : nullptr;
    const bool ownUser = user && current && user->isEqualToString(current.get());
    addButton_->setEnabled(system);
    // Removal needs the system session, a selected row and a name outside the reserved list.
    removeButton_->setEnabled(system && user && !isReservedUser(*user));
    // The system session enables this without a selection too; setPassword then returns before it
    // asks anything.
    passwordButton_->setEnabled(system || ownUser);
    // With no groups the pop-up holds just its blank item, so there is nothing to choose.
    popUp_->setEnabled((system || ownUser) && groups_ && groups_->count() > 0);
}

long DBCUserController::numberOfRowsInTableView(TableView*) { return users_ ? long(users_->count()) : 0; }

Object* DBCUserController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    // The method returns a bare pointer, so the empty text and the password mark are statics that
    // outlive the call.
    static const Ref<String> empty = String::string();
    auto* user = users_ && row >= 0 && size_t(row) < users_->count() ? as<Dictionary>(users_->objectAtIndex(size_t(row))) : nullptr;
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    if (!user || !identifier)
        return nullptr;
    if (identifier->isEqualToString(&*"username"_s))
        return user->objectForKey("username");
    if (identifier->isEqualToString(&*"password"_s)) {
        // The stored password text is never handed to the table; a non-empty one yields the mark
        // and an empty or absent one yields nothing.
        auto* password = as<String>(user->objectForKey("password"));
        static const Ref<Image> mark = kitImageNamed("Password");
        return password && password->length() > 0 ? mark.get() : nullptr;
    }
    return empty.get();
}

void DBCUserController::tableViewSelectionDidChange(Notification*)
{
    auto user = selectedUser();
    auto* meta = metaController();
    auto group = user && meta ? meta->defaultGroupForUser(*user) : nullptr;
    // Falls back to the blank item when the user has no default group or when its group is not
    // among the pop-up's titles; otherwise the previous user's group would stay selected.
    if (!group || !popUp_->selectItemWithTitle(*group))
        popUp_->selectItemWithTitle(*""_s);
    updateButtonEnabling();
}

Ref<String> DBCUserController::askNewPassword(const String& user)
{
    auto* meta = metaController();
    auto current = meta ? meta->currentUser() : nullptr;
    pdCurrentUserField_->setStringValue(current ? *current : *String::string());
    pdTargetUserField_->setStringValue(user);
    // Both entries are cleared before each run, so nothing typed for one user remains for the
    // next.
    pdNewPasswordField_->setStringValue(*""_s);
    pdVerifyPasswordField_->setStringValue(*""_s);
    setPasswordPanel_->makeFirstResponder(pdNewPasswordField_.get());
    if (!runPanel(*setPasswordPanel_))
        return nullptr;
    auto password = pdNewPasswordField_->stringValue();
    // Two empty entries agree as well and return "", which is not nil. Callers must tell this from
    // a cancel: setPassword stores the empty text, while addUser skips the password step.
    if (password->isEqualToString(pdVerifyPasswordField_->stringValue().get()))
        return password;
    appterraResourcesBundle();
    SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(),
        *SRErrorManager::messageForErrorIdent(*"PasswordVerificationError"_s, appterraProjectKey()),
        *SRErrorManager::messageForErrorIdent(*"Ok"_s, appterraProjectKey()), *String::string());
    return nullptr;
}

void DBCUserController::addUser(Object*)
{
    // The name is read before the field is cleared, and clearing comes before the checks, so a
    // refused name has to be typed again.
    auto name = userNameField_->stringValue();
    userNameField_->setStringValue(*""_s);
    auto* meta = metaController();
    // Duplicates are looked up in the list as last fetched.
    if (!meta || name->length() == 0 || rowsHoldText(users_.get(), "username", *name) || !acceptEnteredName(*name))
        return;
    // A new user never goes without the password it is given here.
    auto password = askNewPassword(*name);
    // Nil means cancelled or differing entries, and nothing has been written to the database yet.
    if (!password)
        return;
    // The user must exist before a password can be set, so a failed add skips the second call. The
    // fetch below runs in either case.
    if (meta->addUser(*name) && password->length() > 0)
        meta->setPassword(*password, *name);
    fetchObjects();
}

void DBCUserController::removeUser(Object*)
{
    auto user = selectedUser();
    auto* meta = metaController();
    if (!user || !meta)
        return;
    meta->removeUser(*user);
    // Fetching again drops the removed row and recomputes the buttons for whatever is selected
    // then.
    fetchObjects();
}

void DBCUserController::setPassword(Object*)
{
    auto user = selectedUser();
    auto* meta = metaController();
    if (!user || !meta)
        return;
    auto password = askNewPassword(*user);
    if (!password)
        return;
    meta->setPassword(*password, *user);
    fetchObjects();
}

void DBCUserController::setDefaultGroup(Object*)
{
    auto user = selectedUser();
    auto* meta = metaController();
    if (!user || !meta)
        return;
    // The blank title becomes a null group. No fetch follows because the table shows no groups,
    // and the selection handler asks the meta controller for the group each time.
    auto group = popUp_->titleOfSelectedItem();
    meta->setDefaultGroup(group && group->length() ? group.get() : nullptr, *user);
}

void DBCUserController::setUnique(Object*)
{
    auto* manager = connectionController();
    // Needs both the meta controller and the connection, whose model is passed on.
    if (auto* meta = metaController(); meta && manager)
        meta->setUniqueWithModel(manager->fbmodel());
}
