#pragma once

#include "Facetta/LayoutViews/GSBox.h"

// A box without border or title whose content view always fills it: at every drawing the content
// view takes the box's whole size at (0, 0) and draws the requested rectangle.
class SRAccessoryBox : public GSBox {
    OBJECT_CLASS(SRAccessoryBox)
public:
    SRAccessoryBox();
    void drawRect(const Rect& dirtyRect) override;
};
