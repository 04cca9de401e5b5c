#pragma once

#include "Platform/Core/Values/String.h"

// What an item of a container view tells about itself: the title under its icon, its image (nil:
// the item view's default) and what a click and a double click on it do.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<FBItemViewItemProtocol>()` in its DEFINE_CLASS.
class FBItemViewItemProtocol {
public:
    virtual ~FBItemViewItemProtocol() = default;

    virtual Ref<String> itemTitle() { return nullptr; }
    // An image of the graphics layer; nil for the default image.
    virtual Ref<Object> itemImage() { return nullptr; }
    virtual void itemDoubleClicked() {}
    // A single click on the item's view, before the selection changes.
    virtual void itemSingleClicked() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("itemTitle", &FBItemViewItemProtocol::itemTitle);
        c.method("itemImage", &FBItemViewItemProtocol::itemImage);
        c.method("itemDoubleClicked", &FBItemViewItemProtocol::itemDoubleClicked);
        c.method("itemSingleClicked", &FBItemViewItemProtocol::itemSingleClicked);
    }
};
