#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"

class FBOutlineItem;
class OVEditingContext;
class OVEntity;
class OVObject;
class OVRelationship;
class OutlineCellManagerProtocol;

// Shows in an outline the tree of objects below the selected object of the display group of
// "source" (its key is not used). The binding describes the tree level by level, one dictionary
// per level, all values texts:
// - "sortKey": the first component names the relationship from a parent to its links, the last
//   the link's property that orders them (its sort index);
// - "valueKey": one component: the links are the children and it names their shown property;
//   two: the first names the relationship from a link to its child (the extending relationship),
//   the last the child's shown property;
// - "targetEditable", "targetReceptive": greater than 0 to edit the shown values of the level's
//   children, to let objects be dropped into the level's objects as children.
// Each level applies to the entity of the objects it describes the children of (and to that
// entity's sub-entities), so the levels form a chain from the display group's entity downwards.
//
// The association is the outline's data source and delegate. It builds a node's children when the
// outline first asks for them (rows that are never shown cost nothing), writes edited values back
// to the objects, drags nodes out as the archive of their objects' identities, and links dropped
// objects in at the drop position, numbering the links of a parent 2, 4, 6, ... in their order.
//
// Ownership: as every association (FBAssociation); it owns the root node and the cell manager.
// Main thread only.
class FBOutlineViewAssociation : public FBAssociation, public OutlineViewDataSource, public OutlineViewDelegate {
    OBJECT_CLASS(FBOutlineViewAssociation)
public:
    explicit FBOutlineViewAssociation(Object& outlineView);
    ~FBOutlineViewAssociation() override;

    const Array& aspects() const override;

    // The level dictionaries; a new binding takes effect at the next establishConnection.
    void setBinding(Array* binding);
    Array* binding() const { return bindArray_.get(); }
    // The object must adopt OutlineCellManagerProtocol; another is refused with a log line.
    void setOutlineCellManager(Object* manager);

    // Reads the binding into the level table, becomes the outline's data source and delegate and
    // shows the tree.
    void establishConnection() override;
    void breakConnection() override;
    // A new root node for the group's selected object (none without one), and the outline again.
    void subjectChanged() override;

    FBOutlineItem* rootItem() const { return rootItem_.get(); }

    // The level dictionary of the entity or of its nearest ancestor that has one; nil for none.
    Dictionary* progressDicForEntity(const OVEntity* entity) const;
    // What the entity's level dictionary derives; nil without one.
    Ref<String> valueRelationshipKeyForEntity(const OVEntity* entity) const;
    Ref<OVRelationship> valueRelationshipForEntity(const OVEntity* entity) const;
    // The relationship to the links and, through the second argument when given, their sort
    // property (nil when the sort key has one component).
    Ref<OVRelationship> sortRelationshipForEntity(const OVEntity* entity, Ref<String>* property) const;
    Ref<OVRelationship> extendingRelationshipForEntity(const OVEntity* entity) const;

    // The nodes the outline shows below the node: built once from its object's links in the
    // order of their sort property, then kept until invalidated; a cell manager may show fewer.
    Ref<Array> childrenForItem(FBOutlineItem* item);
    // The shown node whose children hold the node (the root for the top level); nil when none.
    FBOutlineItem* parentForItem(FBOutlineItem* item) const;
    // The position of the child among the parent's shown children; -1 when either is not shown.
    long indexOfChildInItem(FBOutlineItem* child, FBOutlineItem* parent) const;
    // The first node of the object (identity), depth first through the nodes and the children
    // built below them; nodes whose children were never built are not built for the search, since
    // nothing below them is shown.
    FBOutlineItem* itemForObject(const OVObject* object, const Array* items) const;
    // The root reloads the whole outline, another node its row and children; nil does nothing.
    void reloadItem(FBOutlineItem* item);
    void reloadObject(OVObject* object);

    // Links the objects (those of the entities the parent's level takes) into the parent at the
    // index among its links and numbers the links again; a linked object's link moves.
    void insertObjectsIntoObject(const Array& objects, OVObject* parent, long index);
    // Unlinks the objects from the parent (they stay in the editing context) and numbers again.
    void removeObjectsFromObject(const Array& objects, OVObject* parent);
    // The same on a node's object; the node's children are built again.
    void insertObjectsIntoItem(const Array& objects, FBOutlineItem* item, long index);
    void removeObjectsFromItem(const Array& objects, FBOutlineItem* item);
    // Moves the links after the sort index (all with nil) up, so that count entries fit before them.
    void makeRoomInObject(OVObject* parent, long count, Object* sortIndex);
    // Numbers the parent's links 2, 4, 6, ... in the order of their sort property.
    void refreshSortIndexesOfObject(OVObject* parent);

    // While a drop is being validated nodes do not expand; a drop or a drag that ends without one
    // ends it.
    bool isDragging() const { return isDragging_; }
    void endDragging() { isDragging_ = false; }

    // Data source.
    long outlineViewNumberOfChildrenOfItem(OutlineView* outlineView, Object* item) override;
    Object* outlineViewChildOfItem(OutlineView* outlineView, long index, Object* item) override;
    bool outlineViewIsItemExpandable(OutlineView* outlineView, Object* item) override;
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView* outlineView, TableColumn* column, Object* item) override;
    void outlineViewSetObjectValueForTableColumnByItem(OutlineView* outlineView, Object* value, TableColumn* column, Object* item) override;
    bool outlineViewWriteItemsToPasteboard(OutlineView* outlineView, Array* items, Pasteboard* pasteboard) override;
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;
    bool outlineViewAcceptDropItemChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) override;

    // Delegate.
    bool outlineViewShouldExpandItem(OutlineView* outlineView, Object* item) override;
    bool outlineViewShouldEditTableColumnItem(OutlineView* outlineView, TableColumn* column, Object* item) override;
    void outlineViewWillDisplayCellForTableColumnItem(OutlineView* outlineView, Cell* cell, TableColumn* column, Object* item) override;

private:
    OutlineView* outlineView() const;
    OVDisplayGroup* sourceGroup() const;
    OVObject* selectedObject() const;
    OVEditingContext* editingContext() const;
    OutlineCellManagerProtocol* cellManager() const;
    // The node for a nil item of the outline: the root.
    FBOutlineItem* nodeOf(Object* item) const;
    // The entity of the objects a drop's archive identifies first; nil when it holds none.
    OVEntity* draggedEntity(DraggingInfo& info) const;
    // Whether objects of the dragged entity may be dropped into the object's children.
    bool isReceptive(OVObject* object, const OVEntity& dragged) const;

    Ref<Array> bindArray_;
    Ref<MutableDictionary> progressDic_;
    Ref<FBOutlineItem> rootItem_;
    Ref<Object> outlineCellManager_;
    Ref<Object> shownValue_;
    bool isDragging_ = false;
};
