#pragma once

#include "Facetta/Containers/GSPaneEntries.h"
#include "Facetta/Layout/GSBoxProtocol.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Containers/SplitView.h"

// The markup's split view: the platform sizes the panes, the box layout only asks the split view
// for its minimum size (the panes' minimum sizes and the dividers between them, measured anew on
// every call) and whether a pane can grow. One entry per pane, in markup order.
class GSSplitView : public SplitView, public GSSizedView, public GSBoxProtocol {
    OBJECT_CLASS(GSSplitView)
public:
    GSSplitView();
    explicit GSSplitView(Rect frame);
    ~GSSplitView() override;

    // Appends an entry for the view and adds it as the last pane.
    GSBoxViewInfo& registerTagObject(const GSMarkupTagObject* tag, View& view);
    // The entry of the old pane takes the new view, which takes its place; nothing is invalidated.
    // A view that is no pane's is logged.
    void replaceSubView(View& oldView, View& newView);
    const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const override { return entries_.viewInfos(); }
    GSBoxViewInfo* viewInfoAtIndex(size_t index) const noexcept { return entries_.viewInfoAtIndex(index); }
    bool isExpandableInDirection(int direction) const { return entries_.anyExpandableInDirection(direction); }

    // A pane less than a point high (collapsed, or never sized) is first given its minimum size.
    Size minimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override { return isExpandableInDirection(direction); }
    void invalidateMinimumSizeForContent() override { entries_.invalidateMinimumSizeForContent(); }
    void callSizeToFitOnTableViews() override { entries_.callSizeToFitOnTableViews(); }
    // The platform links the panes' key views; nothing follows the split view itself.
    void setupKeyViewChain() { setNextKeyView(nullptr); }

private:
    GSPaneEntries entries_;
};
