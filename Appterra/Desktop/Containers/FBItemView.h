#pragma once

#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Appterra/Framework/FBItemViewItemProtocol.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Views/View.h"

class Cell;
class FBContainerView;
class Image;

// One item of a container view: its icon on a selection background with the title below, or, in a
// container without images, a text row drawn as a bezel. Clicks select (Shift extends or takes
// back), a double click goes to the container's target, and a drag with Control held carries the
// selected items out. Titles and images come from the container's delegate, else from the item
// (FBItemViewItemProtocol), else "Untitled" and the "DBUnknown" image.
//
// Created by the container view's reload, one per item; the container view owns it as a subview.
class FBItemView : public View, public FBItemViewItemProtocol, public FBContainerItemView, public DraggingSource {
    OBJECT_CLASS(FBItemView)
public:
    FBItemView();
    ~FBItemView() override;

    void initWithItem(Object& item) override;
    Object* item() const override { return item_.get(); }
    FBContainerView* containerView() const;

    bool hasImage() const { return hasImage_; }
    void setHasImage(bool hasImage) override { hasImage_ = hasImage; }
    float cellWidth() const { return cellWidth_; }
    void setCellWidth(float width) override { cellWidth_ = width; }
    bool isSelected() const override { return selected_; }
    void setSelected(bool selected) override;
    void relayout() override;

    Rect textFrame() const { return textFrame_; }
    Rect imageFrame() const { return imageFrame_; }
    Rect backgroundFrame() const { return backgroundFrame_; }
    Cell* textCell() const { return textCell_.get(); }
    Cell* imageCell() const { return imageCell_.get(); }

    Ref<String> itemTitle() override;
    Ref<Object> itemImage() override;
    void itemDoubleClicked() override {}

    void drawRect(const Rect& dirtyRect) override;
    void mouseDown(Event* event) override;
    // The delete action: the container view deletes in the next turn of the run loop when its
    // delegate enables deletion; otherwise a beep.
    void deleteItems(Object* sender);
    void selectAll(Object* sender);
    // Left to right by the frames' x: -1 when the other lies further right, 1 further left.
    int compareX(const FBItemView& other) const;

    bool acceptsFirstResponder() override { return true; }
    bool acceptsFirstMouse(Event*) override { return true; }
    unsigned draggingSourceOperationMaskForLocal(bool) override { return DragOperationCopy; }

    // The image items without one of their own show.
    static Image* defaultItemImage();

private:
    Ref<Object> item_;
    Ref<Cell> textCell_;
    Ref<Cell> imageCell_;
    Rect textFrame_ {};
    Rect imageFrame_ {};
    Rect backgroundFrame_ {};
    float cellWidth_ = 0;
    bool selected_ = false;
    bool hasImage_ = true;
};
