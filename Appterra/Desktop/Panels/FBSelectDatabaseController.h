#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Lists/Browser.h"

class Button;
class Dictionary;
class FBDatabasesManager;
class String;
class TextField;
class Window;

// The database chooser: a browser of the monitored hosts and the databases available on the
// chosen one ("[<adaptor>]::<database>"); the chosen databases join the monitor. Hosts are added
// by typing a name into the host field and pressing Return or leaving the field. One per process
// (controller), working on the shared monitor unless given another. The panel comes from the markup
// construction that a library able to load markup installs (setMarkupConstruction); without one it
// is built in code with the same outlets. Main thread only.
class FBSelectDatabaseController : public Object, public BrowserDelegate, public ControlTextEditingDelegate {
    OBJECT_CLASS(FBSelectDatabaseController)
public:
    static FBSelectDatabaseController& controller();
    static Ref<String> stringFromDatabase(const String& database, const String& adaptorName);
    // Loads the panel with the controller as owner, which sets the outlets by name, and answers the
    // loaded document; the controller keeps it as long as the panel.
    using MarkupConstruction = Ref<Object> (*)(FBSelectDatabaseController& controller);
    // The shared panel, when made already, is built again through the construction.
    static void setMarkupConstruction(MarkupConstruction construction);
    FBSelectDatabaseController();
    ~FBSelectDatabaseController() override;

    // nil: the shared monitor.
    void setDatabasesManager(FBDatabasesManager* manager);
    // YES lists every database of a host, NO only those not monitored yet.
    void setShowAll(bool showAll) { showAll_ = showAll; }
    // Adds the chosen databases to the monitor; YES when a host and a database were chosen.
    bool runModal();
    // The chosen host and database ("host", "database": the qualified name) without adding them;
    // nil when cancelled or nothing was chosen.
    Ref<Dictionary> runModelAndReturnConnectionDic();
    const Ref<String>& host() const { return host_; }
    const Ref<String>& database() const { return database_; }
    const Ref<String>& adaptorName() const { return adaptorName_; }

    // Actions.
    void addHost(Object* sender);
    void removeHost(Object* sender);
    void browserHit(Object* sender);
    void browserDoubleClicked(Object* sender);
    void stopModal(Object* sender);
    void abortModal(Object* sender);

    // The host field's edit ended: its text is offered as a host, as by addHost:.
    void controlTextDidEndEditing(Notification* notification) override;

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

    // Outlets.
    Window& panel() const { return *panel_; }
    TextField& hostNameField() const { return *hostNameField_; }
    Browser& browser() const { return *browser_; }
    Button& selectButton() const { return *selectButton_; }

private:
    void buildPanel();
    void buildPanelInCode();
    FBDatabasesManager& databasesManager() const;
    // The host selected in the first column; nil without one.
    Ref<String> selectedHost() const;
    bool runPanel();

    Ref<Object> markupDocument_;
    Ref<Window> panel_;
    Ref<TextField> hostNameField_;
    Ref<Browser> browser_;
    Ref<Button> selectButton_;
    Ref<FBDatabasesManager> manager_;
    Ref<String> host_;
    Ref<String> database_;
    Ref<String> adaptorName_;
    bool showAll_ = false;
};
