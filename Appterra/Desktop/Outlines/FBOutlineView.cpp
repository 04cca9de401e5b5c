/*
 * Handles the outline's own commands on its selection and rows, and leaves the tree itself to the
 * FBOutlineViewAssociation that is its delegate. Queries start from the selected rows, turn them
 * into nodes and then into objects. Deleting gathers the objects by parent node, has the
 * association unlink them, and then discards and reloads the parents' children. Expanding and
 * collapsing both measure the deepest shown level first and work relative to it. Without such a
 * delegate, deleting does nothing and reloading falls back to the plain outline.
 */
#include "Appterra/Desktop/Outlines/FBOutlineView.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Outlines/FBOutlineItem.h"
#include "Appterra/Desktop/Outlines/FBOutlineLevel.h"
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"

#include <algorithm>
#include <map>
#include <vector>

// The command "delete:" is bound to deleteSelectedItems; the other names match their functions.
DEFINE_CLASS(FBOutlineView, OutlineView,
    c.method("awakeFromNib", &FBOutlineView::awakeFromNib);
    c.keyAccessor("selectedItems", &FBOutlineView::selectedItems);
    c.keyAccessor("selectedObjects", &FBOutlineView::selectedObjects);
    c.method("delete:", &FBOutlineView::deleteSelectedItems);
    c.method("expandItems:", &FBOutlineView::expandItems);
    c.method("collapseItems:", &FBOutlineView::collapseItems);
    c.method("reloadData", &FBOutlineView::reloadData);
    c.method("reloadObject:", &FBOutlineView::reloadObject);
    c.method("shouldCollapseAutoExpandedItemsForDeposited:", &FBOutlineView::shouldCollapseAutoExpandedItemsForDeposited);
    c.method("setDraggingEnabled:", &FBOutlineView::setDraggingEnabled);
    c.keyAccessor("draggingEnabled", &FBOutlineView::draggingEnabled););

FBOutlineView::FBOutlineView()
    : FBOutlineView(Rect {})
{
}

FBOutlineView::FBOutlineView(Rect frame)
    : OutlineView(frame)
{
    // The move operation is added to the mask already in force, so the operations the base class
    // offers for local drags stay available.
    setDraggingSourceOperationMaskForLocal(draggingSourceOperationMaskForLocal(true) | DragOperationMove, true);
}

FBOutlineView::~FBOutlineView() = default;

// The bound is inclusive: level 0 follows one relationship and level 1 follows two, while level -1
// skips the loop and returns the root entity.
OVEntity* FBOutlineView::entityAtLevel(long level, OVEntity* rootEntity, const Array* bindArray)
{
    OVEntity* entity = rootEntity;
    for (long index = 0; entity && index <= level; ++index) {
        // An index past the end of the binding, a null binding and an element that is not a
        // dictionary all give null here and end the walk without an entity.
        auto* dictionary = bindArray && static_cast<size_t>(index) < bindArray->count() ? as<Dictionary>(bindArray->objectAtIndex(static_cast<size_t>(index))) : nullptr;
        if (!dictionary)
            return nullptr;
        Ref<String> key = FBOutlineLevel(*dictionary).valueRelationshipKey();
        if (!key)
            return nullptr;
        Ref<OVRelationship> relationship = entity->findRelationshipNamed(*key, true);
        entity = relationship ? relationship->destinationEntity() : nullptr;
    }
    return entity;
}

void FBOutlineView::awakeFromNib()
{
    while (numberOfColumns() > 1) {
        setOutlineTableColumn(nullptr);
        // The column is held by its own reference, because removing it changes the list that
        // back() refers into.
        removeTableColumn(*Ref<TableColumn>(tableColumns().back()));
    }
    if (numberOfColumns() == 0) {
        auto column = make<TableColumn>(const_cast<Key*>(&Key::named("valueKey")));
        column->setResizable(true);
        column->setEditable(true);
        column->headerCell()->setStringValue(*String::withUTF8("Mein Label"));
        addTableColumn(*column);
    }
    // One column is certain to exist by now, either left by the loop or just added, so front() is
    // valid.
    setOutlineTableColumn(tableColumns().front().get());
    registerForDraggedTypes(*Array::withObjects({String::withUTF8(OVObjectIDPboardType)}));
}

FBOutlineViewAssociation* FBOutlineView::association() const
{
    return dynamic_cast<FBOutlineViewAssociation*>(outlineDelegate());
}

Ref<Array> FBOutlineView::selectedItems() const
{
    Array::Elements items;
    for (long row : selectedRowIndexes()) {
        if (Object* item = itemAtRow(row))
            items.emplace_back(item);
    }
    return Array::withElements(std::move(items));
}

