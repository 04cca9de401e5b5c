/*
 * Runs a modal log-on dialogue and lets callers read what was entered. The setters gather
 * connection values in a dictionary, seedFieldsWithValues copies them into the controls at the
 * start of runModal, and the accessors later read the controls, so edits do not flow back into the
 * dictionary. The panel comes from an installed markup function or is built in code, and
 * buildPanel then finishes the wiring for both. The buttons end the modal loop through stopModal
 * or abortModal, and the loop's response decides whether the user names are written to the
 * defaults.
 */
#include "Appterra/Desktop/Panels/ConnectController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

#include <utility>

// The outlet setters are what a markup document reaches by name. The action names must match the
// Selector strings given to the controls further down.
DEFINE_CLASS(ConnectController, Object,
    c.adopts<FBLogOnPanel>();
    c.keySetter("setPanel:", &setPanelOutlet<ConnectController, Window, &ConnectController::panel_>);
    c.keySetter("setUserNameComboBox:", &setPanelOutlet<ConnectController, ComboBox, &ConnectController::userNameComboBox_>);
    c.keySetter("setUserPasswordField:", &setPanelOutlet<ConnectController, SecureTextField, &ConnectController::userPasswordField_>);
    c.keySetter("setHostNameField:", &setPanelOutlet<ConnectController, TextField, &ConnectController::hostNameField_>);
    c.keySetter("setUsePopUp:", &setPanelOutlet<ConnectController, PopUpButton, &ConnectController::usePopUp_>);
    c.keySetter("setUseLabel:", &setPanelOutlet<ConnectController, TextField, &ConnectController::useLabel_>);
    c.keySetter("setDatabaseNamePortField:", &setPanelOutlet<ConnectController, TextField, &ConnectController::databaseNamePortField_>);
    c.keySetter("setDatabasePasswordField:", &setPanelOutlet<ConnectController, SecureTextField, &ConnectController::databasePasswordField_>);
    c.keySetter("setAdaptorNameField:", &setPanelOutlet<ConnectController, TextField, &ConnectController::adaptorNameField_>);
    c.keySetter("setOkButton:", &setPanelOutlet<ConnectController, Button, &ConnectController::okButton_>);
    c.keySetter("setCancelButton:", &setPanelOutlet<ConnectController, Button, &ConnectController::cancelButton_>);
    c.method("updateLabel", &ConnectController::updateLabel);
    c.method("usePopUpClicked:", &ConnectController::usePopUpClicked);
    c.method("stopModal:", &ConnectController::stopModal);
    c.method("abortModal:", &ConnectController::abortModal););

namespace {

// Null until controller() is first called, which is how setMarkupConstruction knows whether there
// is a panel to rebuild.
ConnectController* sharedConnectController = nullptr;
ConnectController::MarkupConstruction connectMarkupConstruction = nullptr;

// The function-local static is constructed on first use, so a password can be forced before the
// controller exists. It belongs to the process and not to the panel, so a rebuild does not lose
// it.
Ref<String>& forcedDatabasePassword()
{
    static Ref<String> password;
    return password;
}

const String& usersKey()
{
    static const Ref<String> key = "users"_s;
    return *key;
}

const String& lastUserKey()
{
    static const Ref<String> key = "lastUser"_s;
    return *key;
}

// The user names of the defaults, most recently confirmed first.
Ref<MutableArray> storedUserNames()
{
    // Each call answers a new array that the caller may change freely. A missing key or a value of
    // another type gives an empty list, and entries that are not strings are dropped, so callers
    // can treat the elements as strings.
    auto names = MutableArray::array();
    if (auto* stored = as<Array>(UserDefaults::standardUserDefaults().objectForKey(usersKey()).get())) {
        for (const auto& name : stored->elements()) {
            if (as<String>(name.get()))
                names->addObject(name.get());
        }
    }
    return names;
}

// Nil and the empty string both become nil, so callers need a single test for "no value". A value
// that is not a string, such as a port held as a number, is answered as its description.
Ref<String> nonEmptyString(Object* value)
{
    auto* text = as<String>(value);
    if (!text)
        return value ? descriptionOf(value) : nullptr;
    return text->length() ? Ref<String>(text) : nullptr;
}

// A null action leaves the target unset as well. The fields that confirm on Return get theirs in
// buildPanel, which covers the markup panel too.
template <class Field>
Ref<Field> makeConnectField(Rect frame, Object& target, const char* action)
{
    auto field = make<Field>(frame);
    if (action) {
        field->setTarget(&target);
        field->setAction(Selector(action));
    }
    return field;
}

} // namespace

