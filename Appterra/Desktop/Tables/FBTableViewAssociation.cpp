/*
 * Connects a table view to a display group: the group's displayed objects are the rows, and a
 * column association found by the column's identifier supplies the key each cell is read and
 * written with. A change in the group arrives in subjectChanged, which reloads the table and shows
 * the group's selection; a selection made in the table goes back through
 * tableViewSelectionDidChange. Each direction is muted while the other runs, by
 * selectionDidChangeDisabled_ or setEnabled(false), so that they do not echo each other. Edits are
 * written to the row object inside a notification cycle of the group. The free functions at the
 * end bind the columns of a whole table and undo a binding.
 */
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <set>

// Posted by setComboValue with the table as object, after a non-null value was handled. The user
// info holds "tableView" and "key", and "value" only when the relationship is set afterwards.
DEFINE_NOTIFICATION_NAME(FBTableViewSetObjectValueNotification);

DEFINE_CLASS(FBTableViewAssociation, FBAssociation,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<PasteboardOwner>();
    c.adopts<FBTableViewEditingDelegate>();
    c.method("setSortOrderingsModifiable:", &FBTableViewAssociation::setSortOrderingsModifiable);
    c.method("setTableCellManager:", &FBTableViewAssociation::setTableCellManager);
    c.method("setEditingContextEditable:", &FBTableViewAssociation::setEditingContextEditable);
    c.method("enterCellWhenChangingSelection", &FBTableViewAssociation::enterCellWhenChangingSelection);
    c.method("checkSelection", &FBTableViewAssociation::checkSelection);
    c.method("populateSelectionToDisplayGroup", &FBTableViewAssociation::populateSelectionToDisplayGroup);
    c.method("delayedEditCellWithDic:", &FBTableViewAssociation::delayedEditCellWithDic);
    c.method("spacePressed", &FBTableViewAssociation::spacePressed););

namespace {

// Bits of the group's change mask, tested in subjectChanged. A mask of 1 only shows the selection,
// 4 only reloads the rows, and 2 does both.
constexpr uint32_t selectionMask = 1;
constexpr uint32_t valuesMask = 2;
constexpr uint32_t listMask = 4;

// Exactly the class, not a subclass: a subclass of a column association draws as a plain column.
template <class Association>
bool isExactly(const FBColumnAssociation& association)
{
    // Class objects are compared by address. Callers rely on this test before they static_cast to
    // FBComboColumnAssociation.
    return &association.objectClass() == &Association::staticClass();
}

// Whether the value is a number made from a floating-point value.
bool holdsDouble(const Number& number)
{
    return number.objCType() == TypeCode::Double || number.objCType() == TypeCode::Float;
}

// The number a check-box cell shows for a value.
Ref<Object> switchCellValue(Object* value)
{
    if (auto* number = as<Number>(value)) {
        // Other numbers reach the cell unchanged; only floating-point ones are reduced, so 0.5
        // becomes 1 and 0.0 becomes 0.
        if (!holdsDouble(*number))
            return Ref<Object>(number);
        return Number::numberWithInt(number->doubleValue() != 0 ? 1 : 0);
    }
    if (!value || Null::isNull(value))
        return Number::numberWithInt(0);
    if (auto* text = as<String>(value); text && text->length() == 0)
        return Number::numberWithInt(0);
    // Whatever is left, such as a date, counts as set because it is there.
    return Number::numberWithInt(1);
}

// The state a check-box edit turns to: numbers and texts by their integer value, others by being there.
bool switchIsOn(Object* value)
{
    if (!value || Null::isNull(value))
        return false;
    // Only positive numbers switch on: 1 gives on, 0 and -1 give off.
    if (auto* number = as<Number>(value))
        return number->intValue() > 0;
    if (auto* text = as<String>(value))
        return text->intValue() > 0;
    return true;
}

// Decides in spacePressed which way to toggle. What is neither number nor text, null included,
// counts as false.
bool truthOfValue(Object* value)
{
    if (auto* number = as<Number>(value))
        return number->boolValue();
    if (auto* text = as<String>(value))
        return text->boolValue();
    return false;
}

// The text stringValueForObject puts in place of a placeholder. Missing and null values become
// empty text, so they leave no trace in the result.
Ref<String> cellText(Object* value)
{
    if (!value || Null::isNull(value))
        return String::string();
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    if (auto* number = as<Number>(value))
        return number->stringValue();
    return descriptionOf(value);
}

} // namespace

// The column dictionary exists from here until breakConnection moves it out; after that the member
// is null, which is why the methods using it test it first.
FBTableViewAssociation::FBTableViewAssociation(Object& tableView)
    : FBAssociation(tableView)
    , columnAssociationDic_(MutableDictionary::dictionary())
{
}

FBTableViewAssociation::~FBTableViewAssociation() = default;

const Array& FBTableViewAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"source"});
    return *list;
}