Ref<Array> FBOutlineView::selectedObjects() const
{
    Array::Elements objects;
    Ref<Array> items = selectedItems();
    for (const Ref<Object>& item : *items) {
        // Nodes without an object are skipped, so this array can be shorter than selectedItems and
        // their indexes need not match.
        if (auto* node = as<FBOutlineItem>(item.get()); node && node->object())
            objects.emplace_back(node->object());
    }
    return Array::withElements(std::move(objects));
}

OVObject* FBOutlineView::selectedObject() const
{
    auto* node = as<FBOutlineItem>(itemAtRow(selectedRow()));
    return node ? node->object() : nullptr;
}

void FBOutlineView::deleteSelectedItems(Object*)
{
    FBOutlineViewAssociation* outlineAssociation = association();
    if (!outlineAssociation)
        return;
    Ref<FBOutlineViewAssociation> keep(outlineAssociation);
    // Every object is unlinked before any parent is built again: the rows of the selection go with
    // the first reload.
    std::vector<Ref<FBOutlineItem>> parents;
    // The keys are plain pointers, kept alive by the parents vector, which also fixes the order of
    // work to that of the rows. Selecting A1, B1, A2 gives parents A, B with the objects of A1, A2
    // under A and that of B1 under B.
    std::map<FBOutlineItem*, Ref<MutableArray>> objectsByParent;
    Ref<Array> items = selectedItems();
    for (const Ref<Object>& item : *items) {
        auto* node = as<FBOutlineItem>(item.get());
        FBOutlineItem* parent = node ? outlineAssociation->parentForItem(node) : nullptr;
        // The root, a node without a row and a node its parent no longer holds have no parent here
        // and are passed over.
        if (!parent || !node->object())
            continue;
        Ref<MutableArray>& objects = objectsByParent[parent];
        if (!objects) {
            objects = MutableArray::array();
            parents.emplace_back(parent);
        }
        objects->addObject(node->object());
    }
    for (const Ref<FBOutlineItem>& parent : parents)
        outlineAssociation->removeObjectsFromObject(*objectsByParent[parent.get()], parent->object());
    for (const Ref<FBOutlineItem>& parent : parents) {
        // For a node other than the root, reloadItem only tells the outline to ask again. Without
        // this step the answer would come from the children built before the unlinking.
        parent->invalidateChildren();
        outlineAssociation->reloadItem(parent.get());
    }
}

int FBOutlineView::expandLevel() const
{
    int deepest = 0;
    for (long row = 0; row < numberOfRows(); ++row)
        deepest = std::max(deepest, levelForRow(row));
    return deepest;
}

void FBOutlineView::expandItems(Object*)
{
    // Measured once, before rows are added. With rows at levels 0 and 1 the limit stays 1: level 2
    // rows that appear during the loop are skipped, while level 1 rows opened below a collapsed
    // top row are still reached and expanded.
    int level = expandLevel();
    bool found = false;
    for (long row = 0; row < numberOfRows(); ++row) {
        Ref<Object> item(itemAtRow(row));
        if (levelForRow(row) > level || isItemExpanded(item.get()) || !isExpandable(item.get()))
            continue;
        found = true;
        expandItem(item.get());
    }
    if (!found)
        Application::beep();
}

void FBOutlineView::collapseItems(Object*)
{
    int level = expandLevel();
    // An outline without rows also reports level 0 and ends here.
    if (level == 0) {
        Application::beep();
        return;
    }
    // Going upwards matters: collapsing a row removes rows below it, so the indexes still to be
    // visited stay valid. With a deepest level of 2, expanded rows at level 1 or deeper collapse.
    for (long row = numberOfRows() - 1; row >= 0; --row) {
        Ref<Object> item(itemAtRow(row));
        if (levelForRow(row) >= level - 1 && isItemExpanded(item.get()))
            collapseItem(item.get());
    }
}

void FBOutlineView::reloadData()
{
    FBOutlineViewAssociation* outlineAssociation = association();
    // The root's cached children must go before the outline asks again, otherwise it would be
    // given the old nodes.
    if (FBOutlineItem* root = outlineAssociation ? outlineAssociation->rootItem() : nullptr)
        root->invalidateChildren();
    OutlineView::reloadData();
}

void FBOutlineView::reloadObject(OVObject* object)
{
    if (FBOutlineViewAssociation* outlineAssociation = association())
        outlineAssociation->reloadObject(object);
}

void FBOutlineView::draggingExited(DraggingInfo* info)
{
    OutlineView::draggingExited(info);
    // Lifts the association's refusal to expand nodes, which would otherwise outlast the drag's
    // stay over this view.
    if (FBOutlineViewAssociation* outlineAssociation = association())
        outlineAssociation->endDragging();
}