ConnectController& ConnectController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedConnectController)
        sharedConnectController = new ConnectController();
    return *sharedConnectController;
}

// Replaces the controls and the text in them, while the connection values and the forced and
// default users survive because they are held apart from the panel. A null construction leads back
// to the panel built in code.
void ConnectController::setMarkupConstruction(MarkupConstruction construction)
{
    assertMainThread();
    connectMarkupConstruction = construction;
    if (sharedConnectController)
        sharedConnectController->buildPanel();
}

void ConnectController::forceDatabasePassword(const String* password)
{
    forcedDatabasePassword() = password ? as<String>(password->copy()) : nullptr;
}

ConnectController::ConnectController() : connectionDic_(MutableDictionary::dictionary()) { buildPanel(); }

void ConnectController::buildPanel()
{
    // The outlets are cleared first so that the check below sees only what this construction set.
    // Leftovers of an earlier panel would make an incomplete markup document look complete.
    panel_ = nullptr;
    userNameComboBox_ = nullptr;
    userPasswordField_ = nullptr;
    hostNameField_ = nullptr;
    usePopUp_ = nullptr;
    useLabel_ = nullptr;
    databaseNamePortField_ = nullptr;
    databasePasswordField_ = nullptr;
    adaptorNameField_ = nullptr;
    okButton_ = nullptr;
    cancelButton_ = nullptr;
    // The first build runs inside the constructor, before sharedConnectController is assigned. A
    // construction must therefore use the reference it is given, since calling controller() from
    // there would start another controller.
    markupDocument_ = connectMarkupConstruction ? connectMarkupConstruction(*this) : nullptr;
    bool outletsSet = panel_ && userNameComboBox_ && userPasswordField_ && hostNameField_ && usePopUp_ && useLabel_ && databaseNamePortField_
        && databasePasswordField_ && adaptorNameField_ && okButton_ && cancelButton_;
    // buildPanelInCode assigns all eleven outlets, so those a rejected markup document did set are
    // replaced. The lines below and the accessors dereference them without a check.
    if (!keepsMarkupPanel(markupDocument_, outletsSet, "log-on panel"))
        buildPanelInCode();
    // The pop-up beside the field names what it holds: its label would show that caption twice.
    useLabel_->setHidden(true);
    // Return in the user name, the password or the database password confirms like OK.
    for (Control* field : std::initializer_list<Control*> {userNameComboBox_.get(), userPasswordField_.get(), databasePasswordField_.get()}) {
        // Set here and not in buildPanelInCode, so it applies to either panel and replaces an
        // action that the markup gave these fields.
        field->setTarget(this);
        field->setAction(Selector("stopModal:"));
    }
}

