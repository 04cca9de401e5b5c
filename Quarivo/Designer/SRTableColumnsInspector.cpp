/*
 * Edits the columns of the inspected table element in place: the columns table reads labels and
 * keys straight from the element, so no second copy has to be kept in step. A selection change
 * leads to updateEditableFormat(), which loads the format, aspect, editable and matrix controls
 * for that column. Clicks in those controls go the other way, through selectedColumn() into the
 * element, followed by postComponentDidChange(). Because selectedColumn() and the remove button
 * depend on the table's rows, the table is reloaded after columns come or go and before the
 * controls are refreshed.
 */
#include "Quarivo/Designer/SRTableColumnsInspector.h"

#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/ContainerViewElementCarrier.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/Designer/ElementInspectorControls.h"
#include "Quarivo/Designer/GetKeyController.h"

// The registered name "setColumnKey" is also the selector that inspectorFormLoaded() installs as
// the table's double action, so the two strings must stay equal.
DEFINE_CLASS(SRTableColumnsInspector, SRComponentInspector,
    OUTLET_SETTER(SRTableColumnsInspector, ColumnTableView, columnTableView);
    OUTLET_SETTER(SRTableColumnsInspector, ColumnRemoveButton, columnRemoveButton);
    OUTLET_SETTER(SRTableColumnsInspector, ColumnEditableSwitch, columnEditableSwitch);
    OUTLET_SETTER(SRTableColumnsInspector, ColumnFormatField, columnFormatField);
    OUTLET_SETTER(SRTableColumnsInspector, ColumnAspectField, columnAspectField);
    OUTLET_SETTER(SRTableColumnsInspector, AlignmentMatrix, alignmentMatrix);
    OUTLET_SETTER(SRTableColumnsInspector, TypeMatrix, typeMatrix);
    OUTLET_SETTER(SRTableColumnsInspector, CellMatrix, cellMatrix);
    c.method("addColumn", &SRTableColumnsInspector::addColumn);
    c.method("removeColumn", &SRTableColumnsInspector::removeColumn);
    c.method("setColumnKey", &SRTableColumnsInspector::setColumnKey);
    c.method("updateEditableFormat", &SRTableColumnsInspector::updateEditableFormat);
    c.method("alignmentMatrixClicked", &SRTableColumnsInspector::alignmentMatrixClicked);
    c.method("typeMatrixClicked", &SRTableColumnsInspector::typeMatrixClicked);
    c.method("cellMatrixClicked", &SRTableColumnsInspector::cellMatrixClicked);
    c.method("columnEditableSwitchClicked", &SRTableColumnsInspector::columnEditableSwitchClicked););

