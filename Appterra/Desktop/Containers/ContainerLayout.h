#pragma once

// The arithmetic of container views, item views and image-text cells, apart from any view, so that
// it can be checked by itself.

#include "Platform/Core/Geometry/Geometry.h"

#include <vector>

// Where the item views of a container go: a flow of equal cells, each as wide and high as the
// largest item plus 5, starting 5 points from the top left and wrapping when the next cell would
// cross the right edge. Items are centred in their cell's width and aligned to its top (the view
// is flipped). The height grows to hold every row, never below the height given.
struct ContainerFlow {
    std::vector<Point> origins;
    double height = 0;
};
ContainerFlow containerFlow(const std::vector<Size>& itemSizes, double viewWidth, double viewHeight);

// The frames of an item view: its title, its selection background and its icon, and the view's
// size. The view is not flipped, so the title (y 0) lies below the icon.
struct ItemViewFrames {
    Rect text;
    Rect background;
    Rect image;
    Size size;
};
// The text cell's size gains 4 points of width; everything is centred in the widest of the three.
ItemViewFrames itemViewFramesWithImage(Size textCellSize, Size backgroundSize, Size imageSize);
// A text row of the cell width; a longer title is cut to it.
ItemViewFrames itemViewFramesWithoutImage(Size textCellSize, float cellWidth);

// An image-text cell: the icon at the frame's origin in the image's size (none without an image),
// the text in the rest of the frame to its right.
struct ImageTextCellLayout {
    Rect icon;
    Rect text;
    bool iconVisible = false;
};
ImageTextCellLayout imageTextCellLayout(const Rect& frame, const Size* imageSize);