void ConnectController::buildPanelInCode()
{
    panel_ = make<Panel>(makeRect(0, 0, 450, 250), TitledWindowMask);
    panel_->setTitle(*"Connect"_s);
    View& content = *panel_->contentView();
    // Each caption on the line of its field.
    const std::pair<const char*, double> captions[] = {{"User:", 210}, {"Password:", 180}, {"Host:", 150}, {"Database Password:", 60}, {"Adaptor:", 30}};
    // Captions span x 10 to 195 and the fields start at 200, so a caption and its field share a
    // line when their y values agree, as "Password:" and its field do at 180.
    for (const auto& [caption, y] : captions)
        content.addSubview(*makePanelLabel(caption, makeRect(10, y, 185, 22)));
    userNameComboBox_ = makeConnectField<ComboBox>(makeRect(200, 210, 235, 24), *this, nullptr);
    userPasswordField_ = makeConnectField<SecureTextField>(makeRect(200, 180, 235, 22), *this, nullptr);
    hostNameField_ = makeConnectField<TextField>(makeRect(200, 150, 235, 22), *this, nullptr);
    usePopUp_ = make<PopUpButton>(makeRect(10, 120, 185, 24), false);
    const char* uses[] = {"Database Name", "Port", "Filesystem Path"};
    // The tag carries the meaning: 0 is a database name, 1 a port and 2 a path.
    // seedFieldsWithValues, database and port depend on these numbers, so a markup panel needs the
    // same tags.
    for (int tag = 0; tag < 3; ++tag) {
        usePopUp_->addItemWithTitle(*String::withUTF8(uses[tag]));
        usePopUp_->itemAtIndex(tag)->setTag(tag);
    }
    usePopUp_->setTarget(this);
    usePopUp_->setAction(Selector("usePopUpClicked:"));
    useLabel_ = makePanelLabel("Database Name", makeRect(200, 100, 235, 16));
    databaseNamePortField_ = makeConnectField<TextField>(makeRect(200, 120, 235, 22), *this, nullptr);
    databasePasswordField_ = makeConnectField<SecureTextField>(makeRect(200, 60, 235, 22), *this, nullptr);
    adaptorNameField_ = makeConnectField<TextField>(makeRect(200, 30, 235, 22), *this, nullptr);
    cancelButton_ = makeConnectField<Button>(makeRect(265, 2, 80, 26), *this, "abortModal:");
    cancelButton_->setTitle(*"Cancel"_s);
    okButton_ = makeConnectField<Button>(makeRect(355, 2, 80, 26), *this, "stopModal:");
    okButton_->setTitle(*"OK"_s);
    okButton_->setKeyEquivalent(*"\r"_s);
    for (View* view : std::initializer_list<View*> {userNameComboBox_.get(), userPasswordField_.get(), hostNameField_.get(), usePopUp_.get(),
             useLabel_.get(), databaseNamePortField_.get(), databasePasswordField_.get(), adaptorNameField_.get(), cancelButton_.get(),
             okButton_.get()})
        content.addSubview(*view);
}

ConnectController::~ConnectController() = default;

// These references belong to the current panel. Fetch them again after setMarkupConstruction,
// which swaps the controls.
Window& ConnectController::panel() const { return *panel_; }
ComboBox& ConnectController::userNameComboBox() const { return *userNameComboBox_; }
SecureTextField& ConnectController::userPasswordField() const { return *userPasswordField_; }
TextField& ConnectController::hostNameField() const { return *hostNameField_; }
PopUpButton& ConnectController::usePopUp() const { return *usePopUp_; }
TextField& ConnectController::useLabel() const { return *useLabel_; }
TextField& ConnectController::databaseNamePortField() const { return *databaseNamePortField_; }
SecureTextField& ConnectController::databasePasswordField() const { return *databasePasswordField_; }
TextField& ConnectController::adaptorNameField() const { return *adaptorNameField_; }
Button& ConnectController::okButton() const { return *okButton_; }
Button& ConnectController::cancelButton() const { return *cancelButton_; }

void ConnectController::setHostDatabasePort(Object* host, Object* database, Object* port)
{
    // Clearing also drops the adaptor name and the path, so this has to be called before
    // setAdaptorName and setFilesystemPath.
    connectionDic_->removeAllObjects();
    if (host)
        connectionDic_->setObjectForKey(host, "hostName");
    if (database)
        connectionDic_->setObjectForKey(database, "databaseName");
    if (port)
        connectionDic_->setObjectForKey(port, "port");
}

