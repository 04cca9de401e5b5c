// The model editor's window built in code, its "PlugIn" menu, menu validation, closing and saving.

#include "Quarivo/ModelEditor/OVModelController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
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
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ModelEditor/EditorTables.h"
#include "Quarivo/ModelEditor/FormPrivilegesWindow.h"

#include <cctype>

DEFINE_NOTIFICATION_NAME(ModelControllerWindowWillCloseNotification);

DEFINE_CLASS(OVModelController, FBSessionController,
    c.adopts<FBFormControllerSessionProtocol>();
    c.adopts<BrowserDelegate>();
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<MenuItemValidation>();
    c.method("save:", &OVModelController::saveAction);
    c.adopts<WindowDelegate>();
    c.method("browserClicked", &OVModelController::browserClicked);
    c.method("browserDoubledClicked", &OVModelController::browserDoubledClicked);
    c.method("toggleRoleSubclass:", &OVModelController::toggleRoleSubclass);
    c.method("timedRoleButtonClicked:", &OVModelController::timedRoleButtonClicked);
    c.method("createClass:", &OVModelController::createClass);
    c.method("createSubclass:", &OVModelController::createSubclass);
    c.method("createRole:", &OVModelController::createRole);
    c.method("removeClass:", &OVModelController::removeClass);
    c.method("lookupClassReferences:", &OVModelController::lookupClassReferences);
    c.method("renameClass", &OVModelController::renameClass);
    c.method("addAttribute:", &OVModelController::addAttribute);
    c.method("removeAttribute:", &OVModelController::removeAttribute);
    c.method("newForm:", &OVModelController::newForm);
    c.method("renameForm:", &OVModelController::renameForm);
    c.method("formDoubledClicked", &OVModelController::formDoubledClicked);
    c.method("cut:", &OVModelController::cut);
    c.method("showFormPrivileges:", &OVModelController::showFormPrivileges);
    c.method("toggleView:", &OVModelController::toggleView);
    c.method("export:", &OVModelController::exportModel);
    c.method("import:", &OVModelController::importModel);
    c.method("writeEOModel:", &OVModelController::writeEOModel);
    c.method("generateEOModel:", &OVModelController::generateEOModel);
    c.method("entityRelationshipDoubleClicked", &OVModelController::entityRelationshipDoubleClicked););

using namespace ModelEditorTables;

namespace {

// An entry without title is a separator.
struct EditorPlugInItem {
    const char* title;
    const char* action;
    const char* key;
};

constexpr EditorPlugInItem editorPlugInItems[] = {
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
};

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

OVModelController::OVModelController() = default;

OVModelController::~OVModelController()
{
    if (mainWin_)
        mainWin_->setDelegate(nullptr);
}

bool OVModelController::initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
    const String* databasePassword)
{
    if (!FBSessionController::initWithDatabaseController(databaseController, username, password, databasePassword))
        return false;
    setShowForms(true);
    buildWindow();
    return true;
}

void OVModelController::buildWindow()
{
    mainWin_ = make<Window>(makeRect(80, 120, 900, 560), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    mainWin_->setReleasedWhenClosed(false);
    mainWin_->setMinSize(mainWin_->frame().size);
    mainWin_->setDelegate(this);
    mainWin_->setTitle(*windowTitle());
    View& content = *mainWin_->contentView();
    Rect bounds = content.bounds();

    splitView_ = make<SplitView>(bounds);
    splitView_->setVertical(true);
    splitView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    box_ = make<View>(makeRect(0, 0, 600, bounds.size.height));
    box_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);

    obmodelSplitView_ = make<SplitView>(box_->bounds());
    obmodelSplitView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    browser_ = make<HeaderBrowser>(makeRect(0, 0, 600, 260));
    browser_->setPathSeparator(*"."_s);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserClicked"));
    browser_->setDoubleAction(Selector("browserDoubledClicked"));
    browser_->setAllowsEmptySelection(true);
    browser_->setTitleOfColumn(*""_s, 0);
    subclassRoleSelectionPopUp_ = make<PopUpButton>(makeRect(0, 0, 100, 20), false);
    subclassRoleSelectionPopUp_->addItemWithTitle(*"Subclasses"_s);
    subclassRoleSelectionPopUp_->addItemWithTitle(*"Roles"_s);
    subclassRoleSelectionPopUp_->setBordered(false);
    subclassRoleSelectionPopUp_->setTarget(this);
    subclassRoleSelectionPopUp_->setAction(Selector("toggleRoleSubclass:"));
    browser_->setHeaderViewForColumn(subclassRoleSelectionPopUp_.get(), 0);
    timedRoleButton_ = make<Button>(makeRect(0, 0, 100, 20));
    timedRoleButton_->setButtonType(SwitchButton);
    timedRoleButton_->setTitle(*"Timed Role"_s);
    timedRoleButton_->setTarget(this);
    timedRoleButton_->setAction(Selector("timedRoleButtonClicked:"));
    timedRoleButton_->setEnabled(false);
    browser_->setHeaderViewForColumn(timedRoleButton_.get(), 1);
    obmodelSplitView_->addSubview(*browser_);
    obmodelSplitView_->addSubview(*scrolledTable(obmodelAttributesTableView_, attributeColumns, makeRect(0, 261, 600, 280), *this));
    obmodelSplitView_->adjustSubviews();
    box_->addSubview(*obmodelSplitView_);

    auto formsScrollView = scrolledTable(formsTableView_, formColumns, makeRect(601, 0, 299, bounds.size.height), *this);
    formsTableView_->setDoubleAction(Selector("formDoubledClicked"));
    splitView_->addSubview(*box_);
    splitView_->addSubview(*formsScrollView);
    splitView_->adjustSubviews();
    content.addSubview(*splitView_);
    buildObjectModelView();
}

