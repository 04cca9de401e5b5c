#pragma once

#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

// The markup's scroll view around one document view (a table, a text view, a container view).
// Its minimum size is set by its tag; its expandability is its tag's alignment. Drags over it go
// to a document view that takes drags.
class GSScrollView : public ScrollView, public GSSizedView, public DraggingDestination {
    OBJECT_CLASS(GSScrollView)
public:
    GSScrollView();
    explicit GSScrollView(Rect frame);
    ~GSScrollView() override;

    void setMinSize(Size size) { minSize_ = size; }
    Size minimumSizeForContent() override { return minSize_; }
    // The document view's sizeToFit, when it has one.
    void callSizeToFitOnTableViews() override;

    bool acceptsFirstMouse(Event* event) override { return true; }
    // A container view as document lays its items out anew for the new size.
    void setFrame(Rect frame) override;

    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    void draggingExited(DraggingInfo* info) override {}
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;

private:
    DraggingDestination* documentDestination() const;

    Size minSize_ {50, 50};
};