// Null when the display object is no table view, so callers have to check the result.
TableView* FBTableViewAssociation::tableView() const
{
    return as<TableView>(displayObject());
}

OVDisplayGroup* FBTableViewAssociation::sourceGroup() const
{
    return displayGroupForAspect("source"_key);
}

// A null association removes the entry of the identifier. Calls that come after breakConnection
// has taken the dictionary do nothing.
void FBTableViewAssociation::setColumnAssociation(FBColumnAssociation* association, const String& identifier)
{
    if (!columnAssociationDic_)
        return;
    if (association)
        columnAssociationDic_->setObjectForKey(association, identifier);
    else
        columnAssociationDic_->removeObjectForKey(identifier);
}

FBColumnAssociation* FBTableViewAssociation::columnAssociationForIdentifier(const String& identifier) const
{
    // The cast is unchecked and relies on setColumnAssociation storing nothing but column
    // associations.
    return columnAssociationDic_ ? static_cast<FBColumnAssociation*>(columnAssociationDic_->objectForKey(identifier)) : nullptr;
}

// A column whose identifier is not a text has no association; its cells then show nothing and take
// no edits.
FBColumnAssociation* FBTableViewAssociation::columnAssociationOf(const TableColumn* column) const
{
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    return identifier ? columnAssociationForIdentifier(*identifier) : nullptr;
}

void FBTableViewAssociation::setTableCellManager(Object* manager)
{
    // Null passes this test and clears the manager. A refused object leaves the manager set before
    // in place.
    if (manager && !dynamic_cast<TableCellManagerProtocol*>(manager)) {
        SRLog("%@ does not adopt TableCellManagerProtocol and is not set as table cell manager", manager);
        return;
    }
    tableCellManager_ = manager;
}

// The object shown in a row, or null for a row outside the group's list. The table can still ask
// for a row the group has already lost, so the bounds are checked against the group and not the
// table.
Object* FBTableViewAssociation::rowObject(long row) const
{
    OVDisplayGroup* group = sourceGroup();
    if (!group || row < 0 || static_cast<size_t>(row) >= group->numberOfDisplayedObjects())
        return nullptr;
    return group->displayedObjectAtIndex(row);
}

// Connection.

void FBTableViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    // One object takes both roles; breakConnection gives each back separately.
    if (TableView* table = tableView()) {
        table->setDelegate(this);
        table->setDataSource(this);
    }
    // The table shows the group's rows from the next refresh on, the same one a binding's own
    // notice of the group brings, so the rows are drawn once.
    if (OVDisplayGroup* group = sourceGroup())
        objectWillChange(group, listMask);
    // A table that forbids an empty selection gets a selected object in the group now, without
    // waiting for the refresh.
    checkSelection();
}

void FBTableViewAssociation::breakConnection()
{
    // A second run would find the column dictionary already moved out and call through a null
    // reference below, so it is logged and ends here.
    if (alreadyBroken_) {
        SRLog("%@ breakConnection: already broken", this);
        return;
    }
    alreadyBroken_ = true;
    // Asked for before the table and the base class let go of this object, so that the steps below
    // still work on a live one.
    keepAliveUntilEndOfEvent();
    if (TableView* table = tableView()) {
        // The table may have been given another delegate or data source since; only this object's
        // own entries are cleared.
        if (table->delegate() == this)
            table->setDelegate(nullptr);
        if (table->dataSource() == this)
            table->setDataSource(nullptr);
    }
    // The dictionary leaves the member before any column is broken, so a call to
    // setColumnAssociation made meanwhile finds none and cannot disturb the walk over the columns.
    Ref<MutableDictionary> columns = std::move(columnAssociationDic_);
    Ref<Array> columnAssociations = columns->allValues();
    for (const auto& association : *columnAssociations)
        static_cast<FBColumnAssociation*>(association.get())->breakConnection();
    tableCellManager_ = nullptr;
    FBAssociation::breakConnection();
}

// Selection.

void FBTableViewAssociation::checkSelection()
{
    // Selects an object in the group when the table must not be without a selection, the group has
    // none selected and there is at least one row to take. In all other cases it changes nothing.
    TableView* table = tableView();
    OVDisplayGroup* group = sourceGroup();
    if (!table || !group || table->allowsEmptySelection() || group->numberOfSelectedObjects() > 0 || group->numberOfDisplayedObjects() == 0)
        return;
    // The row the table still shows selected stays; otherwise the first object.
    long kept = table->selectedRow();
    // With row 3 still selected in the table, a group of ten objects selects index 3; a group of
    // two objects selects index 0, as does a table without a selected row (-1).
    group->selectObjectAtIndex(kept >= 0 && static_cast<size_t>(kept) < group->numberOfDisplayedObjects() ? kept : 0);
}

