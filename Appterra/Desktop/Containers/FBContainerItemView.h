#pragma once

#include <cstddef>

class Object;

// What a container view needs of its item views, whichever view class shows them (FBItemView, an
// icon with its title; FBItemImageView, the image alone): the item, the selection mark and the
// layout. The container view creates them by class with `initWithItem` and keeps in each the
// index of its item as of the last reload, so selections map to indexes without searching.
class FBContainerItemView {
public:
    virtual ~FBContainerItemView() = default;

    virtual void initWithItem(Object& item) = 0;
    virtual Object* item() const = 0;
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual void setHasImage(bool hasImage) {}
    virtual void setCellWidth(float width) {}
    virtual void relayout() {}

    size_t itemIndex() const { return itemIndex_; }
    void setItemIndex(size_t index) { itemIndex_ = index; }

private:
    size_t itemIndex_ = 0;
};
