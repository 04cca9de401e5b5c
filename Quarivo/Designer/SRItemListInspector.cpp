/*
 * Edits a component's list of titles directly, through a table and an add and a remove button.
 * Subclasses supply the list through items() and may limit it with acceptsAnotherItem(). A table
 * row is the index into the list, and items() is asked again in each operation, so a change of
 * component needs no cache to be refreshed. Edits go to the list first, then to the table and
 * buttons where the row count may change, and are announced last. Callbacks for other tables are
 * passed on to SRComponentInspector.
 */
#include "Quarivo/Designer/SRItemListInspector.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Lists/TableView.h"

#include <algorithm>

DEFINE_CLASS(SRItemListInspector, SRComponentInspector,
    c.keySetter("setItemTableView:", &SRItemListInspector::setOutlet<TableView, &SRItemListInspector::itemTableView_>);
    c.keySetter("setAddItemButton:", &SRItemListInspector::setOutlet<Button, &SRItemListInspector::addItemButton_>);
    c.keySetter("setRemoveItemButton:", &SRItemListInspector::setOutlet<Button, &SRItemListInspector::removeItemButton_>);
    c.method("addItem", &SRItemListInspector::addItem);
    c.method("removeItem", &SRItemListInspector::removeItem););

SRItemListInspector::SRItemListInspector() = default;
SRItemListInspector::~SRItemListInspector() = default;

TableView* SRItemListInspector::itemTableView() const { return itemTableView_.get(); }
Button* SRItemListInspector::addItemButton() const { return addItemButton_.get(); }
Button* SRItemListInspector::removeItemButton() const { return removeItemButton_.get(); }

void SRItemListInspector::inspectorFormLoaded()
{
    if (TableView* table = itemTableView()) {
        table->setDataSource(this);
        table->setDelegate(this);
    }
}

void SRItemListInspector::reloadItems()
{
    if (TableView* table = itemTableView())
        table->reloadData();
}

void SRItemListInspector::updateEnabling()
{
    if (Button* add = addItemButton())
        add->setEnabled(true);
    // Without a list there is nothing to remove, so a null list disables the button like an empty
    // one.
    if (Button* remove = removeItemButton())
        remove->setEnabled(items() && items()->count() > 0);
}

void SRItemListInspector::addItem()
{
    MutableArray* list = items();
    if (!list)
        return;
    // Asked before anything is changed, so a refusal leaves list, table and component untouched
    // and announces nothing.
    if (!acceptsAnotherItem()) {
        Application::beep();
        return;
    }
    TableView* table = itemTableView();
    const long selected = table ? table->selectedRow() : -1;
    // With three items and row 1 selected the new one goes to index 2; with no selection (-1) it
    // goes to 0. The min below covers a table still showing more rows than the list has: row 5 of
    // a three-item list appends at 3.
    const size_t index = list->count() > 0 && selected >= 0 ? static_cast<size_t>(selected) + 1 : 0;
    list->insertObject(String::withUTF8("Untitled").get(), std::min(index, list->count()));
    // The list must already hold the new item, as the table asks for its row count and values
    // again.
    reloadItems();
    updateEnabling();
    postComponentDidChange();
}

void SRItemListInspector::removeItem()
{
    MutableArray* list = items();
    TableView* table = itemTableView();
    const long selected = table ? table->selectedRow() : -1;
    // The sign is tested before the cast, because -1 as size_t would become a huge index.
    if (list && selected >= 0 && static_cast<size_t>(selected) < list->count())
        list->removeObjectAtIndex(static_cast<size_t>(selected));
    reloadItems();
    updateEnabling();
    postComponentDidChange();
}

long SRItemListInspector::numberOfRowsInTableView(TableView* tableView)
{
    if (tableView != itemTableView())
        return SRComponentInspector::numberOfRowsInTableView(tableView);
    return items() ? static_cast<long>(items()->count()) : 0;
}

Object* SRItemListInspector::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    if (tableView != itemTableView())
        return SRComponentInspector::tableViewObjectValueForTableColumnRow(tableView, column, row);
    MutableArray* list = items();
    return list && row >= 0 && static_cast<size_t>(row) < list->count() ? list->objectAtIndex(static_cast<size_t>(row)) : nullptr;
}

void SRItemListInspector::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn*, long row)
{
    MutableArray* list = items();
    auto* title = as<String>(value);
    // A value that is not a string is ignored and the old title stays.
    if (tableView != itemTableView() || !list || !title || row < 0 || static_cast<size_t>(row) >= list->count())
        return;
    list->replaceObjectAtIndex(static_cast<size_t>(row), title);
    postComponentDidChange();
}
