#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"
#include "Platform/Gui/Containers/SplitView.h"

// The "splitView" tag: panes side by side, or stacked from the top when "orientation" reads
// "vertical" in any case. The tag is the split view's delegate and lets every pane collapse.
class GSMarkupTagSplitView : public GSMarkupTagView, public SplitViewDelegate {
    OBJECT_CLASS(GSMarkupTagSplitView)
public:
    const Class* defaultPlatformObjectClass() const override;
    bool splitViewCanCollapseSubview(SplitView* splitView, View* subview) override { return true; }

protected:
    void platformObjectInit() override;
    // Every child that makes a view becomes a pane at its minimum size, in order.
    void platformObjectAfterInit() override;
};
