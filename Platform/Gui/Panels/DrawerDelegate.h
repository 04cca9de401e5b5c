#pragma once

// Adopters register the selectors, which box sizes.
#include "Platform/Core/Values/Value.h"

class Drawer;

// What a drawer asks its delegate. Every answer has a default. A class adopts it by deriving from
// it next to Object and registering `c.adopts<DrawerDelegate>()`.
class DrawerDelegate {
public:
    virtual ~DrawerDelegate() = default;

    // The content size a person's drag on the drawer's outer edge may give it; the default takes
    // the proposal.
    virtual Size drawerWillResizeContentsToSize(Drawer* drawer, Size proposedSize) { return proposedSize; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("drawerWillResizeContents:toSize:", &DrawerDelegate::drawerWillResizeContentsToSize);
    }
};