// The group's selected indexes that are rows of the table, in the group's order. The table's row
// count can lag behind the group until the next reload: indexes 2 and 7 in a table of five rows
// give only 2.
std::vector<long> FBTableViewAssociation::validSelectedRows() const
{
    std::vector<long> rows;
    TableView* table = tableView();
    OVDisplayGroup* group = sourceGroup();
    if (!table || !group)
        return rows;
    Ref<Array> indexes = group->selectionIndexes();
    for (const auto& index : *indexes) {
        long row = static_cast<long>(static_cast<Number*>(index.get())->longLongValue());
        if (row >= 0 && row < table->numberOfRows())
            rows.push_back(row);
    }
    return rows;
}

void FBTableViewAssociation::subjectChanged()
{
    Ref<TableView> table(tableView());
    OVDisplayGroup* group = sourceGroup();
    if (!table || !group)
        return;
    // The calls below reach the table and the group, which may drop their references to this
    // object.
    Ref<FBTableViewAssociation> keep(this);
    const uint32_t mask = notificationMaskForObject(group);
    // Noted before the reload, which can end the edit; the last step needs the cell to open it
    // again.
    const long editedRow = table->editedRow();
    const long editedColumn = table->editedColumn();
    // Keeps the selection changes made by this method from being taken for the user's and written
    // to the group. The old value returns when the method ends.
    TemporaryChange disabled(selectionDidChangeDisabled_, true);
    // Runs before the reload, while the table still shows its old selected row, so that this row
    // is preferred. The call after the reload does nothing if the group has a selection by then.
    checkSelection();
    if (mask & (valuesMask | listMask))
        table->reloadData();
    checkSelection();
    std::vector<long> rows = validSelectedRows();
    // A change of the list alone ends here: the rows are reloaded, but the group's selection is
    // not applied to the table.
    if (!(mask & (selectionMask | valuesMask)))
        return;
    if (rows.empty()) {
        table->selectRowIndexes({}, false);
        return;
    }
    showGroupSelection(rows);
    // Resumes the edit only if it was really interrupted and its row is still selected; an edit
    // that survived is left alone.
    if (editedRow >= 0 && editedColumn >= 0 && table->editedRow() < 0 && std::find(rows.begin(), rows.end(), editedRow) != rows.end())
        table->editColumnRow(editedColumn, editedRow, nullptr, true);
}

// Lets the group change its selection only when no cell is being edited or the open edit could be
// committed. A refused commit therefore keeps the selection where it is.
bool FBTableViewAssociation::shouldDisplayGroupChangeSelection(OVDisplayGroup*)
{
    TableView* table = tableView();
    return !table || table->editedRow() < 0 || table->commitEditing();
}

void FBTableViewAssociation::scrollSelectedRowsToVisible()
{
    std::vector<long> rows = validSelectedRows();
    if (TableView* table = tableView(); table && !rows.empty())
        table->scrollRowToVisible(rows.front());
}

Ref<Array> FBTableViewAssociation::selectedRowsInTableView(const TableView& tableView)
{
    Array::Elements rows;
    for (long row : tableView.selectedRowIndexes())
        rows.push_back(Number::numberWithLongLong(row));
    return Array::withElements(std::move(rows));
}

// Starts editing the cell given by the numbers under "column" and "row". They are checked against
// the table as it is at the time of the call; missing or outdated ones are ignored.
void FBTableViewAssociation::delayedEditCellWithDic(Dictionary* cell)
{
    auto* column = cell ? as<Number>(cell->objectForKey("column")) : nullptr;
    auto* row = cell ? as<Number>(cell->objectForKey("row")) : nullptr;
    TableView* table = tableView();
    if (!table || !column || !row || column->longLongValue() < 0 || column->longLongValue() >= table->numberOfColumns()
        || row->longLongValue() < 0 || row->longLongValue() >= table->numberOfRows())
        return;
    table->editColumnRow(static_cast<long>(column->longLongValue()), static_cast<long>(row->longLongValue()), nullptr, true);
}

