#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Quarivo/CarrierForms/SurfaceTracking.h"

#include <vector>

class BezierPath;
class Color;
class ObjectBrowserItem;

// Posted with the desktop view after items were moved or deleted: the desktop saves its state.
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewDidChangeNotification);
// Posted with the desktop view when the link gesture ended on another item: "origin" the item it
// started on, "target" the item it ended on. The line stays until the desktop removes it.
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewDidTrackItemNotification);

// What the desktop view asks of its window's delegate, the desktop controller: the items it keeps,
// and the drops it takes.
class ObjectBrowserViewDelegate {
public:
    virtual ~ObjectBrowserViewDelegate() = default;
    virtual const std::vector<Ref<ObjectBrowserItem>>& desktopItems() const;
    virtual void removeItem(ObjectBrowserItem& item) {}
    virtual bool performDesktopDragOperation(DraggingInfo* info) { return false; }
    virtual void concludeDesktopDragOperation(DraggingInfo* info) {}
    virtual void desktopDraggingEnded(DraggingInfo* info) {}
};

// The desktop's view: the background image (scaled to fill) over a background colour, and the
// items as subviews placed by their anchor rectangles. It selects items by click and by rubber
// rectangle, moves the selected items, draws the link line between two items, arranges the
// selection in a row or a column and takes items off the desktop (their objects stay). Flipped:
// the origin is at the top left.
//
// Ownership: the selection (the items are the controller's and the view's subviews), the link line
// and the background colour. Main thread only.
class ObjectBrowserView : public GSImageView, public DraggingDestination {
    OBJECT_CLASS(ObjectBrowserView)
public:
    ObjectBrowserView();
    explicit ObjectBrowserView(Rect frame);
    ~ObjectBrowserView() override;

    static Ref<Color> defaultBackgroundColor();
    // The types a drop may bring: colours, file names, objects and promised files.
    static Ref<Array> acceptedPboardTypes();

    bool isFlipped() const override { return true; }
    ObjectBrowserViewDelegate* desktopDelegate() const;

    // Selection, in the order of selecting; the last one is the selected object.
    const std::vector<Ref<ObjectBrowserItem>>& selectedObjects() const { return selectedObjects_; }
    ObjectBrowserItem* selectedObject() const;
    bool isObjectSelected(const ObjectBrowserItem* item) const;
    void selectObject(ObjectBrowserItem* item, bool extendingSelection);
    void selectObject(ObjectBrowserItem* item) { selectObject(item, false); }
    void selectObjectExclusively(ObjectBrowserItem* item);
    void deselectObject(ObjectBrowserItem* item);
    void deselectAllObjects();
    std::vector<Ref<ObjectBrowserItem>> selectedObjectsVerticallySorted() const;
    std::vector<Ref<ObjectBrowserItem>> selectedObjectsHorizontallySorted() const;
    std::vector<Ref<ObjectBrowserItem>> selectedObjectsVerticallyAndHorizontallySorted() const;

    // The rubber rectangle on the background: selects the items it touches (Shift adds them); a
    // click without dragging clears the selection.
    void mouseDown(Event* event) override;
    // Moves the selected items (an item not selected alone) with the mouse, held inside the view;
    // announces the change when something moved.
    void startTrackingObjectBrowserItem(ObjectBrowserItem& item, Event* event);
    // The link gesture from the item: a line to the pointer; released over another item it
    // announces both (ObjectBrowserViewDidTrackItemNotification), else the line goes.
    void rubberbandWithEvent(Event* event, ObjectBrowserItem& item);
    void removeRubberband();
    static Ref<BezierPath> pathFromOrigin(Point origin, Point current);
    BezierPath* rubberPath() const { return rubberPath_.get(); }
    bool isSelecting() const { return selectionRectangle_.isSelecting(); }
    Rect selectionRect() const { return selectionRectangle_.rect(); }

    // The selection in a row (sorted by x, from the first's left edge along its vertical centre,
    // 20 apart or the larger gap between the first two) or a column (sorted by y, 4 apart or the
    // larger gap). Announce nothing: the next change saves the new places.
    void makeRow(Object* sender);
    void makeColumn(Object* sender);
    // Takes the selected items off the desktop and announces the change.
    void deleteSelection(Object* sender);
    // "d" deletes, "R" makes a row, "C" a column, whatever the modifiers.
    bool performKeyEquivalent(Event* event) override;

    unsigned draggingEntered(DraggingInfo* info) override;
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;
    void draggingEnded(DraggingInfo* info) override;

    Color* backgroundColor() const { return backgroundColor_.get(); }
    void drawRect(const Rect& dirtyRect) override;

private:
    std::vector<Ref<ObjectBrowserItem>> sortedSelection(ComparisonResult (ObjectBrowserItem::*ordering)(const ObjectBrowserItem&) const) const;
    void setRubberPath(BezierPath* path);
    ObjectBrowserItem* itemAtPoint(Point point, const ObjectBrowserItem& skipped) const;

    std::vector<Ref<ObjectBrowserItem>> selectedObjects_;
    SelectionRectangle selectionRectangle_;
    Ref<BezierPath> rubberPath_;
    Ref<Color> backgroundColor_;
};
