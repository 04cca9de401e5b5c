#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <optional>

class View;

// What the markup's own views know better than the general measuring rule: their minimum size,
// how they fit, and their first and last key views. Views of the window layer that do not adopt
// it are measured by fitting them (per kind) and putting them back.
class GSSizedView {
public:
    virtual Size minimumSizeForContent() = 0;
    // Empty when the view leaves its expandability to its tag's alignment.
    virtual std::optional<bool> expandabilityInDirection(int direction) { return std::nullopt; }
    virtual void invalidateMinimumSizeForContent() {}
    virtual void sizeToFitContent() {}
    virtual void callSizeToFitOnTableViews() {}
    virtual View* firstKeyView() { return nullptr; }
    virtual View* lastKeyView() { return nullptr; }
    // A view made of further key views (a box) links them up to `next` and answers true; false
    // leaves `next` to the view itself.
    virtual bool chainNextKeyView(View* next) { return false; }

protected:
    ~GSSizedView() = default;
};

// The frame (or its size) with every coordinate raised to the next whole number.
void setBuckledFrame(View& view, Rect frame);
void setBuckledFrameSize(View& view, Size size);

// Fits the view to its content by its kind: a control by its own fitting (an implausible height
// corrected to 24), an empty text field as wide as "12345678900", a matrix to its largest cell, an
// image view to its image, a titled box around its content; any other view to 0 by 0.
void sizeToFitContent(View& view);
// The same rule by kind for any view, one adopting GSSizedView too (its natural size).
void sizeToFitByKind(View& view);
// The size the view fits to, measured without a trace: the frame is put back and no repaint or
// frame notification reaches anyone. A button adds 10 points of width.
Size minimumSizeForContent(View& view);
// The same measurement by kind for any view, one adopting GSSizedView too (its natural minimum).
Size measuredSizeByKind(View& view);
void callSizeToFitOnTableViews(View& view);
// The view itself unless the view names another.
View& firstKeyView(View& view);
View& lastKeyView(View& view);
// Makes `next` follow the view in the key-view loop; a box links its entries up to it.
void chainNextKeyView(View& view, View* next);

// The same for a view already told apart: `sized` is the view as a GSSizedView, nil when it is none.
Size minimumSizeForContent(View& view, GSSizedView* sized);
View& firstKeyView(View& view, GSSizedView* sized);
View& lastKeyView(View& view, GSSizedView* sized);
void chainNextKeyView(View& view, GSSizedView* sized, View* next);
