#pragma once

// The mouse handling item views share: selecting on a click and, after it, dragging the selected
// items out or settling the selection on the button's release.

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>

class Array;
class Event;
class FBContainerItemView;
class FBContainerView;
class Image;
class View;

// A click without Shift on an unselected item selects it (extending when nothing was selected
// and the container takes several); Shift extends, and Shift on a selected item takes it back
// unless it is the only one and the selection may not become empty.
void selectItemViewForClick(FBContainerView& container, FBContainerItemView& itemView, uint64_t modifierFlags);

// How an item view starts its drags: an FBItemView writes what the container's display group has
// selected; an FBItemImageView leaves the pasteboard to the container and the drag handler.
enum class ItemDragKind { ItemView, ItemImageView };

// Waits for the next event of the click: a drag (when the container allows dragging) starts the
// drag of the selected items with the types, the image following the pointer; the button's release
// without Shift, with two or more items selected, selects the clicked item alone.
void trackItemDragOrRelease(FBContainerView& container, View& view, Event& mouseDown, Ref<Array> types, Image& dragImage,
    ItemDragKind kind);
