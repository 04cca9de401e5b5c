#pragma once

#include "Quarivo/Designer/SRTableColumnsInspector.h"

class TableViewElementCarrier;

// The inspector of tables (TableViewElementCarrier): the eight behaviour switches, both
// expansions and the class name on the attributes page, the columns on the columns page; a
// change of the columns rebuilds the carrier's. Outlets are weak.
class SRTableViewElementInspector : public SRTableColumnsInspector {
    OBJECT_CLASS(SRTableViewElementInspector)
    INSPECTOR_OUTLET(Button, draggingEnabledSwitch)
    INSPECTOR_OUTLET(Button, allowsMultipleSelectionSwitch)
    INSPECTOR_OUTLET(Button, allowsEmptySelectionSwitch)
    INSPECTOR_OUTLET(Button, allowsDeletionSwitch)
    INSPECTOR_OUTLET(Button, confirmDeletionSwitch)
    INSPECTOR_OUTLET(Button, plainWebTableSwitch)
    INSPECTOR_OUTLET(Button, submitAfterChangingSelectionSwitch)
    INSPECTOR_OUTLET(Button, sortOrderingsModifiableSwitch)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
    INSPECTOR_OUTLET(TextField, classNameField)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    TableViewElementCarrier* tableViewElementCarrier() const;
    // The ten check boxes.
    void attributesSwitchClicked();
    // The class name, and the selected column's format and combo aspect.
    void controlTextDidChange(Notification* notification) override;
    void sizeToFit();

protected:
    void columnsChanged() override;
};

// The table inspector with the columns page alone, for the query window's result list.
class OVOBTableViewElementInspector : public SRTableViewElementInspector {
    OBJECT_CLASS(OVOBTableViewElementInspector)
public:
    // Drops the attributes and connections pages (once: later calls find one page).
    void setTableView(Object* tableView);
};