Ref<String> OVModelController::windowTitle() const
{
    Ref<String> database = databaseController() ? databaseController()->database() : nullptr;
    Ref<String> user = metaController() ? metaController()->currentUser() : nullptr;
    return String::format("%@(%@)", database ? database.get() : ""_s.get(), user ? user.get() : ""_s.get());
}

bool OVModelController::readModel()
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
    FBSessionController::readModel();
    updateDisplayedClasses();
    updateDisplayedForms();
    return true;
}

void OVModelController::showMainWin()
{
    if (mainWin_)
        mainWin_->makeKeyAndOrderFront(nullptr);
}

void OVModelController::markModelEdited()
{
    setModelEdited(true);
    invalidateOVModel();
    dropSortedEntities();
    mainWin_->setDocumentEdited(true);
}

void OVModelController::markFormsEdited()
{
    setFormsEdited(true);
    mainWin_->setDocumentEdited(true);
}

std::vector<std::string> OVModelController::unusableNames() const
{
    std::vector<std::string> names;
    for (const auto& top : obmodel().classes())
        collectUnusableNames(*top, names);
    return names;
}

bool OVModelController::saveEditor()
{
    if (isModelEdited()) {
        auto unusable = unusableNames();
        if (!unusable.empty()) {
            std::string listed;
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

bool OVModelController::validateMenuItem(MenuItem* item)
{
    return item && item->action() && isRootSession() && respondsToSelector(*item->action());
}

Ref<Menu> OVModelController::plugInMenu()
{
    auto menu = make<Menu>(*"PlugIn"_s);
    for (const EditorPlugInItem& item : editorPlugInItems) {
        if (!item.title)
            menu->addItem(*MenuItem::separatorItem());
        else
            menu->addItem(*make<MenuItem>(*String::withUTF8(item.title), Selector(item.action), *String::withUTF8(item.key)));
    }
    return menu;
}

void OVModelController::windowDidBecomeKey(Notification*)
{
    updateDisplayedClasses();
    updateDisplayedForms();
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    if (MenuItem* item = mainMenu ? mainMenu->itemWithTitle(*"PlugIn"_s) : nullptr)
        item->setSubmenu(plugInMenu().get());
}

bool OVModelController::windowShouldClose(Window*)
{
    if (!mainWin_->isDocumentEdited())
        return FBConnectionController::windowShouldClose(mainWin_.get());
    long answer = SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), Quarivo::message(2).get(), Quarivo::message(3).get(),
        Quarivo::message(4).get(), Quarivo::message(44).get(), AlertOtherReturn);
    if (answer == AlertDefaultReturn)
        return saveEditor() && FBConnectionController::windowShouldClose(mainWin_.get());
    if (answer == AlertAlternateReturn)
        return FBConnectionController::windowShouldClose(mainWin_.get());
    return false;
}

void OVModelController::showFormPrivileges(Object*)
{
    if (!privilegesWindow_) {
        privilegesWindow_ = make<FormPrivilegesWindow>();
        privilegesWindow_->initWithConnectionController(*this);
    }
    privilegesWindow_->show();
}

void OVModelController::windowWillClose(Notification* notification)
{
    Ref<OVModelController> keep(this);
    if (privilegesWindow_)
        privilegesWindow_->window().orderOut(nullptr);
    NotificationCenter::defaultCenter().postNotificationName(ModelControllerWindowWillCloseNotification, this);
    FBConnectionController::windowWillClose(notification);
}
