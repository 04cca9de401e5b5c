#pragma once

#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class TextField;
class UIController;

// The inspector of controllers and of the form's files owner (ControllerCarrier,
// FilesOwnerCarrier): the class name, announced at every keystroke, and the outlet and action names
// the controller offers to connections, edited in place (renaming a name announces nothing; the
// next announced change carries it). Outlets are weak.
class SRControllerInspector : public SRComponentInspector {
    OBJECT_CLASS(SRControllerInspector)
    INSPECTOR_OUTLET(TableView, outletTableView)
    INSPECTOR_OUTLET(TableView, actionTableView)
    INSPECTOR_OUTLET(TextField, classnameField)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    UIController* controller() const;

    // The class name, announced.
    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
    // An empty name appended and selected.
    void addOutlet();
    void addAction();
    void removeOutlet();
    void removeAction();

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;

private:
    // The names a table shows; nil for a table of the connections page.
    MutableArray* listOfTable(TableView* tableView) const;
    void addName(TableView* table);
    void removeName(TableView* table);
};