// Makes the table's selection match the group's. The rows must not be empty and the table must
// exist; subjectChanged checks both before the call.
void FBTableViewAssociation::showGroupSelection(const std::vector<long>& rows)
{
    TableView& table = *tableView();
    const std::set<long>& current = table.selectedRowIndexes();
    std::set<long> target;
    if (table.allowsMultipleSelection()) {
        target.insert(rows.begin(), rows.end());
    } else {
        // One row only: a selected row the group still selects stays, else the group's first.
        auto stays = std::find_if(rows.begin(), rows.end(), [&](long row) { return current.count(row) != 0; });
        // With row 4 selected and rows 2 and 4 wanted, 4 stays; with row 1 selected, the choice
        // falls on 2.
        target.insert(stays != rows.end() ? *stays : rows.front());
    }
    // Worked out before the table is touched, because current may refer to the table's own set and
    // would then change with it.
    const bool changed = target != current;
    if (changed) {
        // Replacing the selection must not run into the rule against an empty one, so the rule is
        // lifted for this call. The guard puts it back however the block is left.
        const bool allowsEmpty = table.allowsEmptySelection();
        table.setAllowsEmptySelection(true);
        ScopeGuard restore([&] { table.setAllowsEmptySelection(allowsEmpty); });
        table.selectRowIndexes(target, false);
    }
    if (rows.size() == 1 && enterCellInFirstColumnWhenChangingSelection_) {
        // The flag works once: it is cleared before the edit starts, and it stays set while
        // several rows are selected.
        enterCellInFirstColumnWhenChangingSelection_ = false;
        table.editColumnRow(0, rows.back(), nullptr, false);
    }
    // The table may show fewer rows than the group selects, as with 4 out of 2 and 4 in a
    // single-selection table. The group is told here explicitly, because subjectChanged has muted
    // tableViewSelectionDidChange.
    if (changed)
        populateSelectionToDisplayGroup();
}

void FBTableViewAssociation::populateSelectionToDisplayGroup()
{
    TableView* table = tableView();
    OVDisplayGroup* group = sourceGroup();
    if (!table || !group)
        return;
    Array::Elements indexes;
    for (long row : table->selectedRowIndexes()) {
        indexes.push_back(Number::numberWithLongLong(row));
        // A table with single selection passes on one index at most.
        if (!table->allowsMultipleSelection())
            break;
    }
    // Declared before the guard, so it is released after it and the guard still has a live object
    // to enable.
    Ref<FBTableViewAssociation> keep(this);
    // This association caused the change, so it is switched off while the group takes the new
    // indexes.
    setEnabled(false);
    ScopeGuard enable([this] { setEnabled(true); });
    group->setSelectionIndexes(*Array::withElements(std::move(indexes)));
}

void FBTableViewAssociation::tableViewSelectionDidChange(Notification*)
{
    // The remembered cell belongs to the old selection. moveEditToNextRow therefore sets it again
    // after it has selected the next row.
    editedRow_ = -1;
    editedTableColumn_ = nullptr;
    if (!selectionDidChangeDisabled_)
        populateSelectionToDisplayGroup();
}

// Cells.

long FBTableViewAssociation::numberOfRowsInTableView(TableView*)
{
    OVDisplayGroup* group = sourceGroup();
    return group ? static_cast<long>(group->numberOfDisplayedObjects()) : 0;
}

Object* FBTableViewAssociation::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    // The method returns a plain pointer, so the member owns the answer. It stays alive only until
    // the next cell is asked for.
    Ref<Object>& answered = lastValue_;
    answered = nullptr;
    FBColumnAssociation* association = columnAssociationOf(column);
    Object* object = rowObject(row);
    const Key* key = association ? association->valueKey() : nullptr;
    if (!object || !key)
        return nullptr;
    Ref<Object> value = object->valueForKey(*key);
    // A combo column without a value falls back to the alternative: for the key "customer.name"
    // the object is asked for "customerAlt", and the options dictionary turns that stored value
    // into the text shown. setComboValue writes the same pair.
    if (!value && isExactly<FBComboColumnAssociation>(*association)) {
        Dictionary* options = static_cast<FBComboColumnAssociation*>(association)->additionalOptionsDic();
        Range lastDot = key->rangeOfString(*"."_s, BackwardsSearch);
        if (options && lastDot.location != NotFound) {
            Ref<String> alternativeKey = key->substringToIndex(lastDot.location)->stringByAppendingString(*"Alt"_s);
            if (Ref<Object> alternative = object->valueForKey(*alternativeKey); alternative && !Null::isNull(alternative.get()))
                value = options->objectForKey(*alternative);
        }
    }
    // A switch column converts a missing value too, so its cell gets a number in every case. In
    // other columns Null becomes empty text and a missing value stays null.
    if (isExactly<FBSwitchColumnAssociation>(*association))
        answered = switchCellValue(value.get());
    else if (value && Null::isNull(value.get()))
        answered = String::string();
    else
        answered = std::move(value);
    return answered.get();
}

bool FBTableViewAssociation::tableViewShouldEditTableColumnRow(TableView*, TableColumn* column, long row)
{
    // Remembered because the table may no longer report an edited row when moveEditToNextRow is
    // called.
    editedRow_ = row;
    editedTableColumn_ = column;
    return true;
}