namespace {

// The key's last name, each word capitalised: "address.name" labels a column "Name".
Ref<String> columnLabelForKey(const String& key)
{
    // A key without a dot gives a single component, so the last object is then the whole key:
    // "name" and "address.name" both end as "Name".
    Ref<Array> names = key.componentsSeparatedByString(*"."_s);
    return as<String>(names->lastObject())->capitalizedString();
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares OVEntity,
// which the Ref in entity_ holds; here the type is complete.
SRTableColumnsInspector::SRTableColumnsInspector() = default;
SRTableColumnsInspector::~SRTableColumnsInspector() = default;

View* SRTableColumnsInspector::columnsPageControl() { return columnTableView(); }

// Null when the inspected component is no table element, which is why the methods here test the
// result before using it.
UITableViewElement* SRTableColumnsInspector::tableElement() const { return as<UITableViewElement>(component()); }

// Setting null gives the choice back to the carrier, since keyEntity() uses entity_ only when it
// is set.
void SRTableColumnsInspector::setEntity(OVEntity* entity) { entity_ = entity; }

OVEntity* SRTableColumnsInspector::keyEntity() const
{
    if (entity_)
        return entity_.get();
    // A table carrier is tried before a container carrier. With neither the result is null, and
    // setColumnKey() then runs the picker without an entity and finds no attribute.
    if (auto* table = as<TableViewElementCarrier>(componentCarrier()))
        return table->entity();
    auto* container = as<ContainerViewElementCarrier>(componentCarrier());
    return container ? container->entity() : nullptr;
}

void SRTableColumnsInspector::inspectorFormLoaded()
{
    if (TableView* table = columnTableView()) {
        // The inspector is data source, delegate and target at once: rows come from the element,
        // selection changes refresh the controls, and a double click opens the key picker.
        table->setDataSource(this);
        table->setDelegate(this);
        table->setTarget(this);
        table->setDoubleAction(Selector::existing("setColumnKey"));
    }
    // As delegate the inspector hears of typing in both fields;
    // SRTableViewElementInspector::controlTextDidChange() passes it on to storeColumnFields().
    for (TextField* field : {columnFormatField(), columnAspectField()})
        if (field)
            field->setDelegate(this);
}

long SRTableColumnsInspector::selectedColumn() const
{
    TableView* table = columnTableView();
    UITableViewElement* element = tableElement();
    const long row = table ? table->selectedRow() : -1;
    // The row is checked against the element and not just the table, whose selection can lag
    // behind. With three columns and row 2 selected, removing a column leaves two, 2 < 2 fails,
    // and the result is -1 instead of an index past the end.
    return element && row >= 0 && static_cast<size_t>(row) < element->numberOfColumns() ? row : -1;
}

void SRTableColumnsInspector::updateEditableFormat()
{
    TableView* table = columnTableView();
    // Depends on the number of rows in the table, not on the selection, so callers that change the
    // columns reload the table first.
    if (Button* remove = columnRemoveButton())
        remove->setEnabled(table && table->numberOfRows() > 0);
    const long column = selectedColumn();
    UITableViewElement* element = tableElement();
    if (column < 0 || !element) {
        for (Control* control : std::initializer_list<Control*> {columnEditableSwitch(), columnFormatField(), alignmentMatrix(), typeMatrix(), cellMatrix()})
            if (control)
                control->setEnabled(false);
        return;
    }
    const auto index = static_cast<size_t>(column);
    if (Button* editable = columnEditableSwitch()) {
        editable->setEnabled(true);
        showFlag(editable, element->editableForColumnAtIndex(index));
    }
    if (TextField* format = columnFormatField()) {
        // A format can be typed only for a column whose type is not 0, though a stored format is
        // still shown. Choosing another type therefore has to come back through this method.
        format->setEnabled(element->typeForColumnAtIndex(index) != 0);
        showText(format, element->formatForColumnAtIndex(index));
    }
    if (TextField* aspect = columnAspectField()) {
        // The combo aspect can be edited only for cell kind 1; cellMatrixClicked() gets here
        // through storeSelectedTag(), so the field follows the choice at once.
        aspect->setEnabled(element->cellForColumnAtIndex(index) == 1);
        showText(aspect, element->comboAspectForColumnAtIndex(index).get());
    }
    // Each matrix is paired with the element's current value. The value is matched to a cell's tag
    // and not to its position, so the tags in the form must equal the values stored in the
    // element.
    const std::pair<Matrix*, int> matrices[] = {{alignmentMatrix(), static_cast<int>(element->alignmentForColumnAtIndex(index))},
        {typeMatrix(), element->typeForColumnAtIndex(index)}, {cellMatrix(), element->cellForColumnAtIndex(index)}};
    for (const auto& [matrix, tag] : matrices)
        if (matrix) {
            matrix->setEnabled(true);
            matrix->selectCellWithTag(tag);
        }
}

void SRTableColumnsInspector::addColumn()
{
    Ref<UITableViewElement> element = tableElement();
    TableView* table = columnTableView();
    if (!element || !table)
        return;
    const long selected = table->selectedRow();
    // The new column goes directly behind the selected one: row 1 selected gives index 2, and the
    // last of three rows gives 3, which appends.
    const size_t index = table->numberOfRows() > 0 && selected >= 0 ? static_cast<size_t>(selected) + 1 : 0;
    // Both uses of the index are clamped because the table's row may exceed the element's columns.
    // Take index 5 with three columns: the insert goes to min(5, 3) = 3, the count becomes 4, and
    // the label goes to min(5, 4 - 1) = 3, the same column.
    element->insertColumnAtIndex(std::min(index, element->numberOfColumns()));
    element->setLabelForColumnAtIndex(String::withUTF8("Untitled").get(), std::min(index, element->numberOfColumns() - 1));
    // Runs while the element already has the column, so a table carrier rebuilds from the new
    // state.
    columnsChanged();
    table->reloadData();
    updateEditableFormat();
    postComponentDidChange();
}

void SRTableColumnsInspector::removeColumn()
{
    Ref<UITableViewElement> element = tableElement();
    const long column = selectedColumn();
    if (!element || column < 0)
        return;
    element->removeColumnAtIndex(static_cast<size_t>(column));
    // No null test is needed for the table: selectedColumn() gives -1 without one, and the method
    // has already returned.
    columnTableView()->reloadData();
    updateEditableFormat();
    postComponentDidChange();
    columnsChanged();
}

// Runs the key picker and, once a key is chosen, overwrites type, format and alignment along with
// the key. Values set by hand for the old key are lost, even when the new key has no attribute
// behind it.
void SRTableColumnsInspector::setColumnKey()
{
    Ref<UITableViewElement> element = tableElement();
    const long column = selectedColumn();
    if (!element || column < 0)
        return;
    const auto index = static_cast<size_t>(column);
    Ref<String> current = element->keyForColumnAtIndex(index);
    Ref<OVEntity> entity = keyEntity();
    // Done before the picker opens, so the old key is on the pasteboard even when the picker ends
    // without a key. A column without a key leaves the pasteboard as it was.
    if (current) {
        Pasteboard& pasteboard = Pasteboard::generalPasteboard();
        pasteboard.declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::String)}), nullptr);
        pasteboard.setString(*current, *String::withUTF8(PasteboardType::String));
    }
    Ref<String> key = GetKeyController::controller().runForEntity(entity.get(), current.get(), true, false, true);
    // No key chosen: the column stays untouched and nothing is announced.
    if (!key)
        return;
    Ref<OVAttribute> attribute = entity ? entity->findAttributeNamed(*key, true) : nullptr;
    String* label = element->labelForColumnAtIndex(index);
    // Only the label that addColumn() gives is replaced; one the user typed survives a change of
    // key.
    if (label && label->isEqualToASCII("Untitled"))
        element->setLabelForColumnAtIndex(columnLabelForKey(*key).get(), index);
    element->setKeyForColumnAtIndex(key.get(), index);
    element->setTypeForColumnAtIndex(UIValueElement::typeFromValueClassName(attribute ? attribute->valueClassName().get() : nullptr), index);
    Dictionary* info = attribute ? attribute->userInfo().get() : nullptr;
    // Format and alignment come from the attribute's user info. Without an attribute or an entry
    // null is passed, so the previous key's format does not linger.
    element->setFormatForColumnAtIndex(info ? as<String>(info->objectForKey(*"format"_s)) : nullptr, index);
    element->setAlignmentForColumnAtIndex(UIValueElement::alignmentFromString(info ? as<String>(info->objectForKey(*"alignment"_s)) : nullptr), index);
    columnTableView()->reloadData();
    updateEditableFormat();
    postComponentDidChange();
}

