// The model editor's window built in code, its "PlugIn" menu, menu validation, closing and saving.

#include "Quarivo/ModelEditor/ModelEditorController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Containers/SplitView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/PaletteController.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/Desktop/PlugInMenu.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ModelEditor/EditorTables.h"
#include "Quarivo/ModelEditor/FormPrivilegesWindow.h"

#include <cctype>

DEFINE_NOTIFICATION_NAME(ModelControllerWindowWillCloseNotification);

// Controls and menu items reach these methods by selector, so each string must match the one used
// in connectViews() or in the menu table exactly. validateMenuItem() also depends on the list: an
// action registered neither here nor in a base class leaves its menu item disabled.
DEFINE_CLASS(ModelEditorController, FBSessionController,
    c.adopts<FBFormControllerSessionProtocol>();
    c.adopts<BrowserDelegate>();
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<MenuItemValidation>();
    c.method("save:", &ModelEditorController::saveAction);
    c.adopts<WindowDelegate>();
    c.adopts<SRAttributeInspectorModelController>();
    c.method("browserClicked", &ModelEditorController::browserClicked);
    c.method("browserDoubledClicked", &ModelEditorController::browserDoubledClicked);
    c.method("toggleRoleSubclass:", &ModelEditorController::toggleRoleSubclass);
    c.method("timedRoleButtonClicked:", &ModelEditorController::timedRoleButtonClicked);
    c.method("createClass:", &ModelEditorController::createClass);
    c.method("createSubclass:", &ModelEditorController::createSubclass);
    c.method("createRole:", &ModelEditorController::createRole);
    c.method("removeClass:", &ModelEditorController::removeClass);
    c.method("lookupClassReferences:", &ModelEditorController::lookupClassReferences);
    c.method("renameClass", &ModelEditorController::renameClass);
    c.method("addAttribute:", &ModelEditorController::addAttribute);
    c.method("removeAttribute:", &ModelEditorController::removeAttribute);
    c.method("newForm:", &ModelEditorController::newForm);
    c.method("renameForm:", &ModelEditorController::renameForm);
    c.method("formDoubledClicked", &ModelEditorController::formDoubledClicked);
    c.method("cut:", &ModelEditorController::cut);
    c.method("showFormPrivileges:", &ModelEditorController::showFormPrivileges);
    c.method("toggleView:", &ModelEditorController::toggleView);
    c.method("export:", &ModelEditorController::exportModel);
    c.method("import:", &ModelEditorController::importModel);
    c.method("writeEOModel:", &ModelEditorController::writeEOModel);
    c.method("generateEOModel:", &ModelEditorController::generateEOModel);
    c.method("showEOModel:", &ModelEditorController::showEOModel);
    c.method("uploadBundle:", &ModelEditorController::uploadBundle);
    c.method("showPalette:", &ModelEditorController::showPalette);
    c.method("entityRelationshipDoubleClicked", &ModelEditorController::entityRelationshipDoubleClicked););

using namespace ModelEditorTables;

namespace {

// Entries of three nulls divide the groups. "Group" has no action of its own but names a function
// that supplies its submenu.
constexpr PlugInMenu::Item editorPlugInItems[] = {
    {"Create Class", "createClass:", "L"},
    {"Create Subclass", "createSubclass:", "S"},
    {"Create Role", "createRole:", ""},
    {"Remove Class", "removeClass:", ""},
    {"Add Attribute", "addAttribute:", "A"},
    {"Remove Attribute", "removeAttribute:", ""},
    {"New Form", "newForm:", "n"},
    {nullptr, nullptr, nullptr},
    {"Toggle View", "toggleView:", "E"},
    {"Toggle Mode", "toggleMode:", ""},
    {nullptr, nullptr, nullptr},
    {"Export to File", "export:", ""},
    {"Import from File", "import:", ""},
    {"Write EOModel", "writeEOModel:", ""},
    {"Generate EOModel", "generateEOModel:", ""},
    {"Show EOModel", "showEOModel:", ""},
    {"Upload Bundle…", "uploadBundle:", ""},
    {nullptr, nullptr, nullptr},
    {"Group", nullptr, "", &FBFormController::groupMenu},
    {"Ungroup", "ungroup:", "U"},
    {nullptr, nullptr, nullptr},
    {"Palette", "showPalette:", "P"},
    {"showAttributes:", "showAttributes:", "1"},
    {"showConnections", "showConnections:", "2"},
    {"showColumns", "showColumns:", "3"},
};

// Null counts as empty and is refused. "order_2" passes, "2order" fails on its first character and
// "a.b" on the dot. The casts are needed because the character functions are undefined for
// negative values, which the bytes of non-ASCII letters have where char is signed.
bool isPlainIdentifier(const String* name)
{
    std::string text = name ? name->utf8() : std::string();
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char character : text) {
        if (!(std::isalnum(static_cast<unsigned char>(character)) || character == '_'))
            return false;
    }
    return true;
}