void FBTableViewAssociation::tableViewSetObjectValueForTableColumnRow(TableView* table, Object* value, TableColumn* column, long row)
{
    FBColumnAssociation* association = columnAssociationOf(column);
    OVDisplayGroup* group = sourceGroup();
    Ref<Object> object(rowObject(row));
    const Key* key = association ? association->valueKey() : nullptr;
    if (!object || !key || !group || !column)
        return;
    // Writing a value can set off changes that release this object, the group or the column
    // association; all three are needed until the method has ended.
    Ref<FBTableViewAssociation> keep(this);
    Ref<OVDisplayGroup> keptGroup(group);
    Ref<FBColumnAssociation> keptColumn(association);
    // Opens the cycle that the guard below closes. The guard is used because the combo and switch
    // branches return early: it enables the association, reports the change, registers the group's
    // notification while the cycle is still open, and ends the cycle last.
    group->beginNotificationCycle();
    OVObserverCenter::notifyObserversObjectWillChange(group, valuesMask);
    setEnabled(false);
    ScopeGuard endCycle([&] {
        setEnabled(true);
        OVObserverCenter::notifyObserversObjectDidChange(keptGroup.get(), valuesMask);
        keptGroup->registerNotification(OVDisplayGroupSubjectChangedNotification);
        keptGroup->endNotificationCycle();
    });
    // Combo and switch columns write only while the column is editable; a plain column reaches
    // setPlainValue without that check.
    if (isExactly<FBComboColumnAssociation>(*association)) {
        if (column->isEditable())
            setComboValue(*association, object.get(), value, *column);
        return;
    }
    if (isExactly<FBSwitchColumnAssociation>(*association)) {
        if (column->isEditable())
            setSwitchValue(*key, object.get(), value);
        return;
    }
    setPlainValue(*key, object.get(), value);
}

// Writes a combo choice to the relationship inside the column's key or, for text that is not among
// the items, to the alternative attribute beside it. The key is split by the model: with
// "order.customer.name" and items that are customers, "order" is tried first, then
// "order.customer" fits and "name" is left as the display key.
void FBTableViewAssociation::setComboValue(FBColumnAssociation& association, Object* rowObject, Object* value, TableColumn& column)
{
    auto* object = as<OVObject>(rowObject);
    const String& key = *association.valueKey();
    OVDisplayGroup* items = association.displayGroupForAspect("items"_key);
    OVEntity* itemsEntity = items && items->dataSource() ? items->dataSource()->entity() : nullptr;
    Ref<String> selectedObjectKey;
    Ref<String> displayKey;
    // The first prefix of whole components that names a relationship to the items' entity.
    for (size_t dot = key.characters().find(u'.'); object && object->entity() && dot != std::u16string::npos; dot = key.characters().find(u'.', dot + 1)) {
        Ref<String> prefix = key.substringToIndex(dot);
        Ref<OVRelationship> relationship = object->entity()->findRelationshipNamed(*prefix, true);
        OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
        // The items' entity may also be a descendant of the relationship's destination.
        if (destination && itemsEntity && itemsEntity->isKindOfEntity(destination)) {
            selectedObjectKey = prefix;
            displayKey = key.substringFromIndex(dot + 1);
            break;
        }
    }
    // Past this point object and items are known to exist, since a prefix is accepted only with
    // both.
    if (!selectedObjectKey) {
        SRErrorManager::inputMessage(*String::format("The key %@ could not be separated into selectedObjectKey and displayKey", &key));
        return;
    }
    Ref<String> alternativeKey = selectedObjectKey->stringByAppendingString(*"Alt"_s);
    const bool hasAlternative = object->entity()->findAttributeNamed(*alternativeKey) != nullptr;
    // An emptied cell clears the relationship and returns before the notification is posted.
    if (!value || Null::isNull(value)) {
        object->takeValueForKey(nullptr, *selectedObjectKey);
        return;
    }
    Object* chosen = nullptr;
    const Key& shownKey = Key::named(*displayKey);
    // Compares what the items show, not the items themselves; if two show the same value, the
    // first in display order is taken.
    for (const auto& candidate : items->displayedObjects()) {
        Ref<Object> shown = candidate->valueForKey(shownKey);
        if (shown && shown->isEqual(value)) {
            chosen = candidate.get();
            break;
        }
    }
    if (chosen) {
        object->takeValueForKey(chosen, *selectedObjectKey);
        // The relationship and the alternative exclude each other: setting one clears the other.
        if (hasAlternative)
            object->takeValueForKey(nullptr, *alternativeKey);
    } else {
        if (hasAlternative) {
            object->takeValueForKey(nullptr, *alternativeKey);
            auto* typed = as<String>(value);
            Dictionary* options = static_cast<FBComboColumnAssociation&>(association).additionalOptionsDic();
            // The options map stored values to shown texts. Typing "Ca" matches an option shown as
            // "Cash", and the option's key is stored, not the typed text. Without a match the
            // alternative stays cleared.
            if (typed && typed->length() > 0 && options) {
                for (const auto& [optionKey, option] : *options) {
                    if (auto* optionText = as<String>(option.get()); optionText && optionText->hasPrefix(*typed))
                        object->takeValueForKey(optionKey.get(), *alternativeKey);
                }
            }
        }
        object->takeValueForKey(nullptr, *selectedObjectKey);
    }
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(tableView(), "tableView");
    userInfo->setObjectForKey(selectedObjectKey.get(), "key");
    if (Ref<Object> current = object->valueForKey(*selectedObjectKey))
        userInfo->setObjectForKey(current.get(), "value");
    NotificationCenter::defaultCenter().postNotificationName(FBTableViewSetObjectValueNotification, tableView(), userInfo.get());
}