// Stores both fields together and announces nothing; the caller posts the change, so one edit
// leads to one announcement.
void SRTableColumnsInspector::storeColumnFields()
{
    UITableViewElement* element = tableElement();
    const long column = selectedColumn();
    if (!element || column < 0)
        return;
    element->setFormatForColumnAtIndex(storedText(columnFormatField()).get(), static_cast<size_t>(column));
    element->setComboAspectForColumnAtIndex(storedText(columnAspectField()).get(), static_cast<size_t>(column));
}

// The common path of the three matrices: the lambda picks the setter, while the checks, the
// announcement and the refresh are kept here.
void SRTableColumnsInspector::storeSelectedTag(Matrix* matrix, const std::function<void(UITableViewElement&, int, size_t)>& store)
{
    Ref<UITableViewElement> element = tableElement();
    const long column = selectedColumn();
    if (!element || column < 0 || !matrix)
        return;
    // A negative tag is stored as 0. Alignment is cast to uint64_t, where -1 would turn into a
    // huge number.
    store(*element, std::max(0, matrix->selectedTag()), static_cast<size_t>(column));
    postComponentDidChange();
    // A new type or cell kind changes whether the format and aspect fields may be edited.
    updateEditableFormat();
}

void SRTableColumnsInspector::alignmentMatrixClicked()
{
    storeSelectedTag(alignmentMatrix(),
        [](UITableViewElement& element, int tag, size_t column) { element.setAlignmentForColumnAtIndex(static_cast<uint64_t>(tag), column); });
}

