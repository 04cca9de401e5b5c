#pragma once

#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Views/View.h"

// Empty room in a box: it draws nothing and only has a minimum size. Its expandability is its
// tag's alignment.
class GSSpace : public View, public GSSizedView {
    OBJECT_CLASS(GSSpace)
public:
    GSSpace();

    // A number v sets the minimum width or height to v × 2.5.
    void setWidth(float width);
    void setHeight(float height);
    Size minimumSizeForContent() override { return size_; }

private:
    Size size_;
};