// Stores a check-box state in the form the key calls for: attribute, relationship to a user, other
// value of a model object, or dictionary entry, tried in that order. Off is stored as no value,
// never as 0.
void FBTableViewAssociation::setSwitchValue(const String& key, Object* rowObject, Object* value)
{
    const bool on = switchIsOn(value);
    Ref<Object> state = on ? Number::numberWithInt(1) : nullptr;
    auto* object = as<OVObject>(rowObject);
    Ref<OVAttribute> attribute = object && object->entity() ? object->entity()->findAttributeNamed(key, true) : nullptr;
    if (attribute) {
        // A date attribute records the moment it was switched on, and off clears the date.
        if (attribute->isDateType())
            object->takeValueForKey(on ? Ref<Object>(Date::date()).get() : nullptr, key);
        else
            object->takeValueForKey(state.get(), key);
        return;
    }
    Ref<OVRelationship> relationship = object && object->entity() ? object->entity()->findRelationshipNamed(key, true) : nullptr;
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    // Switching on enters the context's current user. Switching off, or an object without a
    // context, clears the relationship.
    if (destination && destination->name()->isEqualToASCII("_User_")) {
        OVEditingContext* context = object->editingContext();
        Ref<OVObject> user;
        if (on && context)
            user = context->currentUser();
        object->takeValueForKey(user.get(), key);
        return;
    }
    if (object) {
        object->setIVarObject(state.get(), key);
        return;
    }
    // Rows need not be model objects. A mutable dictionary gets 1 or loses the key; other kinds of
    // row are left unchanged.
    if (auto* dictionary = as<MutableDictionary>(rowObject)) {
        if (on)
            dictionary->setObjectForKey(state.get(), key);
        else
            dictionary->removeObjectForKey(key);
    }
}

void FBTableViewAssociation::setPlainValue(const String& key, Object* rowObject, Object* value)
{
    auto* object = as<OVObject>(rowObject);
    if (!object) {
        // A row that is no model object gets the value as entered, and only if it answers the
        // setter; the text is not cleaned for it.
        if (rowObject->respondsToSelector(Selector("takeValue:forKey:")))
            rowObject->takeValueForKey(value, key);
        return;
    }
    Ref<Object> cleaned(value);
    if (auto* text = as<String>(value))
        cleaned = alphanumericCharacterString(*text);
    // Keys with this prefix go through the normal setter although the entity need not have an
    // attribute of that name.
    const bool known = (object->entity() && object->entity()->findAttributeNamed(key, true)) || key.hasPrefix(*"customLogicValue_"_s);
    if (known) {
        object->takeValueForKey(cleaned.get(), key);
        return;
    }
    // A key the model does not know is still kept on the object, and the log line makes it
    // noticeable.
    object->setIVarObject(cleaned.get(), key);
    SRLog("Attention: Setting %@ for unknown key %@", cleaned.get(), &key);
}

// Chooses the text colour in a fixed order: selected rows of the focused table first, then the
// cell manager, then black. The manager is not asked about a row the first rule covers.
void FBTableViewAssociation::tableViewWillDisplayCellForTableColumnRow(TableView* table, Cell* cell, TableColumn* column, long row)
{
    auto* textCell = as<TextFieldCell>(cell);
    if (!textCell || !table)
        return;
    Window* window = table->window();
    auto* responder = window ? as<View>(window->firstResponder()) : nullptr;
    // While a cell is edited the first responder can be a view inside the table, so descendants
    // count as focus too.
    const bool focused = responder && (responder == table || responder->isDescendantOf(table));
    if (focused && window->isMainWindow() && window->isKeyWindow() && table->isRowSelected(row)) {
        const long editedColumn = table->editedColumn();
        // The cell being edited stays black while the rest of its selected row turns white.
        const bool edited = row == table->editedRow() && editedColumn >= 0 && table->tableColumns()[static_cast<size_t>(editedColumn)].get() == column;
        textCell->setTextColor(edited ? Color::blackColor().get() : Color::whiteColor().get());
        return;
    }
    if (auto* manager = dynamic_cast<TableCellManagerProtocol*>(tableCellManager_.get())) {
        manager->tableViewWillDisplayCellForTableColumnObject(table, cell, column, rowObject(row));
        return;
    }
    // A column's cell draws many rows, so the colour is set even for the plain case; otherwise
    // white from a selected row could carry over.
    textCell->setTextColor(Color::blackColor().get());
}

