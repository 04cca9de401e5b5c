// The model editor's object-model view: the entity list beside the chosen entity's attributes and
// relationships, rebuilt from the converted class model whenever the view is shown.

#include "Quarivo/ModelEditor/ModelEditorController.h"

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Containers/SplitView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Views/View.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Shows the object model converted from the class model in three tables: the sorted entities, and
// the attributes and relationships of the chosen one. Showing the view fills sortedEntities_, on
// which everything else rests: row counts, cell values and selections are worked out from it and
// the tables' chosen rows at each call. An edit of the class model drops the list, which empties
// all three tables until the view is shown again. Cell values are returned as bare pointers, so
// strings and images made here are kept in statics.
Image* resourceImage(const char* name)
{
    static std::map<std::string, Ref<Image>> images;
    // Each name is looked up once and the result kept, a nil one too, so later calls do not search
    // again. The map's reference keeps the returned pointer valid.
    auto [found, added] = images.try_emplace(name);
    if (added)
        found->second = Quarivo::tiffImageNamed(name);
    return found->second.get();
}

// The first column shows images 15 points wide, unscaled; the columns share the width.
void showImagesInFirstColumn(TableView& table)
{
    // The table must already have a column, since front() of an empty list is undefined.
    TableColumn& first = *table.tableColumns().front();
    auto cell = make<ImageCell>();
    cell->setImageScaling(ScaleNone);
    first.setDataCell(cell.get());
    // Equal minimum and maximum fix the width, so resizing the table changes only the other
    // columns.
    first.setMinWidth(15);
    first.setMaxWidth(15);
    table.setColumnAutoresizingStyle(TableViewUniformColumnAutoresizingStyle);
}

Ref<String> text(const char* value) { return String::withUTF8(value); }

const char* deleteRuleName(int32_t rule)
{
    switch (rule) {
    case OVRelationship::DeleteRuleNullify: return "Nullify";
    case OVRelationship::DeleteRuleCascade: return "Cascade";
    case OVRelationship::DeleteRuleDeny: return "Deny";
    case OVRelationship::DeleteRuleNoAction: return "No Action";
    // A rule without a name here shows as an empty cell.
    default: return "";
    }
}

// The items of the list at the rows, in row order; rows beyond the list are skipped.
template <class Item>
std::vector<Ref<Item>> itemsAtRows(const std::vector<Ref<Item>>& items, const std::set<long>& rows)
{
    std::vector<Ref<Item>> chosen;
    // The set yields ascending rows without duplicates: rows 0, 2 and 5 of a list of four give the
    // items 0 and 2.
    for (long row : rows)
        if (row >= 0 && size_t(row) < items.size())
            chosen.push_back(items[size_t(row)]);
    return chosen;
}

} // namespace

// Needs the three object-model tables in place, each with at least one column.
void ModelEditorController::prepareObjectModelLists()
{
    // With a single choice, selectedEntity can take the first chosen entity as the only one.
    entityTableView_->setAllowsMultipleSelection(false);
    entityTableView_->setDraggingEnabled(true);
    entityTableView_->tableColumns().front()->setDataCell(make<EntityCell>().get());
    showImagesInFirstColumn(*entityAttributesTableView_);
    showImagesInFirstColumn(*entityRelationshipsTableView_);
    entityRelationshipsTableView_->setDoubleAction(Selector("entityRelationshipDoubleClicked"));
}

// Leaving the view only redisplays the classes; the sorted entities stay until an edit drops them.
// Showing it always filters and sorts anew, so changes of the class model or of the user default
// appear then.
void ModelEditorController::objectModelViewShown(bool shown)
{
    eomodelMode_ = shown;
    if (!eomodelMode_) {
        updateDisplayedClasses();
        return;
    }
    OVModel* model = fbmodel();
    const bool extra = UserDefaults::standardUserDefaults().integerForKey(*"showExtraEntities"_s) != 0;
    OVEntityList sorted;
    // Without an object model the loop runs over an empty list, and the view shows no entities
    // instead of failing.
    for (const auto& entity : model ? model->entities() : OVEntityList {})
        if (extra || (!entity->isMetaEntity() && !entity->isViewEntity()))
            sorted.push_back(entity);
    // Compares UTF-8 bytes, so capitals sort before small letters and an entity without a name
    // comes first.
    std::sort(sorted.begin(), sorted.end(), [](const Ref<OVEntity>& a, const Ref<OVEntity>& b) {
        return (a->name() ? a->name()->utf8() : std::string()) < (b->name() ? b->name()->utf8() : std::string());
    });
    auto sortedArray = MutableArray::array();
    for (const auto& entity : sorted)
        sortedArray->addObject(entity.get());
    // Must be set before the redisplay, as the tables ask for their rows from this list.
    sortedEntities_ = sortedArray;
    updateDisplayedEntities();
}