// Walks the tree depth first: the class, its attributes, then its subclasses and roles with
// everything below them. A bad class name does not end the walk, so one pass finds all of them.
// Attributes are listed with their class, as "Order.2nd" for the attribute "2nd" of "Order"; a
// class without a name is listed as an empty string.
void collectUnusableNames(OBClass& owner, std::vector<std::string>& names)
{
    if (!isPlainIdentifier(owner.name().get()))
        names.push_back(owner.name() ? owner.name()->utf8() : std::string());
    for (const auto& attribute : owner.attributes()) {
        if (!isPlainIdentifier(attribute->name().get()))
            names.push_back((owner.name() ? owner.name()->utf8() : std::string()) + "." + (attribute->name() ? attribute->name()->utf8() : ""));
    }
    for (const auto& child : owner.subClasses())
        collectUnusableNames(*child, names);
    for (const auto& role : owner.roles())
        collectUnusableNames(*role, names);
}

} // namespace

ModelEditorController::ModelEditorController() = default;

ModelEditorController::~ModelEditorController()
{
    // The window can outlive the editor if something else still holds it, so it must not keep
    // calling this object as its delegate.
    if (mainWin_)
        mainWin_->setDelegate(nullptr);
}

bool ModelEditorController::initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
    const String* databasePassword)
{
    if (!FBSessionController::initWithDatabaseController(databaseController, username, password, databasePassword))
        return false;
    setShowForms(true);
    // buildWindow() may return true only once the window, the browser and all five tables exist,
    // because connectViews() dereferences them unchecked. A failure here fails the whole
    // initialization.
    if (!buildWindow())
        return false;
    connectViews();
    return true;
}

void ModelEditorController::connectViews()
{
    mainWin_->setReleasedWhenClosed(false);
    mainWin_->setDelegate(this);
    mainWin_->setTitle(*windowTitle());
    browser_->setPathSeparator(*"."_s);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserClicked"));
    browser_->setDoubleAction(Selector("browserDoubledClicked"));
    browser_->setAllowsEmptySelection(true);
    browser_->setTitleOfColumn(*""_s, 0);
    // The pop-up and the button are optional in a window, unlike the other views, hence the null
    // checks.
    if (subclassRoleSelectionPopUp_) {
        subclassRoleSelectionPopUp_->setTarget(this);
        subclassRoleSelectionPopUp_->setAction(Selector("toggleRoleSubclass:"));
    }
    if (timedRoleButton_) {
        timedRoleButton_->setTarget(this);
        timedRoleButton_->setAction(Selector("timedRoleButtonClicked:"));
        timedRoleButton_->setEnabled(false);
    }
    // The cast gives the braced list a single element type; with an EntityTableView pointer among
    // TableView pointers the loop would not compile.
    for (TableView* table : {obmodelAttributesTableView_.get(), formsTableView_.get(), static_cast<TableView*>(entityTableView_.get()),
             entityAttributesTableView_.get(), entityRelationshipsTableView_.get()}) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setTarget(this);
        table->setAllowsEmptySelection(true);
    }
    formsTableView_->setDoubleAction(Selector("formDoubledClicked"));
    prepareObjectModelLists();
}

bool ModelEditorController::readModel()
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
    // The lists are refreshed after the base class has read, as they would otherwise show the
    // model from before.
    FBSessionController::readModel();
    updateDisplayedClasses();
    updateDisplayedForms();
    return true;
}

void ModelEditorController::showMainWin()
{
    if (mainWin_)
        mainWin_->makeKeyAndOrderFront(nullptr);
}