// Nil leaves an earlier adaptor name in place; removing it takes a call to setHostDatabasePort.
// The same holds for setFilesystemPath.
void ConnectController::setAdaptorName(String* adaptorName)
{
    if (adaptorName)
        connectionDic_->setObjectForKey(adaptorName, "adaptorName");
}

void ConnectController::setFilesystemPath(String* path)
{
    if (path)
        connectionDic_->setObjectForKey(path, "pathToDatabase");
}

// A forced user is shown in a disabled combo box, while a default user is only offered in its
// list. Nil withdraws either one.
void ConnectController::setForcedUser(String* user) { forcedUser_ = user ? as<String>(user->copy()) : nullptr; }
void ConnectController::setDefaultUser(String* user) { defaultUser_ = user ? as<String>(user->copy()) : nullptr; }

void ConnectController::seedFieldsWithValues()
{
    auto entry = [this](const char* key) { return nonEmptyString(connectionDic_->objectForKey(key)); };
    auto hostName = entry("hostName");
    auto adaptorName = entry("adaptorName");
    auto databaseName = entry("databaseName");
    auto port = entry("port");
    auto path = entry("pathToDatabase");
    auto databasePassword = entry("databasePassword");

    hostNameField_->setStringValue(hostName ? *hostName : *""_s);
    adaptorNameField_->setStringValue(adaptorName ? *adaptorName : *"FrontBase"_s);
    // A database given as a positive number with no port is taken as the port: "1234" alone shows
    // as Port 1234. Given together with port 5678 it stays a database name.
    if (databaseName && databaseName->intValue() > 0 && !port) {
        port = databaseName;
        databaseName = nullptr;
    }
    // The order sets the priority, as the first value present wins: a name hides a port, and a
    // port hides a path. With none of them the field is empty and the pop-up keeps its selection.
    std::pair<int, Ref<String>> uses[] = {{0, databaseName}, {1, port}, {2, path}};
    databaseNamePortField_->setStringValue(*""_s);
    for (const auto& [tag, value] : uses) {
        if (!value)
            continue;
        usePopUp_->selectItemWithTag(tag);
        databaseNamePortField_->setStringValue(*value);
        break;
    }
    // Only the label is brought up to date here. usePopUpClicked would also empty the field that
    // was just filled.
    updateLabel();
    databasePasswordField_->setStringValue(databasePassword ? *databasePassword : *""_s);

    auto known = storedUserNames();
    // These names are appended after the stored ones, without duplicates. With SALES stored and
    // GUEST as default user the list is SALES, GUEST, ROOT.
    for (const Ref<String>& user : {forcedUser_, defaultUser_, "ROOT"_s}) {
        if (user && !known->containsObject(user.get()))
            known->addObject(user.get());
    }
    userNameComboBox_->removeAllItems();
    for (const auto& user : known->elements())
        userNameComboBox_->addItemWithObjectValue(user.get());
    // A forced user wins, then the last confirmed name, then the first listed name that is not the
    // default user. With nothing stored and GUEST as default the list is GUEST, ROOT, and ROOT is
    // shown.
    Ref<String> shown = forcedUser_ ? forcedUser_ : UserDefaults::standardUserDefaults().stringForKey(lastUserKey());
    // The default user only joins the list; it is never the one shown.
    for (size_t index = 0; !shown && index < known->count(); ++index) {
        auto* user = as<String>(known->objectAtIndex(index));
        if (!defaultUser_ || !user->isEqualToString(defaultUser_.get()))
            shown = user;
    }
    size_t shownIndex = known->indexOfObject(shown.get());
    // The last user may be absent from the list, and NotFound is then passed as -1. The text is
    // set separately, so the name still appears.
    userNameComboBox_->selectItemAtIndex(shownIndex == NotFound ? -1 : static_cast<long>(shownIndex));
    userNameComboBox_->setStringValue(*shown);
    // Also enables the box again when a run without a forced user follows one that had it, since
    // the panel is reused.
    userNameComboBox_->setEnabled(!forcedUser_);
}

