#pragma once

#include "Platform/Gui/Views/View.h"

// A plain view whose y axis points down: the content view of windows built from element
// dictionaries, whose rectangles count from the top left.
class NSFlippedView : public View {
    OBJECT_CLASS(NSFlippedView)
public:
    using View::View;

    bool isFlipped() const override { return true; }
};
