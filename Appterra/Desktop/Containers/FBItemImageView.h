#pragma once

#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

class FBContainerView;

// An item view that shows only an image, 120 by 90 points, scaled to fill: the alternative item
// view class of container views. Selected, it wears a grey bezel, otherwise a groove. Clicks select
// as on FBItemView; drags start without a modifier, and a double click sends the container's
// double action to its target.
class FBItemImageView : public ImageView, public FBContainerItemView, public DraggingSource {
    OBJECT_CLASS(FBItemImageView)
public:
    FBItemImageView();
    ~FBItemImageView() override;

    void initWithItem(Object& item) override;
    Object* item() const override { return item_.get(); }
    FBContainerView* containerView() const;
    bool isSelected() const override { return selected_; }
    void setSelected(bool selected) override;
    // The frame style: 2 (grey bezel) selected, 3 (groove) otherwise.
    int imageFrameStyle() const { return selected_ ? 2 : 3; }
    void selectAll(Object* sender);

    bool acceptsFirstMouse(Event*) override { return true; }
    void mouseDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    void performDoubleAction(Event& event);

    Ref<Object> item_;
    bool selected_ = false;
};
