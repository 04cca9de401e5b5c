#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

#include <vector>

class Dictionary;
class FBColumnAssociation;

// Decides how the cells of a bound table look, row object by row object.
class TableCellManagerProtocol {
public:
    virtual ~TableCellManagerProtocol() = default;

    virtual void tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn* column, Object* object) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("tableView:willDisplayCell:forTableColumn:object:", &TableCellManagerProtocol::tableViewWillDisplayCellForTableColumnObject);
    }
};

// Binds a table to a display group ("source", no key): the group's displayed objects are the
// rows, the selections of table and group follow each other, edited cells are written into the
// row objects, a header click sorts by the column, dragging offers the selected objects'
// identities and the table's delete action deletes the group's selection. Each column is bound by
// a column association, registered here under the column's identifier, which names the key the
// column shows and, by its class, whether it is a plain, check-box or combo-box column.
//
// Work follows the visible rows: the table asks the row count once per reload and values only
// for the rows it shows, and a refresh touches the selected rows only.
//
// Ownership: the table refers to the association weakly (delegate and data source); the
// association holds its column associations until the connection breaks. Main thread only.
class FBTableViewAssociation : public FBAssociation,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public ControlTextEditingDelegate,
                               public PasteboardOwner,
                               public FBTableViewEditingDelegate {
    OBJECT_CLASS(FBTableViewAssociation)
public:
    explicit FBTableViewAssociation(Object& tableView);
    ~FBTableViewAssociation() override;

    const Array& aspects() const override;

    void setColumnAssociation(FBColumnAssociation* association, const String& identifier);
    FBColumnAssociation* columnAssociationForIdentifier(const String& identifier) const;
    void setSortOrderingsModifiable(bool modifiable) { sortOrderingsModifiable_ = modifiable; }
    bool sortOrderingsModifiable() const { return sortOrderingsModifiable_; }
    // Must adopt TableCellManagerProtocol; another object is refused with a log line.
    void setTableCellManager(Object* manager);
    void setEditingContextEditable(bool editable) { editingContextEditable_ = editable; }
    // After the next selection change coming from the group, edit the first column of the row.
    void enterCellWhenChangingSelection() { enterCellInFirstColumnWhenChangingSelection_ = true; }

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    // A table that may not show an empty selection makes its group select the first object.
    void checkSelection();
    // The table's selected rows become the group's selection.
    void populateSelectionToDisplayGroup();
    // The display group asks before its selection changes: an edit under way ends first, and the
    // answer is whether it could end.
    bool shouldDisplayGroupChangeSelection(OVDisplayGroup* group) override;
    // Scrolls the row of the group's first selected object into view.
    void scrollSelectedRowsToVisible() override;
    // The table's selected rows as numbers, ascending.
    static Ref<Array> selectedRowsInTableView(const TableView& tableView);
    // Starts editing the cell at the dictionary's "column" and "row", its text selected.
    void delayedEditCellWithDic(Dictionary* cell);

    bool isDeleteEnabled() override;
    // The table's delete action: the group deletes its selection where its privilege allows it.
    void deleteSelection(Object* sender) override;
    // Turns over the value of the first editable check-box column for the selected object.
    void spacePressed();

    Ref<Array> pboardTypes() override;
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override;

    // The format with each "%@" replaced, left to right, by the object's value of the key of the
    // same place (texts as they are, other values by their stringValue, nil as ""); a "%@" for
    // which no key is left stays. Nil for a nil format.
    static Ref<String> stringValueForObject(Object* object, const String* format, const Array& argumentKeys);

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    // Drops are the table's own business: both questions are passed to it.
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;

    bool tableViewShouldEditTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;
    void tableViewWillDisplayCellForTableColumnRow(TableView* tableView, Cell* cell, TableColumn* column, long row) override;
    void tableViewDidClickTableColumn(TableView* tableView, TableColumn* column) override;
    bool controlTextViewDoCommandBySelector(Control* control, FieldEditor* textView, String* command) override;

    // The cell being edited, as the association remembers it (-1 and nil when none).
    long editedRow() const { return editedRow_; }
    TableColumn* editedTableColumn() const { return editedTableColumn_.get(); }
    bool ascending() const { return ascending_; }

private:
    TableView* tableView() const;
    OVDisplayGroup* sourceGroup() const;
    // The column association of the column and its "value" key; nil when the column has none.
    FBColumnAssociation* columnAssociationOf(const TableColumn* column) const;
    Object* rowObject(long row) const;
    // Valid rows of the group's selection, in its order.
    std::vector<long> validSelectedRows() const;
    void showGroupSelection(const std::vector<long>& rows);
    void setComboValue(FBColumnAssociation& association, Object* rowObject, Object* value, TableColumn& column);
    void setSwitchValue(const String& key, Object* rowObject, Object* value);
    void setPlainValue(const String& key, Object* rowObject, Object* value);
    bool moveEditToNextRow(bool sameColumn);

    Ref<MutableDictionary> columnAssociationDic_;
    WeakRef<Object> tableCellManager_;
    bool sortOrderingsModifiable_ = true;
    bool editingContextEditable_ = false;
    bool enterCellInFirstColumnWhenChangingSelection_ = false;
    bool selectionDidChangeDisabled_ = false;
    long editedRow_ = -1;
    WeakRef<TableColumn> editedTableColumn_;
    bool ascending_ = false;
    bool alreadyBroken_ = false;
    // The last cell value answered: the table takes its own reference at once.
    Ref<Object> lastValue_;
};

// Posted after a combo-box column's edit, with the table as object and "tableView", "key" (the
// key of the chosen object) and "value" (the row object's value for it) as user info.
DECLARE_NOTIFICATION_NAME(FBTableViewSetObjectValueNotification);

// Binds every column of the table to the group through a column association for its identifier
// as key (a check-box column for a button data cell), and has the table reloaded and its
// selection set in the next pass of the run loop.
void bindToDisplayGroup(TableView& tableView, OVDisplayGroup* displayGroup);
// The same with plain column associations, every column made editable or not.
void bindToDisplayGroup(TableView& tableView, OVDisplayGroup* displayGroup, bool editable);
// Breaks the connection of the table's delegate when it is an association.
void destroyAssociations(TableView& tableView);
