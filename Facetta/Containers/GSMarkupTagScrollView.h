#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"
#include "Platform/Gui/Text/TextViewDelegate.h"

// The "scrollView" tag: a scroll view of "width" by "height" (80 each when absent), which is also
// its minimum size, around the view of its first child. "borderType" is "none", "line", "bezel"
// or "groove" (a bezel otherwise); "hasHorizontalScroller" and "hasVerticalScroller" no hide a
// scroller. A first child that is no view tag is ignored, logged, and so are further children.
// The tag is the delegate of a text view document.
class GSMarkupTagScrollView : public GSMarkupTagView, public TextViewDelegate {
    OBJECT_CLASS(GSMarkupTagScrollView)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
    void platformObjectAfterInit() override;

private:
    void setUpDocument();
};