void FBTableViewAssociation::tableViewDidClickTableColumn(TableView*, TableColumn* column)
{
    OVDisplayGroup* group = sourceGroup();
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    if (!sortOrderingsModifiable_ || !group || !identifier)
        return;
    // One direction is shared by all columns, so each accepted click reverses it, also when
    // another column is clicked. The new ordering replaces the earlier ones and uses the column's
    // identifier as key.
    ascending_ = !ascending_;
    group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*identifier, ascending_)}).get());
    group->updateDisplayedObjects();
}

// Keyboard movement while editing.

bool FBTableViewAssociation::moveEditToNextRow(bool sameColumn)
{
    Ref<TableView> table(tableView());
    if (!table)
        return false;
    // Falls back on the cell remembered by tableViewShouldEditTableColumnRow when the table
    // reports no edited row.
    const long row = table->editedRow() >= 0 ? table->editedRow() : editedRow_;
    long column = table->editedColumn();
    // There is no next row after the last: with five rows, row 4 returns false.
    if (row < 0 || row >= table->numberOfRows() - 1)
        return false;
    if (!sameColumn) {
        column = -1;
        for (long index = 0; index < table->numberOfColumns(); ++index) {
            if (table->tableColumns()[static_cast<size_t>(index)]->isEditable()) {
                column = index;
                break;
            }
        }
    }
    // Selecting comes before editing, because the selection change clears the remembered cell,
    // which is set again below.
    table->selectRow(row + 1, false);
    // Without a column to edit the selection has still moved. That counts as handled for a move
    // within the column, but not for one that looked for an editable column.
    if (column < 0)
        return sameColumn;
    table->editColumnRow(column, row + 1, nullptr, true);
    editedRow_ = row + 1;
    editedTableColumn_ = table->tableColumns()[static_cast<size_t>(column)].get();
    return true;
}

// Returning false leaves the key to the field editor's own handling, true means it was dealt with
// here.
bool FBTableViewAssociation::controlTextViewDoCommandBySelector(Control*, FieldEditor*, String* command)
{
    TableView* table = tableView();
    if (!table || !command)
        return false;
    if (command->isEqualToASCII("insertTab:")) {
        // If a later column of the row is editable, Tab is left to the normal handling. Only from
        // the last editable column does it go on to the first editable one of the next row.
        for (long index = table->editedColumn() + 1; index < table->numberOfColumns(); ++index) {
            if (table->tableColumns()[static_cast<size_t>(index)]->isEditable())
                return false;
        }
        return moveEditToNextRow(false);
    }
    if (command->isEqualToASCII("insertNewline:"))
        return moveEditToNextRow(true);
    return false;
}

// Toggles one check box of the selected object: the first editable switch column met in the
// dictionary, after which the method returns. The order is the dictionary's, not that of the
// columns on screen.
void FBTableViewAssociation::spacePressed()
{
    OVDisplayGroup* group = sourceGroup();
    Object* selected = group ? group->selectedObject() : nullptr;
    if (!selected || !columnAssociationDic_)
        return;
    for (const auto& [identifier, value] : *columnAssociationDic_) {
        auto* association = as<FBSwitchColumnAssociation>(value.get());
        TableColumn* column = association ? association->tableColumn() : nullptr;
        if (!column || !column->isEditable())
            continue;
        const String& key = static_cast<const String&>(*identifier);
        const bool on = truthOfValue(nilForNull(selected->valueForKey(key)).get());
        // As in setSwitchValue, off is stored as no value and on as 1.
        group->setSelectedObjectValue(on ? nullptr : Number::numberWithInt(1).get(), key);
        return;
    }
}

// Deletion and dragging.

bool FBTableViewAssociation::isDeleteEnabled()
{
    OVDisplayGroup* group = sourceGroup();
    return group && group->isDeleteEnabled();
}

// Deletes the selected objects if the group's privilege check passes. A group whose data source
// has an editing context goes straight to its own deletion at the end.
void FBTableViewAssociation::deleteSelection(Object*)
{
    Ref<OVDisplayGroup> group(sourceGroup());
    if (!group || !group->checkDeletePrivilege())
        return;
    OVDataSource* source = group->dataSource();
    if (!(source && source->editingContext())) {
        // The group cannot ask a context of its own, so the objects' context decides the right.
        Ref<Array> selected = group->selectedObjects();
        auto* last = as<OVObject>(selected->lastObject());
        Ref<OVEditingContext> context(last ? last->editingContext() : nullptr);
        // The whole selection is judged at once: a refusal shows the error and deletes nothing.
        if (context && !context->shouldDeleteObjects(*selected)) {
            SRErrorManager::errorCode(17, *"Entavo"_s);
            return;
        }
        // The objects are deleted from their context before the group drops its selection, since
        // afterwards the selection could not be relied on to name them.
        if (editingContextEditable_ && context) {
            for (const auto& each : *selected) {
                if (auto* object = as<OVObject>(each.get()))
                    context->deleteObject(*object);
            }
        }
    }
    group->deleteSelection();
}

