/*
 * Turns a list of level dictionaries into a tree of nodes that is built only as far as the outline
 * asks for it. Connecting walks the levels along the entities' relationships, files each
 * dictionary under its entity's name, attaches to the outline and creates the root node for the
 * selected object. From then on the outline's questions pass through nodeOf and childrenForItem,
 * which look up the level by the object's entity and cache the result in the node. A change
 * becomes visible when a node's children are invalidated and the outline is told to reload. The
 * binding must be set before connecting.
 */
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Outlines/FBOutlineItem.h"
#include "Appterra/Desktop/Outlines/FBOutlineLevel.h"
#include "Appterra/Desktop/Outlines/OutlineCellManagerProtocol.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(FBOutlineViewAssociation, FBAssociation,
    c.adopts<OutlineViewDataSource>();
    c.adopts<OutlineViewDelegate>();
    c.method("setBinding:", &FBOutlineViewAssociation::setBinding);
    c.method("setOutlineCellManager:", &FBOutlineViewAssociation::setOutlineCellManager);
    c.method("reloadItem:", &FBOutlineViewAssociation::reloadItem);
    c.method("reloadObject:", &FBOutlineViewAssociation::reloadObject);
    c.method("refreshSortIndexesOfObject:", &FBOutlineViewAssociation::refreshSortIndexesOfObject););

namespace {

const Key& sourceAspect()
{
    static const Key& key = Key::named("source");
    return key;
}

// One node per child object of the level; none for a level without its keys, which ended the
// binding. An object that was a child before keeps its node (its own children to be built again),
// so an outline keeps the rows expanded that are still there.
Ref<Array> childNodesOf(const FBOutlineItem& parent, const Dictionary* levelDictionary)
{
    // The result is an empty array, never null, because childrenForItem takes null to mean not yet
    // built and would repeat the work at each question.
    auto nodes = MutableArray::array();
    if (!levelDictionary)
        return nodes;
    FBOutlineLevel level(*levelDictionary);
    if (!level.isComplete())
        return nodes;
    Ref<String> key = level.shownKey();
    Ref<Array> children = childObjectsOf(*parent.object(), level);
    for (const Ref<Object>& child : *children) {
        auto* object = as<OVObject>(child.get());
        Ref<FBOutlineItem> node = parent.formerChildNode(object, key.get());
        // A former node is reused only when its editability still matches the level; otherwise a
        // new node carries the new setting, at the price of its expanded state.
        if (node && node->editable() == level.targetEditable())
            node->invalidateChildren();
        else
            node = make<FBOutlineItem>(object, key.get(), level.targetEditable());
        nodes->addObject(node.get());
    }
    return nodes;
}

} // namespace

// The level table starts empty rather than null, so lookups made before the first connection
// simply find no level.
FBOutlineViewAssociation::FBOutlineViewAssociation(Object& outlineView)
    : FBAssociation(outlineView)
    , progressDic_(MutableDictionary::dictionary())
{
}

FBOutlineViewAssociation::~FBOutlineViewAssociation() = default;

const Array& FBOutlineViewAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"source"});
    return *list;
}

void FBOutlineViewAssociation::setBinding(Array* binding)
{
    bindArray_ = binding;
}

void FBOutlineViewAssociation::setOutlineCellManager(Object* manager)
{
    // Null passes this test and clears the manager. A refused object leaves the manager set
    // earlier in place.
    if (manager && !dynamic_cast<OutlineCellManagerProtocol*>(manager)) {
        SRLog("%@ does not adopt OutlineCellManagerProtocol and is not set as cell manager", String::withUTF8(manager->className()));
        return;
    }
    outlineCellManager_ = manager;
}

OutlineCellManagerProtocol* FBOutlineViewAssociation::cellManager() const
{
    return dynamic_cast<OutlineCellManagerProtocol*>(outlineCellManager_.get());
}

OutlineView* FBOutlineViewAssociation::outlineView() const
{
    return as<OutlineView>(displayObject());
}

OVDisplayGroup* FBOutlineViewAssociation::sourceGroup() const
{
    return displayGroupForAspect(sourceAspect());
}

OVObject* FBOutlineViewAssociation::selectedObject() const
{
    return as<OVObject>(selectedObjectForAspect(sourceAspect()));
}

// Null when there is no display group or the group has no data source.
OVEditingContext* FBOutlineViewAssociation::editingContext() const
{
    OVDisplayGroup* group = sourceGroup();
    OVDataSource* dataSource = group ? group->dataSource() : nullptr;
    return dataSource ? dataSource->editingContext() : nullptr;
}