// With the list gone the entity table counts 0 rows and no entity is selected, so the other two
// tables empty as well. The check lets the model be marked edited before the window's views exist.
void ModelEditorController::dropSortedEntities()
{
    sortedEntities_ = nullptr;
    if (entityTableView_)
        updateDisplayedEntities();
}

// Nil says that no list is sorted, an empty array that no row is chosen. Rows beyond the list are
// passed over.
Ref<Array> ModelEditorController::selectedEntites() const
{
    if (!sortedEntities_)
        return nullptr;
    auto chosen = MutableArray::array();
    for (long row : entityTableView_->selectedRowIndexes())
        if (row >= 0 && size_t(row) < sortedEntities_->count())
            chosen->addObject(sortedEntities_->objectAtIndex(size_t(row)));
    return chosen;
}

// The pointer is borrowed from the sorted list, so do not keep it across an edit of the class
// model, which drops that list.
OVEntity* ModelEditorController::selectedEntity() const
{
    auto chosen = selectedEntites();
    return chosen && chosen->count() > 0 ? static_cast<OVEntity*>(chosen->objectAtIndex(0)) : nullptr;
}

// The rows index sortedAttributes, the same order in which entityListValue fills the cells. Change
// both together, or the selection will name another attribute than the one shown.
std::vector<Ref<OVAttribute>> ModelEditorController::selectedEntityAttributes() const
{
    OVEntity* entity = selectedEntity();
    return entity ? itemsAtRows(entity->sortedAttributes(), entityAttributesTableView_->selectedRowIndexes()) : std::vector<Ref<OVAttribute>> {};
}

// Tied in the same way to the order of sortedRelationships in entityListValue.
std::vector<Ref<OVRelationship>> ModelEditorController::selectedEntityRelationships() const
{
    OVEntity* entity = selectedEntity();
    return entity ? itemsAtRows(entity->sortedRelationships(), entityRelationshipsTableView_->selectedRowIndexes()) : std::vector<Ref<OVRelationship>> {};
}

OVAttribute* ModelEditorController::selectedEntityAttribute() const
{
    auto chosen = selectedEntityAttributes();
    return chosen.empty() ? nullptr : chosen.front().get();
}

OVRelationship* ModelEditorController::selectedEntityRelationship() const
{
    auto chosen = selectedEntityRelationships();
    return chosen.empty() ? nullptr : chosen.front().get();
}

// Follows a relationship to its destination by selecting that entity's row. Nothing happens when
// the destination is missing, has no name or is not listed, as with a meta entity while the extra
// ones are hidden.
void ModelEditorController::entityRelationshipDoubleClicked()
{
    OVRelationship* relationship = selectedEntityRelationship();
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    if (!sortedEntities_ || !destination || !destination->name())
        return;
    for (size_t row = 0; row < sortedEntities_->count(); ++row) {
        auto* entity = static_cast<OVEntity*>(sortedEntities_->objectAtIndex(row));
        // Matched by name and not by pointer; the first entity of that name is taken.
        if (entity->name() && entity->name()->isEqualToString(destination->name().get())) {
            // False replaces the present choice instead of extending it. The two lists below are
            // then reloaded for the new entity.
            entityTableView_->selectRow(long(row), false);
            entityTableView_->scrollRowToVisible(long(row));
            updateDisplayedEntityAttributes();
            updateDisplayedRelationshipAttributes();
            return;
        }
    }
}

