/*
 * Ties table columns to display groups through one table view association per table, which is kept
 * as the table's delegate. Connecting a column finds that association or makes it, then registers
 * the column there under its identifier. The combo column also listens to a second group and
 * copies one value of each displayed object into its cell's list. The column's own display object
 * leads to the column, the table and the delegate, so these are looked up again at each use and
 * not stored.
 */
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"

DEFINE_CLASS(FBColumnAssociation, FBAssociation,
    c.keyAccessor("tableViewAssociation", &FBColumnAssociation::tableViewAssociation););
DEFINE_CLASS(FBSwitchColumnAssociation, FBColumnAssociation);
DEFINE_CLASS(FBComboColumnAssociation, FBColumnAssociation,
    c.method("setAdditionalOptionsDic:", &FBComboColumnAssociation::setAdditionalOptionsDic);
    c.keyAccessor("additionalOptionsDic", &FBComboColumnAssociation::additionalOptionsDic););

namespace {

// A notification with neither bit set leaves the combo box items as they are.
constexpr uint32_t columnItemsMask = 2 | 4;

} // namespace

const Array& FBColumnAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value"});
    return *list;
}

TableColumn* FBColumnAssociation::tableColumn() const
{
    return as<TableColumn>(displayObject());
}

// Null as well when the table has a delegate of another class, which establishConnection treats
// like a table without an association.
FBTableViewAssociation* FBColumnAssociation::tableViewAssociation() const
{
    TableColumn* column = tableColumn();
    TableView* table = column ? column->tableView() : nullptr;
    return table ? as<FBTableViewAssociation>(table->delegate()) : nullptr;
}

void FBColumnAssociation::establishConnection()
{
    TableColumn* column = tableColumn();
    TableView* table = column ? column->tableView() : nullptr;
    // Looked up before the base class connects, and held by a Ref so that it lives through the
    // rest of the method.
    Ref<FBTableViewAssociation> tableAssociation(tableViewAssociation());
    String* key = displayGroupKeyForAspect("value"_key);
    // Refreshed at each connection; a change of the aspect's key afterwards shows in valueKey()
    // after the next one.
    valueKey_ = key ? &Key::named(*key) : nullptr;
    FBAssociation::establishConnection();
    if (!table)
        return;
    // The first column connected makes the table's association; the observer center holds it
    // from its connection on.
    if (!tableAssociation) {
        tableAssociation = make<FBTableViewAssociation>(*table);
        // The group of the first column becomes the source of the whole table. Columns connected
        // later find the association and leave its source alone.
        tableAssociation->bindAspect(&"source"_key, displayGroupForAspect("value"_key), nullptr);
        tableAssociation->establishConnection();
    }
    // A column without a string identifier is connected but not registered with the table's
    // association.
    if (Object* identifier = column->identifier(); auto* name = as<String>(identifier))
        tableAssociation->setColumnAssociation(this, *name);
}

const Array& FBComboColumnAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value", "items"});
    return *list;
}

ComboBoxCell* FBComboColumnAssociation::comboBoxCell() const
{
    TableColumn* column = tableColumn();
    return column ? as<ComboBoxCell>(column->dataCell()) : nullptr;
}

void FBComboColumnAssociation::setAdditionalOptionsDic(Dictionary* options)
{
    additionalOptionsDic_ = options;
}

// Both aspects are needed: "items" supplies the objects and "value" the key to read from them. If
// one is missing, or the data cell is no combo box cell, the list stays unchanged.
void FBComboColumnAssociation::subjectChanged()
{
    OVDisplayGroup* items = displayGroupForAspect("items"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    ComboBoxCell* cell = comboBoxCell();
    if (!items || !key || !cell || !(notificationMaskForObject(items) & columnItemsMask))
        return;
    Ref<Array> components = key->componentsSeparatedByString(*"."_s);
    // The items are read by the last part of the path alone: a "value" key of "order.status" reads
    // "status" from each item. A key without a dot is its own last part.
    const Key& shownKey = Key::named(*static_cast<String*>(components->lastObject()));
    // Gathered in full before the cell is cleared, so an exception from a value lookup leaves the
    // old list in place.
    std::vector<Ref<Object>> values;
    for (const auto& object : items->displayedObjects())
        values.push_back(object->valueForKey(shownKey));
    cell->removeAllItems();
    cell->addItemsWithObjectValues(std::move(values));
}