void SRTableColumnsInspector::typeMatrixClicked()
{
    storeSelectedTag(typeMatrix(), [](UITableViewElement& element, int tag, size_t column) { element.setTypeForColumnAtIndex(tag, column); });
}

void SRTableColumnsInspector::cellMatrixClicked()
{
    storeSelectedTag(cellMatrix(), [](UITableViewElement& element, int tag, size_t column) { element.setCellForColumnAtIndex(tag, column); });
}

void SRTableColumnsInspector::columnEditableSwitchClicked()
{
    UITableViewElement* element = tableElement();
    const long column = selectedColumn();
    if (!element || column < 0)
        return;
    element->setEditableForColumnAtIndex(flagShown(columnEditableSwitch()), static_cast<size_t>(column));
    // No refresh follows, as no other control's state depends on the editable flag.
    postComponentDidChange();
}

long SRTableColumnsInspector::numberOfRowsInTableView(TableView* tableView)
{
    // Tables other than the columns table belong to the base class.
    if (tableView != columnTableView())
        return SRComponentInspector::numberOfRowsInTableView(tableView);
    UITableViewElement* element = tableElement();
    return element ? static_cast<long>(element->numberOfColumns()) : 0;
}

Object* SRTableColumnsInspector::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    if (tableView != columnTableView())
        return SRComponentInspector::tableViewObjectValueForTableColumnRow(tableView, column, row);
    UITableViewElement* element = tableElement();
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    // Stays null for an unknown identifier, a row out of range or a column without that value; the
    // table is then given an empty string.
    String* value = nullptr;
    if (element && identifier && row >= 0 && static_cast<size_t>(row) < element->numberOfColumns()) {
        if (identifier->isEqualToASCII("label"))
            value = element->labelForColumnAtIndex(static_cast<size_t>(row));
        else if (identifier->isEqualToASCII("key"))
            value = element->keyForColumnAtIndex(static_cast<size_t>(row));
    }
    return value ? value : String::string().get();
}

void SRTableColumnsInspector::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row)
{
    UITableViewElement* element = tableElement();
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    auto* text = as<String>(value);
    if (tableView != columnTableView() || !element || !identifier || row < 0 || static_cast<size_t>(row) >= element->numberOfColumns())
        return;
    // Typing a key into the cell stores just the key; type, format, alignment and label are filled
    // in only by setColumnKey().
    if (identifier->isEqualToASCII("label"))
        element->setLabelForColumnAtIndex(text, static_cast<size_t>(row));
    else if (identifier->isEqualToASCII("key"))
        element->setKeyForColumnAtIndex(text, static_cast<size_t>(row));
    postComponentDidChange();
}

void SRTableColumnsInspector::tableViewSelectionDidChange(Notification* notification)
{
    // Selection changes of other tables are ignored, as the controls describe the columns table's
    // row.
    if (notification && notification->object() == columnTableView())
        updateEditableFormat();
}
