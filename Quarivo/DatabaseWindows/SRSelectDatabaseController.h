#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Lists/Browser.h"

class Array;
class Button;
class GSMarkupCarrier;
class GSPanel;
class String;
class TextField;

// The host and database browser: the monitored hosts of the shared databases manager, and the
// databases available on the chosen one ("[<adaptor>]::<database>"). The chosen database joins
// the aimed databases of its host. A host is added by typing its name and pressing Return or
// leaving the field. Its views come from the form "SRSelectDatabase", whose carrier it owns; the
// outlets are weak. One per process (controller). Main thread only.
class SRSelectDatabaseController : public Object, public BrowserDelegate, public ControlTextEditingDelegate {
    OBJECT_CLASS(SRSelectDatabaseController)
public:
    static SRSelectDatabaseController& controller();
    SRSelectDatabaseController();
    ~SRSelectDatabaseController() override;

    // The fully qualified name of the chosen database; nil when cancelled or nothing was chosen.
    Ref<String> runModal();

    // Actions.
    void stopModal();
    void abortModal();
    void addHost();
    void removeHost();
    void browserHit(Object* sender);
    void browserDoubleClicked(Object* sender);

    void controlTextDidEndEditing(Notification* notification) override;
    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

    // Outlets.
    GSPanel* panel() const;
    TextField* hostNameField() const;
    Browser* browser() const;
    Button* selectButton() const;

private:
    void loadPanel();
    // The host chosen in the first column; nil without one.
    Ref<String> selectedHost() const;

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSPanel> panel_;
    WeakRef<TextField> hostNameField_;
    WeakRef<Browser> browser_;
    WeakRef<Button> selectButton_;
    // The databases of the chosen host as the second column was last filled: a fill asks the host
    // once, and its cells show the listing that was counted.
    Ref<Array> offeredDatabases_;
};
