/*
 * Shows groups and their members in a two-column browser and changes memberships through the meta
 * controller. fetchObjects loads the users, the groups and a dictionary from group name to member
 * rows; the browser's delegate methods answer from these, with the second column depending on the
 * group selected in the first. Adding runs a modal panel whose table lists the users, and both
 * adding and removing end with a new fetch, so the cached rows match the database again.
 */
#include "Appterra/Desktop/Administration/DBCMemberController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_CLASS(DBCMemberController, DBCPageController,
    c.adopts<BrowserDelegate>();
    c.adopts<TableViewDataSource>();
    c.method("addMember:", &DBCMemberController::addMember);
    c.method("removeMember:", &DBCMemberController::removeMember);
    c.method("browserClicked:", &DBCMemberController::browserClicked););

// Starts as an empty dictionary and not null, because memberNames uses it without a check and may
// be asked before the first fetch.
DBCMemberController::DBCMemberController() : groupUserDic_(MutableDictionary::dictionary()) {}

DBCMemberController::~DBCMemberController() = default;

void DBCMemberController::makeViews()
{
    View& box = this->box();
    browser_ = make<Browser>(makeRect(10, 50, 540, 300));
    browser_->setMaxVisibleColumns(2);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserClicked:"));
    box.addSubview(*browser_);
    addButton_ = makePanelButton("Add…", makeRect(10, 10, 90, 28), *this, "addMember:");
    removeButton_ = makePanelButton("Remove", makeRect(108, 10, 90, 28), *this, "removeMember:");
    box.addSubview(*addButton_);
    box.addSubview(*removeButton_);
    noteField_ = makeNote(makeRect(10, 14, 540, 22));

    panel_ = make<Panel>(makeRect(0, 0, 300, 320), TitledWindowMask);
    panel_->setTitle(*"Add Members"_s);
    // The panel is made once and run again for each addMember, so closing it must not release it.
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    tableView_ = makePageTable(content, makeRect(10, 50, 280, 260), {{"username", "User"}}, *this);
    tableView_->setAllowsMultipleSelection(true);
    // The panel's buttons send the inherited stopModal: and abortModal:, which end the modal run
    // that addMember waits in.
    auto add = makePanelButton("Add", makeRect(210, 10, 80, 28), *this, "stopModal:");
    add->setKeyEquivalent(*"\r"_s);
    content.addSubview(*add);
    content.addSubview(*makePanelButton("Cancel", makeRect(120, 10, 80, 28), *this, "abortModal:"));
}

void DBCMemberController::fetchObjects()
{
    auto* meta = metaController();
    users_ = meta ? meta->users() : nullptr;
    groups_ = meta ? meta->groups() : nullptr;
    // A new dictionary drops the entries of groups that no longer exist.
    groupUserDic_ = MutableDictionary::dictionary();
    const auto groupNames = rowTexts(groups_.get(), "groupName");
    // Without a meta controller groups_ is null and the names are an empty array, so the body,
    // which uses meta unchecked, does not run.
    for (const auto& name : *groupNames) {
        auto* group = as<String>(name.get());
        // A group whose members come back as null gets no entry, and memberNames then answers an
        // empty array for it.
        if (auto members = meta->membersOfGroup(*group))
            groupUserDic_->setObjectForKey(members.get(), *group);
    }
    tableView_->reloadData();
    refresh();
}

void DBCMemberController::refresh()
{
    // The path is read first because loading column zero discards the selection. The buttons come
    // last, as their state depends on the restored selection.
    auto path = browser_->path();
    browser_->loadColumnZero();
    browser_->setPath(*path);
    updateButtonEnabling();
}

void DBCMemberController::updateButtonEnabling()
{
    auto* meta = metaController();
    const bool keepsGroups = meta && meta->keepsGroups();
    showNote(*noteField_, meta && !keepsGroups ? "NoGroups" : nullptr);
    addButton_->setHidden(!keepsGroups);
    removeButton_->setHidden(!keepsGroups);
    const bool system = isSystemSession() && keepsGroups;
    addButton_->setEnabled(system);
    auto member = selectedMember();
    // A selected group alone is not enough; Remove needs a member selected in the second column.
    removeButton_->setEnabled(system && member && member->length() > 0);
}

Ref<String> DBCMemberController::selectedGroup() const
{
    Cell* cell = browser_->selectedCellInColumn(0);
    return cell ? cell->stringValue() : nullptr;
}

Ref<String> DBCMemberController::selectedMember() const
{
    Cell* cell = browser_->selectedCellInColumn(1);
    return cell ? cell->stringValue() : nullptr;
}

Ref<Array> DBCMemberController::memberNames(const String* group) const
{
    // No group, or a group without an entry, gives null rows, which rowTexts turns into an empty
    // array. Callers can therefore count the result without a check.
    return rowTexts(group ? as<Array>(groupUserDic_->objectForKey(*group)) : nullptr, "username");
}

void DBCMemberController::browserClicked(Object*) { updateButtonEnabling(); }

long DBCMemberController::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (column == 0)
        return groups_ ? long(groups_->count()) : 0;
    // The row count and the cell texts both come from memberNames of the selected group, so they
    // agree: a group with two members gives a count of 2 and fills rows 0 and 1.
    auto group = selectedGroup();
    return long(memberNames(group.get())->count());
}

void DBCMemberController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    Ref<Array> names = column == 0 ? rowTexts(groups_.get(), "groupName") : memberNames(selectedGroup().get());
    if (row >= 0 && size_t(row) < names->count())
        cell->setStringValue(*as<String>(names->objectAtIndex(size_t(row))));
    if (auto* browserCell = as<BrowserCell>(cell))
        browserCell->setLeaf(column != 0);
}

long DBCMemberController::numberOfRowsInTableView(TableView*) { return users_ ? long(users_->count()) : 0; }

Object* DBCMemberController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    auto* user = users_ && row >= 0 && size_t(row) < users_->count() ? as<Dictionary>(users_->objectAtIndex(size_t(row))) : nullptr;
    return user && column && column->identifier() ? user->objectForKey(*column->identifier()) : nullptr;
}

void DBCMemberController::addMember(Object*)
{
    auto* meta = metaController();
    // Cancel leaves here, without a change or a new fetch.
    if (!meta || !runPanel(*panel_))
        return;
    auto group = selectedGroup();
    if (group && group->length() > 0) {
        // Read once before the loop, so users already in the group are skipped. With rows 0 and 2
        // selected and the user of row 0 already a member, only the user of row 2 is added.
        auto members = memberNames(group.get());
        for (long row : tableView_->selectedRowIndexes()) {
            if (!users_ || row < 0 || size_t(row) >= users_->count())
                continue;
            auto user = rowText(users_->objectAtIndex(size_t(row)), "username");
            if (user->length() > 0 && !members->containsObject(user.get()))
                meta->addMember(*user, *group);
        }
    }
    fetchObjects();
}

void DBCMemberController::removeMember(Object*)
{
    auto group = selectedGroup();
    auto member = selectedMember();
    auto* meta = metaController();
    // Both names are needed: with only a group selected there is no member cell, and nothing is
    // removed.
    if (!meta || !group || !member || group->length() == 0 || member->length() == 0)
        return;
    meta->removeMember(*member, *group);
    fetchObjects();
}