// Connecting.

void FBOutlineViewAssociation::establishConnection()
{
    assertMainThread();
    FBAssociation::establishConnection();
    // A fresh table keeps levels of an earlier binding from surviving a reconnection.
    progressDic_ = MutableDictionary::dictionary();
    OVDisplayGroup* group = sourceGroup();
    OVDataSource* dataSource = group ? group->dataSource() : nullptr;
    Ref<OVEntity> entity(dataSource ? dataSource->entity() : nullptr);
    for (const Ref<Object>& each : bindArray_ ? bindArray_->elements() : Array::Elements {}) {
        auto* level = as<Dictionary>(each.get());
        // An element that is not a dictionary, or a chain that has run out of entities, ends the
        // reading; levels filed so far stay in use.
        if (!level || !entity)
            break;
        // With levels L0 and L1 starting at entity A, and L0 leading to B, the table becomes A:
        // L0, B: L1. If the chain returns to an entity, the later level replaces the earlier one.
        // The entry is made before the check below, so an incomplete level is still found by
        // lookups, but childNodesOf builds no children for it.
        progressDic_->setObjectForKey(level, *entity->name());
        FBOutlineLevel parsed(*level);
        if (!parsed.isComplete()) {
            SRLog("sortKey and valueKey must not be nil!");
            break;
        }
        Ref<OVRelationship> relationship = entity->findRelationshipNamed(*parsed.valueRelationshipKey(), true);
        if (!relationship) {
            SRLog("%@ has no relationship %@: the outline's levels end there", entity->name(), parsed.valueRelationshipKey());
            break;
        }
        entity = relationship->destinationEntity();
    }
    // The outline is attached only once the table is filled, since it may ask for rows as soon as
    // it has a data source.
    if (OutlineView* outline = outlineView()) {
        outline->setDelegate(this);
        outline->setDataSource(this);
    }
    // Creates or refreshes the root node and loads the outline; until then a first connection has
    // no tree to show.
    subjectChanged();
}

void FBOutlineViewAssociation::breakConnection()
{
    // Comes before the detaching so that the association outlives the steps below, even if they
    // release the last reference to it.
    keepAliveUntilEndOfEvent();
    if (OutlineView* outline = outlineView()) {
        outline->setDelegate(nullptr);
        outline->setDataSource(nullptr);
    }
    // Released once the outline has stopped asking. A later connection starts without a cell
    // manager unless one is set again.
    outlineCellManager_ = nullptr;
    FBAssociation::breakConnection();
}

void FBOutlineViewAssociation::subjectChanged()
{
    // The same root keeps its nodes, so the rows expanded stay expanded.
    OVObject* selected = selectedObject();
    // Objects are compared by identity. The children are invalidated even for the same object, as
    // its links may have changed since they were built.
    if (rootItem_ && selected && rootItem_->object() == selected)
        rootItem_->invalidateChildren();
    else
        rootItem_ = selected ? make<FBOutlineItem>(selected, nullptr, false) : nullptr;
    if (OutlineView* outline = outlineView())
        outline->reloadData();
}

// Levels.

Dictionary* FBOutlineViewAssociation::progressDicForEntity(const OVEntity* entity) const
{
    // The entity's own entry is tried first, so a level filed for a sub-entity wins over its
    // parent's; a sub-entity without one inherits the nearest ancestor's. A null entity finds
    // nothing.
    for (const OVEntity* each = entity; each; each = each->parentEntity()) {
        if (auto* level = as<Dictionary>(progressDic_->objectForKey(*each->name())))
            return level;
    }
    return nullptr;
}

Ref<String> FBOutlineViewAssociation::valueRelationshipKeyForEntity(const OVEntity* entity) const
{
    Dictionary* level = progressDicForEntity(entity);
    return level ? FBOutlineLevel(*level).valueRelationshipKey() : nullptr;
}

Ref<OVRelationship> FBOutlineViewAssociation::valueRelationshipForEntity(const OVEntity* entity) const
{
    Ref<String> key = valueRelationshipKeyForEntity(entity);
    // A key can only come from a level, and a level only from an entity that is not null, so the
    // entity needs no check of its own.
    return key ? entity->findRelationshipNamed(*key, true) : nullptr;
}

