/*
 * Shows the database's groups in a table and passes additions and removals on to the meta
 * controller. Each change is followed by fetchGroups, which replaces the page's list, tells the
 * table and sets the buttons anew, so the display follows what the meta controller reports and not
 * what was typed. Changing groups needs a system session and a database that keeps groups.
 */
#include "Appterra/Desktop/Administration/DBCGroupController.h"

#include "Appterra/Desktop/Panels/FBEnteredNames.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Views/View.h"

// The names registered here must match the action strings that makeViews gives the field and the
// buttons.
DEFINE_CLASS(DBCGroupController, DBCPageController,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.method("addGroup:", &DBCGroupController::addGroup);
    c.method("removeGroup:", &DBCGroupController::removeGroup););

DBCGroupController::DBCGroupController() = default;

DBCGroupController::~DBCGroupController() = default;

void DBCGroupController::makeViews()
{
    View& box = this->box();
    tableView_ = makePageTable(box, makeRect(10, 80, 540, 270), {{"groupName", "Group"}}, *this);
    groupNameField_ = make<TextField>(makeRect(10, 46, 200, 24));
    groupNameField_->setTarget(this);
    // The field sends the same action as the Add button. As addGroup empties the field, a second
    // send right after the first finds no name and adds nothing.
    groupNameField_->setAction(Selector("addGroup:"));
    box.addSubview(*groupNameField_);
    addButton_ = makePanelButton("Add", makeRect(218, 44, 80, 28), *this, "addGroup:");
    removeButton_ = makePanelButton("Remove", makeRect(306, 44, 90, 28), *this, "removeGroup:");
    box.addSubview(*addButton_);
    box.addSubview(*removeButton_);
    noteField_ = makeNote(makeRect(10, 10, 540, 22));
}

void DBCGroupController::fetchGroups()
{
    auto* meta = metaController();
    auto groups = meta ? meta->groups() : nullptr;
    // The list is replaced before the table is told, because the table asks
    // numberOfRowsInTableView, which counts groups_. Without a meta controller it becomes null and
    // the table has no rows.
    groups_ = groups ? as<Array>(groups->copy()) : nullptr;
    tableView_->noteNumberOfRowsChanged();
    showNote(*noteField_, meta && !meta->keepsGroups() ? "NoGroups" : nullptr);
    updateButtonEnabling();
}

void DBCGroupController::updateButtonEnabling()
{
    auto* meta = metaController();
    const bool changeable = isSystemSession() && meta && meta->keepsGroups();
    groupNameField_->setEnabled(changeable);
    addButton_->setEnabled(changeable);
    removeButton_->setEnabled(changeable && groups_ && groups_->count() > 0);
}

long DBCGroupController::numberOfRowsInTableView(TableView*) { return groups_ ? long(groups_->count()) : 0; }

Object* DBCGroupController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    auto* group = groups_ && row >= 0 && size_t(row) < groups_->count() ? as<Dictionary>(groups_->objectAtIndex(size_t(row))) : nullptr;
    // The column's identifier, "groupName", doubles as the key into the row's dictionary.
    return group && column && column->identifier() ? group->objectForKey(*column->identifier()) : nullptr;
}

void DBCGroupController::addGroup(Object*)
{
    auto name = groupNameField_->stringValue();
    // Emptied before the checks, so a refused name disappears from the field too.
    groupNameField_->setStringValue(*""_s);
    auto* meta = metaController();
    // The order matters: acceptEnteredName is reached only by a name that is neither empty nor
    // already listed.
    if (!meta || name->length() == 0 || rowsHoldText(groups_.get(), "groupName", *name) || !acceptEnteredName(*name))
        return;
    meta->addGroup(*name);
    fetchGroups();
}

void DBCGroupController::removeGroup(Object*)
{
    long row = tableView_->selectedRow();
    auto* meta = metaController();
    // Remove is enabled as soon as there is one group, even with no row selected, so a selected
    // row of -1 has to end here.
    if (!meta || !groups_ || row < 0 || size_t(row) >= groups_->count())
        return;
    meta->removeGroup(*rowText(groups_->objectAtIndex(size_t(row)), "groupName"));
    fetchGroups();
}
