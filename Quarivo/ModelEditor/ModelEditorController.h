#pragma once

#include "Objekto/ClassModel/OBClass.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/Designer/SRAttributeInspector.h"
#include "Quarivo/ModelEditor/EntityTableView.h"
#include "Quarivo/Sessions/FBSessionController.h"

class Button;
class EntityTableView;
class OVAttribute;
class OVEntity;
class OVRelationship;
class FormPrivilegesWindow;
class HeaderBrowser;
class Menu;
class OBAttribute;
class PopUpButton;
class SplitView;
class TableView;
class View;
class Window;

// Posted with the editor as object when its window closes.
DECLARE_NOTIFICATION_NAME(ModelControllerWindowWillCloseNotification);

// The logic of the model editor of one database, opened by ROOT from the databases overview: a
// session whose window shows the class model (a browser of classes by subclass or by role, the
// selected class's attributes) beside the list of the stored forms. Classes, attributes and forms
// are edited in memory and marked on the window; Database → Save writes them. A save refuses a
// class model whose class or attribute names are no plain identifiers, naming them, so that
// nothing typed reaches the schema's SQL unchecked; a refused or failed save keeps the mark.
//
// Forms open as the designer's windows of this session, in the editor's mode (design mode until
// toggled). The two editors, FBModelController (window from the form description "Model") and
// OVModelController (window built in code), derive from this and differ only where its protected
// hooks say. The editor owns its window and is its delegate. Main thread only.
// Files: ModelEditorController.cpp (window, menu, closing, saving), ModelEditorControllerClasses.cpp
// (browser, classes, attributes), ModelEditorControllerForms.cpp (forms list and modes),
// ModelEditorControllerEntities.cpp (object-model view), ModelEditorControllerFiles.cpp (files).
class ModelEditorController : public FBSessionController,
                          public FBFormControllerSessionProtocol,
                          public BrowserDelegate,
                          public TableViewDataSource,
                          public TableViewDelegate,
                          public MenuItemValidation,
                          public EntityListSource,
                          public SRAttributeInspectorModelController,
                          public WindowDelegate {
    OBJECT_CLASS(ModelEditorController)
public:
    ~ModelEditorController() override;

    // Session hooks.
    Ref<String> forcedUser() const override { return "ROOT"_s; }
    int32_t formSelection() const override { return 3; }
    bool downloadModelFromDatabase() override { return true; }
    bool initWithDatabaseController(FBDatabaseController& databaseController, const String* username, const String* password,
        const String* databasePassword) override;
    bool readModel() override;
    void showMainWin() override;
    // The attribute inspector's model editor: the session's class model, and the edited mark, which
    // with YES also marks the window and drops the derived object model and sorted entities.
    OBModel& obmodel() const override { return FBSessionController::obmodel(); }
    void setModelEdited(bool edited) override;
    void markModelEdited() { setModelEdited(true); }
    void markFormsEdited();
    // The session's save behind the name check; the window's mark goes only when all was written.
    bool saveEditor();
    void saveAction(Object* sender) { saveEditor(); }

    // Window and menu.
    Window* mainWin() const { return mainWin_.get(); }
    HeaderBrowser* browser() const { return browser_.get(); }
    PopUpButton* subclassRoleSelectionPopUp() const { return subclassRoleSelectionPopUp_.get(); }
    Button* timedRoleButton() const { return timedRoleButton_.get(); }
    TableView* attributesTableView() const { return obmodelAttributesTableView_.get(); }
    TableView* formsTableView() const { return formsTableView_.get(); }
    bool validateMenuItem(MenuItem* item) override;
    // The editor's commands, for the main menu's "PlugIn" item while its window is key, then those
    // of its forms' design windows (grouping) and of the application controller (the inspector's
    // pages), which go along the responder chain and are off while nothing answers them.
    static Ref<Menu> plugInMenu();
    // Puts plugInMenu into the main menu's "PlugIn" item, when there is one.
    static void installPlugInMenu();
    // Unsaved changes ask: message 3 saves and closes after a save, message 4 closes without,
    // "Cancel" keeps the window.
    bool windowShouldClose(Window* sender) override;
    void windowWillClose(Notification* notification) override;
    // Redisplays, then the editor's own step (windowBecameKey).
    void windowDidBecomeKey(Notification* notification) override;
    // The inspector shows the client with this editor as its "modelController": the chosen
    // attribute when the list's choice changes or the window becomes key (else the editor), the
    // attribute whose category was edited. On closing, the editor's client leaves the inspector.
    void showInInspector(Object* client);
    // Database → "Form Privileges…": the window of the box and form privilege pages of this
    // session, made on first use and closed with the editor.
    void showFormPrivileges(Object* sender);
    // The designer's palette, in place of the application's (the program's own shows another).
    void showPalette(Object* sender);
    FormPrivilegesWindow* privilegesWindow() const { return privilegesWindow_.get(); }

    // Class browser (ModelEditorControllerClasses.cpp).
    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    void browserClicked();
    void browserDoubledClicked();
    bool roleMode() const { return roleMode_; }
    void toggleRoleSubclass(Object* sender);
    void timedRoleButtonClicked(Object* sender);
    void updateTimedRoleButton();
    OBClass* selectedClass() const;
    // The classes named by the browser's chosen cells.
    OBClassList selectedClasses() const;
    void selectClassPath(const String& path);
    void createClass(Object* sender);
    void createSubclass(Object* sender);
    void createRole(Object* sender);
    void removeClass(Object* sender);
    // Nil when removed, else the references that keep the class.
    Ref<Array> removeSelectedClass();
    void renameClass();
    void lookupClassReferences(Object* sender);
    void addAttribute(Object* sender);
    void removeAttribute(Object* sender);
    std::vector<Ref<OBAttribute>> selectedAttributes() const;
    void updateDisplayedClasses();
    void updateDisplayedAttributes();

    // Forms (ModelEditorControllerForms.cpp).
    std::vector<Ref<UIForm>> selectedForms() const;
    void newForm(Object* sender);
    void renameForm(Object* sender);
    void formDoubledClicked();
    // Asks; "Yes" takes them from the list, the store only at the next save.
    void deleteSelectedForms();
    void updateDisplayedForms();
    bool designMode() const { return designMode_; }
    bool openNewFormControllerInDesignMode() override { return designMode_; }
    void toggleMode(Object* sender) override;
    // The editor window's mark, else the first form window with changes (brought to the front).
    bool hasChanges();
    void cut(Object* sender);

    // Object-model view (ModelEditorControllerEntities.cpp): the entities of the object model converted
    // from the class model, sorted by name (meta and view entities only when the user default
    // "showExtraEntities" is non-zero), with the chosen entity's attributes and relationships; read
    // only. Any edit of the class model drops the sorted entities until the view is shown again.
    virtual void toggleView(Object* sender) = 0;
    bool eomodelMode() const { return eomodelMode_; }
    Array* sortedEntities() const override { return sortedEntities_.get(); }
    // The sorted entities at the chosen rows; nil while there are none sorted.
    Ref<Array> selectedEntites() const;
    OVEntity* selectedEntity() const;
    std::vector<Ref<OVAttribute>> selectedEntityAttributes() const;
    std::vector<Ref<OVRelationship>> selectedEntityRelationships() const;
    OVAttribute* selectedEntityAttribute() const;
    OVRelationship* selectedEntityRelationship() const;
    // Chooses the destination entity of the relationship in the entity list when it is listed.
    void entityRelationshipDoubleClicked();
    void updateDisplayedEntities();
    void updateDisplayedEntityAttributes();
    void updateDisplayedRelationshipAttributes();
    EntityTableView* entityTableView() const { return entityTableView_.get(); }
    TableView* entityAttributesTableView() const { return entityAttributesTableView_.get(); }
    TableView* entityRelationshipsTableView() const { return entityRelationshipsTableView_.get(); }

    // Model file (ModelEditorControllerFiles.cpp): the class model, every form ("formDic", by
    // identifier) and the boxes ("boxDic", left out without boxes). A write that fails is reported.
    // Reading replaces model, forms and boxes and marks them, to be stored at the next save; a file
    // that is no such dictionary is refused with a message, the editor unchanged.
    bool writeToFile(const String& path);
    bool readFromFile(const String& path);
    void exportModel(Object* sender);
    void importModel(Object* sender);
    // Model directories (".eomodeld"): the session's object model with the connection dictionary
    // less its passwords (a failure is logged), or a fresh conversion with the meta entities (a
    // failure shows an alert).
    // The diagram of the classes chosen in the browser: their object model (with the classes they
    // reference) written as "temp.eomodeld" into a fresh private temporary folder and opened with
    // the desktop's program for folders. The path written; nil when no class is chosen or the write
    // fails (logged).
    Ref<String> writeDiagramModel();
    void showEOModel(Object* sender);
    // Stores the classes bundle (a folder ending in ".bundle") for the platform through the meta
    // controller; another path is refused with a message. The panel offers the last uploaded
    // bundle's folder and name again; its accessory is the platform pop-up.
    bool uploadBundleAtPath(const String& path, int32_t platform);
    void uploadBundle(Object* sender);
    PopUpButton* platformPopUp() const { return platformPopUp_.get(); }
    String* defaultUploadPath() const { return defaultUploadPath_.get(); }
    bool writeEOModelToPath(const String& path);
    bool generateEOModelToPath(const String& path);
    void writeEOModel(Object* sender);
    void generateEOModel(Object* sender);

    // Tables.
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;

protected:
    ModelEditorController();

    // What the two editors do each their own way.
    // Makes the window and fills the view fields below; NO when it cannot be made.
    virtual bool buildWindow() = 0;
    virtual Ref<String> windowTitle() const = 0;
    // After a browser click: redisplays the timed-role box and the attributes list.
    virtual void redisplayAfterBrowserClick() { redisplayBrowserSelection(); }
    virtual void windowBecameKey() {}
    // The entity list was reloaded.
    virtual void entitiesRedisplayed() {}

    // The tables' delegate, data source and target, the browser's and the lists' actions: what the
    // window gives the editor whichever way it was made.
    void connectViews();
    void redisplayBrowserSelection();
    // The object-model view is shown or left: sorts the entities, or redisplays the classes.
    void objectModelViewShown(bool shown);

    Ref<Window> mainWin_;
    Ref<HeaderBrowser> browser_;
    Ref<PopUpButton> subclassRoleSelectionPopUp_;
    Ref<Button> timedRoleButton_;
    Ref<TableView> obmodelAttributesTableView_;
    Ref<TableView> formsTableView_;
    Ref<EntityTableView> entityTableView_;
    Ref<TableView> entityAttributesTableView_;
    Ref<TableView> entityRelationshipsTableView_;

private:
    // The entity cell, the image columns and the relationships list's double action.
    void prepareObjectModelLists();
    // The rows and values of the object-model lists; -1 and nil for another table.
    long entityListRows(TableView* tableView) const;
    Object* entityListValue(TableView* tableView, const String& column, long row) const;
    void dropSortedEntities();
    // Asks for a class name; nil when cancelled.
    Ref<String> askForName(const char* titleKey, const String* current = nullptr) const;
    void addCreatedClass(OBClass& created, OBClass* parent, bool asRole);
    Ref<Array> browserClassesInColumn(long column) const;
    // The class and attribute names a database cannot take as they stand.
    std::vector<std::string> unusableNames() const;
    Object* attributeValue(const OBAttribute& attribute, const String& column) const;
    void setAttributeValue(OBAttribute& attribute, Object* value, const String& column);
    Object* formValue(UIForm& form, const String& column) const;
    void setFormValue(UIForm& form, Object* value, const String& column);

    Ref<String> browserPath_;
    // The classes of the column the browser loads, sorted.
    Ref<Array> loadingColumnClasses_;
    long loadingColumn_ = -1;
    Ref<FormPrivilegesWindow> privilegesWindow_;
    Ref<Array> sortedEntities_;
    Ref<View> platformAccessoryView_;
    Ref<PopUpButton> platformPopUp_;
    Ref<String> defaultUploadPath_;
    bool eomodelMode_ = false;
    bool roleMode_ = false;
    bool designMode_ = true;
    bool browserClicked_ = false;
};
