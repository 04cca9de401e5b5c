/*
 * Edits a controller's class name and its two lists of names, outlets and actions. Both tables use
 * the inspector as data source and delegate, and listOfTable() maps a table to the controller's
 * own list, so reading, renaming, adding and removing all work directly on the model without a
 * copy. A table that maps to no list is passed on to the base class for counting and display. The
 * class name takes a separate path: each change of the field's text leads to extractValues(),
 * which stores and announces it.
 */
#include "Quarivo/Designer/SRControllerInspector.h"

#include "Desivo/Controllers/UIController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRControllerInspector, SRComponentInspector,
    OUTLET_SETTER(SRControllerInspector, OutletTableView, outletTableView);
    OUTLET_SETTER(SRControllerInspector, ActionTableView, actionTableView);
    OUTLET_SETTER(SRControllerInspector, ClassnameField, classnameField);
    c.method("extractValues", &SRControllerInspector::extractValues);
    c.method("addOutlet", &SRControllerInspector::addOutlet);
    c.method("addAction", &SRControllerInspector::addAction);
    c.method("removeOutlet", &SRControllerInspector::removeOutlet);
    c.method("removeAction", &SRControllerInspector::removeAction););

Ref<String> SRControllerInspector::smibName() const { return "ControllerInspector"_s; }

// Null when the component is not a controller; the methods below then do nothing or fall back to
// the base class.
UIController* SRControllerInspector::controller() const { return as<UIController>(component()); }

void SRControllerInspector::inspectorFormLoaded()
{
    for (TableView* table : {outletTableView(), actionTableView()})
        if (table) {
            table->setDataSource(this);
            table->setDelegate(this);
        }
    // Being the delegate is what brings the field's text changes to controlTextDidChange(), and so
    // to extractValues().
    if (TextField* field = classnameField())
        field->setDelegate(this);
}

void SRControllerInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    UIController* controller = this->controller();
    if (!controller)
        return;
    showText(classnameField(), controller->bareClassName());
    for (TableView* table : {outletTableView(), actionTableView()})
        if (table)
            table->reloadData();
}

void SRControllerInspector::extractValues()
{
    if (UIController* controller = this->controller()) {
        controller->setClassName(storedText(classnameField()).get());
        postComponentDidChange();
    }
}

// Returns a pointer to the live list inside the controller, not a copy. It is fetched anew for
// each call and should not be kept, since the inspected component can change.
MutableArray* SRControllerInspector::listOfTable(TableView* tableView) const
{
    UIController* controller = this->controller();
    // The null test on the table is needed for the comparisons below: with an outlet unset, a null
    // table would compare equal to it and be given that list.
    if (!controller || !tableView)
        return nullptr;
    if (tableView == outletTableView())
        return &controller->outlets();
    return tableView == actionTableView() ? &controller->actions() : nullptr;
}

void SRControllerInspector::addName(TableView* table)
{
    MutableArray* list = listOfTable(table);
    if (!list)
        return;
    list->addObject(String::string().get());
    // The reload comes before the selection so that the table knows the new row. With two names
    // before the call the count is now 3, and row 2 is selected.
    table->reloadData();
    table->selectRow(static_cast<long>(list->count()) - 1, false);
    postComponentDidChange();
}

void SRControllerInspector::removeName(TableView* table)
{
    MutableArray* list = listOfTable(table);
    const long row = table ? table->selectedRow() : -1;
    // Covers a missing table, no selection (-1) and a row beyond the end of the list. The sign is
    // tested before the cast to the unsigned index.
    if (!list || row < 0 || static_cast<size_t>(row) >= list->count())
        return;
    list->removeObjectAtIndex(static_cast<size_t>(row));
    table->reloadData();
    postComponentDidChange();
}

void SRControllerInspector::addOutlet() { addName(outletTableView()); }
void SRControllerInspector::addAction() { addName(actionTableView()); }
void SRControllerInspector::removeOutlet() { removeName(outletTableView()); }
void SRControllerInspector::removeAction() { removeName(actionTableView()); }

long SRControllerInspector::numberOfRowsInTableView(TableView* tableView)
{
    MutableArray* list = listOfTable(tableView);
    return list ? static_cast<long>(list->count()) : SRComponentInspector::numberOfRowsInTableView(tableView);
}

Object* SRControllerInspector::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    MutableArray* list = listOfTable(tableView);
    // The base class answers for tables that are not ours; for our own, a row outside the list
    // gives null below.
    if (!list)
        return SRComponentInspector::tableViewObjectValueForTableColumnRow(tableView, column, row);
    return row >= 0 && static_cast<size_t>(row) < list->count() ? list->objectAtIndex(static_cast<size_t>(row)) : nullptr;
}

void SRControllerInspector::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn*, long row)
{
    MutableArray* list = listOfTable(tableView);
    auto* name = as<String>(value);
    // Renaming announces nothing: the next change of the class name carries it.
    if (list && name && row >= 0 && static_cast<size_t>(row) < list->count())
        list->replaceObjectAtIndex(static_cast<size_t>(row), name);
}