// An edit makes everything derived from the class model stale, so the object model and the sorted
// entities are dropped here. Passing false only hands the flag to the base class: the derived data
// stays, and the window's edited mark is cleared by saveEditor() and readModel() instead.
void ModelEditorController::setModelEdited(bool edited)
{
    FBSessionController::setModelEdited(edited);
    if (!edited)
        return;
    invalidateOVModel();
    dropSortedEntities();
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void ModelEditorController::showInInspector(Object* client)
{
    // The editor goes along under the key "modelController", so the inspector has the controller
    // at hand as well as the inspected client.
    SRInspectorController::controller().activateClient(client, Dictionary::withEntries({{"modelController"_s, Ref<Object>(this)}}).get());
}

// Unlike setModelEdited(), this keeps the object model and the sorted entities, since only forms
// have changed. The window must exist already.
void ModelEditorController::markFormsEdited()
{
    setFormsEdited(true);
    mainWin_->setDocumentEdited(true);
}

std::vector<std::string> ModelEditorController::unusableNames() const
{
    std::vector<std::string> names;
    for (const auto& top : obmodel().classes())
        collectUnusableNames(*top, names);
    return names;
}

// Checks the names, saves, and clears the edited mark only when both succeed. After a failure the
// mark stays, so closing the window asks again.
bool ModelEditorController::saveEditor()
{
    // Names are checked only if the class model was edited; a save of form changes alone skips the
    // check. All unusable names are reported together, and the return comes before save(), so
    // nothing has been written by then.
    if (isModelEdited()) {
        auto unusable = unusableNames();
        if (!unusable.empty()) {
            std::string listed;
            // Each name is quoted and all but the first get a comma in front: 2nd and Order.a-b
            // are listed as "2nd", "Order.a-b".
            for (const auto& name : unusable)
                listed += (listed.empty() ? "\"" : ", \"") + name + "\"";
            auto message = String::withUTF8("These names are no plain identifiers (letters, digits and \"_\", not beginning with a digit): " + listed +
                ". Nothing was saved.");
            SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *message, *Quarivo::text("Ok"), *""_s);
            return false;
        }
    }
    if (!save())
        return false;
    mainWin_->setDocumentEdited(false);
    return true;
}

// An item is enabled only if it has an action, the session is a root session and this object
// responds to the action. The null checks come first because the action is dereferenced last.
bool ModelEditorController::validateMenuItem(MenuItem* item)
{
    return item && item->action() && isRootSession() && respondsToSelector(*item->action());
}

Ref<Menu> ModelEditorController::plugInMenu() { return PlugInMenu::menuWithItems(editorPlugInItems); }

void ModelEditorController::installPlugInMenu() { PlugInMenu::install(*plugInMenu()); }

void ModelEditorController::windowDidBecomeKey(Notification*)
{
    // With several attributes selected the inspector shows the first; with none it shows the
    // editor itself. windowBecameKey() comes last, so a subclass's hook runs when the lists are
    // already up to date.
    auto selected = selectedAttributes();
    showInInspector(selected.empty() ? static_cast<Object*>(this) : selected.front().get());
    updateDisplayedClasses();
    updateDisplayedForms();
    windowBecameKey();
}

// An unedited window leaves the decision to the base class. Otherwise the default answer saves and
// then closes, the alternate answer closes without saving, and any other keeps the window open.
// The base class is asked on every path that closes, so it can still refuse.
bool ModelEditorController::windowShouldClose(Window*)
{
    if (!mainWin_->isDocumentEdited())
        return FBConnectionController::windowShouldClose(mainWin_.get());
    long answer = SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), Quarivo::message(2).get(), Quarivo::message(3).get(),
        Quarivo::message(4).get(), Quarivo::message(44).get(), AlertOtherReturn);
    // The order of the && matters: when saving fails, the base class is not asked and the window
    // stays open with its changes.
    if (answer == AlertDefaultReturn)
        return saveEditor() && FBConnectionController::windowShouldClose(mainWin_.get());
    if (answer == AlertAlternateReturn)
        return FBConnectionController::windowShouldClose(mainWin_.get());
    return false;
}

void ModelEditorController::showPalette(Object*) { PaletteController::controller().show(); }

void ModelEditorController::showFormPrivileges(Object*)
{
    // Made on first use and then kept, so later calls show the same window and pages. This editor
    // itself is the session they work on.
    if (!privilegesWindow_) {
        privilegesWindow_ = make<FormPrivilegesWindow>();
        privilegesWindow_->initWithConnectionController(*this);
    }
    privilegesWindow_->show();
}

void ModelEditorController::windowWillClose(Notification* notification)
{
    // The notification or the base class may lead to the release of the last other reference; this
    // one keeps the editor alive until the method returns.
    Ref<ModelEditorController> keep(this);
    // Either a selected attribute or the editor may be the inspector's client, as
    // windowDidBecomeKey() chooses between them, so both kinds are deactivated.
    for (const auto& attribute : selectedAttributes())
        SRInspectorController::controller().deactivateClient(attribute.get());
    SRInspectorController::controller().deactivateClient(this);
    // The privileges window works on this session, so it leaves the screen together with the
    // editor; ordering it out does not destroy it.
    if (privilegesWindow_)
        privilegesWindow_->window().orderOut(nullptr);
    // Posted before the base class handles the close, so observers are told ahead of whatever it
    // does with the session.
    NotificationCenter::defaultCenter().postNotificationName(ModelControllerWindowWillCloseNotification, this);
    FBConnectionController::windowWillClose(notification);
}
