#pragma once

#include "Platform/Gui/Lists/OutlineView.h"

class FBOutlineViewAssociation;
class OVEntity;
class OVObject;

// The outline of forms, bound through an FBOutlineViewAssociation (its delegate and data source):
// queries of the selected nodes and objects, unlinking the selected objects from their parents,
// and expanding or collapsing one level at a time.
//
// Objects dragged out of it may move their links (its drags offer the move operation within the
// process besides the table's), and a drag that leaves it or ends without a drop ends the
// association's no-expansion state.
class FBOutlineView : public OutlineView {
    OBJECT_CLASS(FBOutlineView)
public:
    FBOutlineView();
    explicit FBOutlineView(Rect frame);
    ~FBOutlineView() override;

    // The entity of the objects shown at the level: the root entity followed through the value
    // relationships of the binding's levels 0 up to the level; the root entity for a negative
    // level; nil where a level on the way lacks its keys or its relationship.
    static OVEntity* entityAtLevel(long level, OVEntity* rootEntity, const Array* bindArray);

    // Leaves one column (a new editable, resizable one titled "Mein Label" when there was none),
    // which shows the tree, and takes drops of object identities.
    void awakeFromNib();

    // The delegate when it is an FBOutlineViewAssociation.
    FBOutlineViewAssociation* association() const;
    // The selected nodes in ascending rows, and their objects.
    Ref<Array> selectedItems() const;
    Ref<Array> selectedObjects() const;
    // The object of the selected row; nil without one.
    OVObject* selectedObject() const;
    // delete: unlinks each selected node's object from its parent node, then reloads each parent.
    void deleteSelectedItems(Object* sender);

    // The deepest level among the rows; 0 without rows.
    int expandLevel() const;
    // Expands every node down to the deepest shown level; beeps when there is none to expand.
    void expandItems(Object* sender);
    // Collapses the deepest shown level; beeps when only the top level is shown.
    void collapseItems(Object* sender);

    // Builds the tree again from the root.
    void reloadData();
    void reloadObject(OVObject* object);
    bool shouldCollapseAutoExpandedItemsForDeposited(bool deposited) const { return true; }

    // Stored only.
    bool draggingEnabled() const { return draggingEnabled_; }
    void setDraggingEnabled(bool enabled) { draggingEnabled_ = enabled; }

    void draggingExited(DraggingInfo* info) override;

private:
    bool draggingEnabled_ = false;
};