bool ConnectController::runModal()
{
    assertMainThread();
    // Read apart from the list that seedFieldsWithValues builds, so the default user and ROOT
    // offered there are not saved unless the user confirms them.
    auto known = storedUserNames();
    // An edit left by the last run (a password typed, then Cancel) would keep showing its text.
    panel_->makeFirstResponder(nullptr);
    seedFieldsWithValues();
    // Seeding does not touch this field, so the password of the previous run has to be emptied
    // here.
    userPasswordField_->setStringValue(*""_s);
    panel_->center();
    panel_->makeKeyAndOrderFront(nullptr);
    panel_->makeFirstResponder(userPasswordField_.get());
    // Any other response counts as a cancel and returns before the defaults are changed.
    if (Application::sharedApplication().runModalForWindow(*panel_) != RunStoppedResponse)
        return false;
    auto typed = userNameComboBox_->stringValue();
    // Removing before inserting moves a known name to the front without a duplicate: SALES, GUEST
    // with GUEST confirmed becomes GUEST, SALES. The name is kept as typed; only the answer of
    // username() is in upper case.
    known->removeObject(typed.get());
    known->insertObject(typed.get(), 0);
    UserDefaults::standardUserDefaults().setObjectForKey(known->copy().get(), usersKey());
    UserDefaults::standardUserDefaults().setObjectForKey(typed.get(), lastUserKey());
    return true;
}

// The controls keep their contents once the panel is ordered out, so the answers can be read after
// runModal until the next seeding or rebuild.
Ref<String> ConnectController::username() { return userNameComboBox_->stringValue()->uppercaseString(); }
Ref<String> ConnectController::password() { return userPasswordField_->stringValue(); }

Ref<String> ConnectController::databasePassword()
{
    // The test is for nil and not for length, so an empty forced password also overrides the
    // field.
    return forcedDatabasePassword() ? forcedDatabasePassword() : databasePasswordField_->stringValue();
}

Ref<String> ConnectController::host() const { return hostNameField_->stringValue(); }
// One text field serves three uses, and the tag decides who may read it. With a path selected,
// database() is nil and port() is 0.
Ref<String> ConnectController::database() const { return selectedUseTag() == 0 ? databaseNamePortField_->stringValue() : nullptr; }
int ConnectController::port() const { return selectedUseTag() == 1 ? databaseNamePortField_->intValue() : 0; }
bool ConnectController::usesDatabaseName() const { return selectedUseTag() == 0; }

int ConnectController::selectedUseTag() const
{
    MenuItem* item = usePopUp_->selectedItem();
    // No selection gives -1, which matches none of the uses.
    return item ? item->tag() : -1;
}

void ConnectController::updateLabel()
{
    // Indexed by tag, so the order must follow the tags given in buildPanelInCode. The range check
    // turns -1 or an unknown tag into an empty label.
    const char* captions[] = {"Database Name", "Port", "Filesystem Path"};
    int tag = selectedUseTag();
    useLabel_->setStringValue(*String::withUTF8(tag >= 0 && tag < 3 ? captions[tag] : ""));
}

void ConnectController::usePopUpClicked(Object*)
{
    updateLabel();
    // Text entered for one use would be misread under another, a name as a port for instance, so
    // the field starts empty after a choice.
    databaseNamePortField_->setStringValue(*""_s);
}

// Reached from OK and from Return in the three wired fields. runModal sees RunStoppedResponse and
// saves the names.
void ConnectController::stopModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().stopModal();
}

// Ends the loop with a different response, so runModal answers false.
void ConnectController::abortModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().abortModal();
}
