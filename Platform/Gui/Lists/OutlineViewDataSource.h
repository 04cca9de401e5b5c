#pragma once

// Adopters register the selectors, which box outlines, columns and cells.
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

// What an outline asks of the object that holds its tree; a nil item is the invisible root. Every
// answer has a default. A class adopts it by deriving from it next to Object and registering
// `c.adopts<OutlineViewDataSource>()`.
class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;

    virtual long outlineViewNumberOfChildrenOfItem(OutlineView* outlineView, Object* item) { return 0; }
    virtual Object* outlineViewChildOfItem(OutlineView* outlineView, long index, Object* item) { return nullptr; }
    virtual bool outlineViewIsItemExpandable(OutlineView* outlineView, Object* item) { return false; }
    virtual Object* outlineViewObjectValueForTableColumnByItem(OutlineView* outlineView, TableColumn* column, Object* item) { return nullptr; }
    virtual void outlineViewSetObjectValueForTableColumnByItem(OutlineView* outlineView, Object* value, TableColumn* column, Object* item) {}
    // Drag out: declare the types (with an owner to provide them lazily) and answer YES.
    virtual bool outlineViewWriteItemsToPasteboard(OutlineView* outlineView, Array* items, Pasteboard* pasteboard) { return false; }
    // Drop in: onto the item (child index -1) or into it at the child index (nil: the top level);
    // the answer may retarget the drop (setDropItemDropChildIndex). Then whether it was taken.
    virtual unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index)
    {
        return DragOperationNone;
    }
    virtual bool outlineViewAcceptDropItemChildIndex(OutlineView* outlineView, DraggingInfo* info, Object* item, long index) { return false; }
    // A drag entered the outline: the source may update the images of the items it drags.
    virtual void outlineViewUpdateDraggingItemsForDrag(OutlineView* outlineView, DraggingInfo* info) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("outlineView:numberOfChildrenOfItem:", &OutlineViewDataSource::outlineViewNumberOfChildrenOfItem);
        c.method("outlineView:child:ofItem:", &OutlineViewDataSource::outlineViewChildOfItem);
        c.method("outlineView:isItemExpandable:", &OutlineViewDataSource::outlineViewIsItemExpandable);
        c.method("outlineView:objectValueForTableColumn:byItem:", &OutlineViewDataSource::outlineViewObjectValueForTableColumnByItem);
        c.method("outlineView:setObjectValue:forTableColumn:byItem:", &OutlineViewDataSource::outlineViewSetObjectValueForTableColumnByItem);
        c.method("outlineView:writeItems:toPasteboard:", &OutlineViewDataSource::outlineViewWriteItemsToPasteboard);
        c.method("outlineView:validateDrop:proposedItem:proposedChildIndex:",
            &OutlineViewDataSource::outlineViewValidateDropProposedItemProposedChildIndex);
        c.method("outlineView:acceptDrop:item:childIndex:", &OutlineViewDataSource::outlineViewAcceptDropItemChildIndex);
        c.method("outlineView:updateDraggingItemsForDrag:", &OutlineViewDataSource::outlineViewUpdateDraggingItemsForDrag);
    }
};

// What an outline asks and tells its delegate. Every answer has a default. A class adopts it by
// deriving from it next to Object and registering `c.adopts<OutlineViewDelegate>()`.
class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;

    virtual bool outlineViewShouldExpandItem(OutlineView* outlineView, Object* item) { return true; }
    virtual bool outlineViewShouldCollapseItem(OutlineView* outlineView, Object* item) { return true; }
    virtual bool outlineViewShouldEditTableColumnItem(OutlineView* outlineView, TableColumn* column, Object* item) { return true; }
    virtual void outlineViewWillDisplayCellForTableColumnItem(OutlineView* outlineView, Cell* cell, TableColumn* column, Object* item) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("outlineView:shouldExpandItem:", &OutlineViewDelegate::outlineViewShouldExpandItem);
        c.method("outlineView:shouldCollapseItem:", &OutlineViewDelegate::outlineViewShouldCollapseItem);
        c.method("outlineView:shouldEditTableColumn:item:", &OutlineViewDelegate::outlineViewShouldEditTableColumnItem);
        c.method("outlineView:willDisplayCell:forTableColumn:item:", &OutlineViewDelegate::outlineViewWillDisplayCellForTableColumnItem);
    }
};