Ref<OVRelationship> FBOutlineViewAssociation::sortRelationshipForEntity(const OVEntity* entity, Ref<String>* property) const
{
    Dictionary* level = progressDicForEntity(entity);
    if (!level)
        return nullptr;
    FBOutlineLevel parsed(*level);
    // Written only when a level was found; without one the caller's variable keeps its old value.
    if (property)
        *property = parsed.sortProperty();
    Ref<String> name = parsed.sortRelationshipName();
    return name ? entity->findRelationshipNamed(*name) : nullptr;
}

Ref<OVRelationship> FBOutlineViewAssociation::extendingRelationshipForEntity(const OVEntity* entity) const
{
    Dictionary* level = progressDicForEntity(entity);
    if (!level)
        return nullptr;
    FBOutlineLevel parsed(*level);
    Ref<String> name = parsed.extendingRelationshipName();
    // The lookup takes two hops, because the extending relationship belongs to the links and not
    // to the given entity. With sortKey "links.index" and valueKey "target.name", "links" is
    // followed first and "target" is then sought on the entity it leads to. A valueKey of one
    // component has no such relationship and gives null.
    Ref<OVRelationship> sortRelationship = sortRelationshipForEntity(entity, nullptr);
    OVEntity* links = sortRelationship ? sortRelationship->destinationEntity() : nullptr;
    return name && links ? links->findRelationshipNamed(*name) : nullptr;
}

// The tree.

Ref<Array> FBOutlineViewAssociation::childrenForItem(FBOutlineItem* item)
{
    // Null means there is no node or object to ask about, unlike the empty array of a node without
    // children.
    if (!item || !item->object())
        return nullptr;
    // Two lists are cached separately: all children, which parent lookups and searches use, and
    // the shown ones, which supply the outline's rows and positions.
    if (!item->children())
        item->setChildren(childNodesOf(*item, progressDicForEntity(item->object()->entity())).get());
    if (!item->shownChildren()) {
        Ref<Array> shown;
        if (OutlineCellManagerProtocol* manager = cellManager()) {
            // Holds the manager through its own call, in case the call leads to its being
            // replaced.
            Ref<Object> keep = outlineCellManager_;
            shown = manager->displayChildrenForObject(item->children(), item->object());
        }
        // A null answer from the manager shows all children; an empty array shows none.
        item->setShownChildren(shown ? shown.get() : item->children());
    }
    return Ref<Array>(item->shownChildren());
}

FBOutlineItem* FBOutlineViewAssociation::nodeOf(Object* item) const
{
    // The outline passes null for its invisible top, which stands for the root node. An item of
    // another class gives null, not the root.
    return item ? as<FBOutlineItem>(item) : rootItem_.get();
}

FBOutlineItem* FBOutlineViewAssociation::parentForItem(FBOutlineItem* item) const
{
    OutlineView* outline = outlineView();
    // The root has no parent, and a node without a row cannot be placed by the outline.
    if (!item || item == rootItem_.get() || !outline || outline->rowForItem(item) < 0)
        return nullptr;
    FBOutlineItem* candidate = nodeOf(outline->parentForItem(item).get());
    if (!candidate || !candidate->children())
        return nullptr;
    // The outline may still remember a parent whose children were rebuilt, so the answer counts
    // only if that parent's current list holds this very node. The full list is searched here, not
    // the shown one.
    return candidate->children()->indexOfObjectIdenticalTo(item) != NotFound ? candidate : nullptr;
}

long FBOutlineViewAssociation::indexOfChildInItem(FBOutlineItem* child, FBOutlineItem* parent) const
{
    OutlineView* outline = outlineView();
    if (!outline || !child || !parent || outline->rowForItem(child) < 0)
        return -1;
    // The root is exempt from the row test because it never has a row itself.
    if (parent != rootItem_.get() && outline->rowForItem(parent) < 0)
        return -1;
    Array* shown = parent->shownChildren();
    size_t index = shown ? shown->indexOfObjectIdenticalTo(child) : NotFound;
    return index == NotFound ? -1 : static_cast<long>(index);
}

FBOutlineItem* FBOutlineViewAssociation::itemForObject(const OVObject* object, const Array* items) const
{
    // A null list has no elements, which is how the recursion stops at a node whose children were
    // never built.
    for (const Ref<Object>& each : items ? items->elements() : Array::Elements {}) {
        auto* item = as<FBOutlineItem>(each.get());
        if (!item)
            continue;
        // A node is tested before its descendants, and its whole subtree before its next sibling.
        if (item->object() == object)
            return item;
        if (FBOutlineItem* found = itemForObject(object, item->children()))
            return found;
    }
    return nullptr;
}