// The entity list comes first, since the other two depend on its selection. The editor's hook runs
// in between, so a choice it changes is already seen by the two reloads after it.
void ModelEditorController::updateDisplayedEntities()
{
    entityTableView_->reloadData();
    entitiesRedisplayed();
    updateDisplayedEntityAttributes();
    updateDisplayedRelationshipAttributes();
}

void ModelEditorController::updateDisplayedEntityAttributes() { entityAttributesTableView_->reloadData(); }

void ModelEditorController::updateDisplayedRelationshipAttributes() { entityRelationshipsTableView_->reloadData(); }

// Attributes and relationships are counted for the selected entity, 0 while there is none. The -1
// tells the caller that the table is not one of these three, which a 0 could not.
long ModelEditorController::entityListRows(TableView* tableView) const
{
    if (tableView == entityTableView_.get())
        return sortedEntities_ ? long(sortedEntities_->count()) : 0;
    if (tableView != entityAttributesTableView_.get() && tableView != entityRelationshipsTableView_.get())
        return -1;
    OVEntity* entity = selectedEntity();
    if (!entity)
        return 0;
    return long(tableView == entityAttributesTableView_.get() ? entity->attributes().size() : entity->relationships().size());
}

Object* ModelEditorController::entityListValue(TableView* tableView, const String& column, long row) const
{
    static const Ref<String> empty = ""_s;
    // Kept for the life of the program, because cells receive bare pointers to them.
    static const Ref<String> yes = text("Yes"), no = text("No"), mandatory = text("M"), optional = text("O");
    if (tableView == entityTableView_.get()) {
        // The cast turns a negative row into a huge number, so this one comparison rejects rows on
        // both sides of the list; the checks below work alike.
        auto* entity = sortedEntities_ && size_t(row) < sortedEntities_->count() ? static_cast<OVEntity*>(sortedEntities_->objectAtIndex(size_t(row))) : nullptr;
        return entity ? entity->name().get() : nullptr;
    }
    OVEntity* entity = selectedEntity();
    if (!entity)
        return nullptr;
    if (tableView == entityAttributesTableView_.get()) {
        auto attributes = entity->sortedAttributes();
        if (size_t(row) >= attributes.size())
            return nullptr;
        OVAttribute& attribute = *attributes[size_t(row)];
        // Nil leaves the cell without an image, so only primary keys carry the symbol.
        if (column.isEqualToASCII("primaryKey"))
            return attribute.isPrimaryKey() ? resourceImage("SymbolKey") : nullptr;
        if (column.isEqualToASCII("name"))
            return attribute.name().get();
        if (column.isEqualToASCII("valueClass"))
            return attribute.valueClassName().get();
        if (column.isEqualToASCII("externalType"))
            return attribute.externalType().get();
        return empty.get();
    }
    // Reached by every table that is neither the entity nor the attribute list, so callers must
    // have sorted out other tables beforehand.
    auto relationships = entity->sortedRelationships();
    if (size_t(row) >= relationships.size())
        return nullptr;
    OVRelationship& relationship = *relationships[size_t(row)];
    if (column.isEqualToASCII("type"))
        return resourceImage(relationship.isToMany() ? "toMany" : "toOne");
    if (column.isEqualToASCII("name"))
        return relationship.name().get();
    // A relationship whose destination entity is not known gives nil.
    if (column.isEqualToASCII("destination"))
        return relationship.destinationEntity() ? relationship.destinationEntity()->name().get() : nullptr;
    if (column.isEqualToASCII("deleteRule")) {
        static std::map<int32_t, Ref<String>> names;
        // One string per rule value is made on first use and kept, so rows with the same rule
        // share it and the returned pointer stays valid.
        auto [found, added] = names.try_emplace(relationship.deleteRule());
        if (added)
            found->second = text(deleteRuleName(relationship.deleteRule()));
        return found->second.get();
    }
    if (column.isEqualToASCII("ownsDestination"))
        return relationship.ownsDestination() ? yes.get() : no.get();
    if (column.isEqualToASCII("optionality"))
        return relationship.isMandatory() ? mandatory.get() : optional.get();
    return empty.get();
}
