#pragma once

#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

#include <functional>

class Button;
class Matrix;
class OVEntity;
class TextField;
class UITableViewElement;

// The columns page the table and container view inspectors share: the element's columns with
// label and key, and for the selected column whether it is editable, its type, cell kind,
// alignment, format and combo aspect, each written into the element and announced. A key is
// chosen with the key picker (the columns table's double action) on the entity set here, else the
// carrier's; it fills the column's type, format and alignment from the model attribute behind
// the key, and an "Untitled" label from the key's last name. Outlets are weak; the part of the
// document that holds the columns table is shown as the third tab (tag 2).
class SRTableColumnsInspector : public SRComponentInspector {
    OBJECT_CLASS(SRTableColumnsInspector)
    INSPECTOR_OUTLET(TableView, columnTableView)
    INSPECTOR_OUTLET(Button, columnRemoveButton)
    INSPECTOR_OUTLET(Button, columnEditableSwitch)
    INSPECTOR_OUTLET(TextField, columnFormatField)
    INSPECTOR_OUTLET(TextField, columnAspectField)
    INSPECTOR_OUTLET(Matrix, alignmentMatrix)
    INSPECTOR_OUTLET(Matrix, typeMatrix)
    INSPECTOR_OUTLET(Matrix, cellMatrix)
public:
    SRTableColumnsInspector();
    ~SRTableColumnsInspector() override;

    View* columnsPageControl() override;
    void inspectorFormLoaded() override;
    UITableViewElement* tableElement() const;
    // The entity of the key picker: the one set, else the carrier's.
    void setEntity(OVEntity* entity);
    OVEntity* keyEntity() const;
    // The inspector window stays as it is.
    void deactivate() override {}

    // A new "Untitled" column after the selected one (at 0 without rows or selection).
    void addColumn();
    void removeColumn();
    // The key picker for the selected column; the old key goes on the pasteboard first.
    void setColumnKey();
    void updateEditableFormat();
    void alignmentMatrixClicked();
    void typeMatrixClicked();
    void cellMatrixClicked();
    void columnEditableSwitchClicked();

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;

protected:
    // The selected column; -1 when none.
    long selectedColumn() const;
    // The format and combo aspect of the selected column from their fields.
    void storeColumnFields();
    // The columns were added or removed: a table carrier rebuilds its columns.
    virtual void columnsChanged() {}

private:
    // The matrix's selected tag stored for the selected column, announced.
    void storeSelectedTag(Matrix* matrix, const std::function<void(UITableViewElement&, int, size_t)>& store);

    Ref<OVEntity> entity_;
};