void FBOutlineViewAssociation::reloadItem(FBOutlineItem* item)
{
    OutlineView* outline = outlineView();
    if (!item || !outline)
        return;
    // Reloading can replace the list that owns the node, so a reference is held until the end.
    Ref<FBOutlineItem> keep(item);
    // The root has no row to reload, so the whole outline is loaded again from newly built
    // children.
    if (item == rootItem_.get()) {
        item->invalidateChildren();
        outline->reloadData();
        return;
    }
    // The node's cached children are left as they are here; a caller that changed its links
    // invalidates them first, as deleteSelectedItems does.
    outline->reloadItem(item, true);
}

void FBOutlineViewAssociation::reloadObject(OVObject* object)
{
    if (!rootItem_)
        return;
    // The search begins below the root. An object without a built node gives null, which
    // reloadItem ignores.
    reloadItem(itemForObject(object, rootItem_->children()));
}

// Data source.

long FBOutlineViewAssociation::outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item)
{
    Ref<Array> children = childrenForItem(nodeOf(item));
    return children ? static_cast<long>(children->count()) : 0;
}

Object* FBOutlineViewAssociation::outlineViewChildOfItem(OutlineView*, long index, Object* item)
{
    Ref<Array> children = childrenForItem(nodeOf(item));
    if (!children || index < 0 || static_cast<size_t>(index) >= children->count())
        return nullptr;
    // The pointer stays valid after the local reference ends, since the node keeps the same array
    // cached.
    return children->objectAtIndex(static_cast<size_t>(index));
}

bool FBOutlineViewAssociation::outlineViewIsItemExpandable(OutlineView* outlineView, Object* item)
{
    FBOutlineItem* node = nodeOf(item);
    if (!node || !node->object())
        return false;
    if (OutlineCellManagerProtocol* manager = cellManager()) {
        Ref<Object> keep = outlineCellManager_;
        // The manager decides first: 1 makes the node expandable, 0 does not, and null leaves the
        // decision to the level table.
        if (Ref<Number> answer = manager->outlineViewIsObjectExpandable(outlineView, node->object()))
            return answer->longLongValue() > 0;
    }
    // Only the presence of a level is tested, so no children are built just to answer this. A node
    // may therefore count as expandable and turn out to have none.
    return progressDicForEntity(node->object()->entity()) != nullptr;
}

Object* FBOutlineViewAssociation::outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item)
{
    auto* node = as<FBOutlineItem>(item);
    // A missing value and a Null object are treated alike, so the outline receives an object in
    // both cases.
    Ref<Object> value = node ? nilForNull(node->objectValue()) : nullptr;
    // Kept until the next question: the outline takes its own reference at once.
    shownValue_ = value ? value : Ref<Object>(""_s);
    return shownValue_.get();
}

void FBOutlineViewAssociation::outlineViewSetObjectValueForTableColumnByItem(OutlineView*, Object* value, TableColumn*, Object* item)
{
    // Editability is not tested again here; it was settled when the outline asked whether it may
    // edit the item.
    if (auto* node = as<FBOutlineItem>(item))
        node->setObjectValue(value);
}

// Delegate.

bool FBOutlineViewAssociation::outlineViewShouldExpandItem(OutlineView*, Object*)
{
    // Keeps the tree from opening under a drag while a drop is being validated; endDragging allows
    // expansion again.
    return !isDragging_;
}

bool FBOutlineViewAssociation::outlineViewShouldEditTableColumnItem(OutlineView*, TableColumn*, Object* item)
{
    auto* node = as<FBOutlineItem>(item);
    return node && node->editable();
}

void FBOutlineViewAssociation::outlineViewWillDisplayCellForTableColumnItem(OutlineView* outlineView, Cell* cell, TableColumn* column, Object* item)
{
    auto* node = as<FBOutlineItem>(item);
    if (!cell || !node)
        return;
    // Set at each display, because the cell may have served a row with another setting before.
    cell->setEditable(node->editable());
    if (OutlineCellManagerProtocol* manager = cellManager()) {
        Ref<Object> keep = outlineCellManager_;
        // Called last, so the manager can still override what was just set on the cell.
        manager->outlineViewWillDisplayCellForTableColumnObject(outlineView, cell, column, node->object());
    }
}