// The one type offered is also the only one pasteboardProvideDataForType answers, so the two have
// to be changed together.
Ref<Array> FBTableViewAssociation::pboardTypes()
{
    return Array::withObjects({String::withUTF8(OVObjectIDPboardType)});
}

void FBTableViewAssociation::pasteboardProvideDataForType(Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* group = sourceGroup();
    if (!pasteboard || !type || !group || !type->isEqualToASCII(OVObjectIDPboardType))
        return;
    // The data is made from the selection at the time of the request. An empty selection puts
    // nothing on the pasteboard.
    Ref<Array> selected = group->selectedObjects();
    if (selected->count() > 0)
        pasteboard->setData(archivedObjectIDsOfObjects(*selected).get(), *type);
}

unsigned FBTableViewAssociation::tableViewValidateDropProposedRowProposedDropOperation(TableView* table, DraggingInfo* info, long row, int operation)
{
    // Here self is the table, not this object. As data source the association is asked about
    // drops, but a table such as FBTableView decides them itself, so the question is handed back.
    // Other tables accept no drop.
    auto* self = dynamic_cast<TableViewDataSource*>(table);
    return self ? self->tableViewValidateDropProposedRowProposedDropOperation(table, info, row, operation) : DragOperationNone;
}

bool FBTableViewAssociation::tableViewAcceptDropRowDropOperation(TableView* table, DraggingInfo* info, long row, int operation)
{
    auto* self = dynamic_cast<TableViewDataSource*>(table);
    return self && self->tableViewAcceptDropRowDropOperation(table, info, row, operation);
}

// Filling a format.

Ref<String> FBTableViewAssociation::stringValueForObject(Object* object, const String* format, const Array& argumentKeys)
{
    if (!format)
        return nullptr;
    static const Ref<String> placeholder = "%@"_s;
    std::u16string result = format->characters();
    size_t searchFrom = 0;
    for (const auto& key : argumentKeys) {
        size_t at = result.find(placeholder->characters(), searchFrom);
        // Keys beyond the last placeholder are ignored, and placeholders without a key stay in the
        // text as they are.
        if (at == std::u16string::npos)
            break;
        auto* keyText = as<String>(key.get());
        Ref<Object> value = object && keyText ? object->valueForKey(*keyText) : nullptr;
        Ref<String> text = cellText(value.get());
        result.replace(at, placeholder->length(), text->characters());
        // The search goes on behind the inserted text, so a value containing "%@" is not filled
        // again. With "%@ / %@" and the values "50%@" and "x", the second search starts at 4,
        // finds the placeholder at 7 and gives "50%@ / x".
        searchFrom = at + text->length();
    }
    return String::withCharacters(std::move(result));
}

// Binding a whole table.

namespace {

template <class Association>
void connectColumn(TableColumn& column, OVDisplayGroup* displayGroup)
{
    auto association = FBAssociation::associationWithObject<Association>(&column);
    auto* identifier = as<String>(column.identifier());
    // A column without an identifier is connected too, but gets no value binding. Binding comes
    // before connecting.
    if (identifier && identifier->length() > 0)
        association->bindAspect(&"value"_key, displayGroup, identifier);
    association->establishConnection();
}

} // namespace

void bindToDisplayGroup(TableView& tableView, OVDisplayGroup* displayGroup)
{
    // Walks a copy of the column list, so changes to the table's own list during connecting cannot
    // upset the loop. Columns with a button cell become switch columns.
    for (const auto& column : std::vector<Ref<TableColumn>>(tableView.tableColumns())) {
        if (as<ButtonCell>(column->dataCell()))
            connectColumn<FBSwitchColumnAssociation>(*column, displayGroup);
        else
            connectColumn<FBColumnAssociation>(*column, displayGroup);
    }
    // Announced once, after all columns are bound, so that the refresh finds them complete.
    OVObserverCenter::notifyObserversObjectWillChange(displayGroup);
}

// Unlike the overload without a flag, this one binds button columns as plain columns too and sets
// whether each column can be edited.
void bindToDisplayGroup(TableView& tableView, OVDisplayGroup* displayGroup, bool editable)
{
    for (const auto& column : std::vector<Ref<TableColumn>>(tableView.tableColumns())) {
        connectColumn<FBColumnAssociation>(*column, displayGroup);
        column->setEditable(editable);
    }
    OVObserverCenter::notifyObserversObjectWillChange(displayGroup);
}

void destroyAssociations(TableView& tableView)
{
    // Does nothing when the delegate is no association. The reference keeps the association alive
    // while breakConnection takes it off the table.
    if (auto* association = as<FBAssociation>(tableView.delegate()))
        Ref<FBAssociation>(association)->breakConnection();
}
