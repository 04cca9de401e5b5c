/*
 * Turns the tag's children into the panes of a split view. The first pass sets a starting frame,
 * the direction and the delegate; the second sizes each child's view and registers it.
 */
#include "Facetta/Containers/GSMarkupTagSplitView.h"

#include "Facetta/Containers/GSSplitView.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagSplitView, GSMarkupTagView, c.adopts<SplitViewDelegate>(););

const Class* GSMarkupTagSplitView::defaultPlatformObjectClass() const { return &GSSplitView::staticClass(); }

void GSMarkupTagSplitView::platformObjectInit()
{
    GSMarkupTagView::platformObjectInit();
    auto* splitView = as<GSSplitView>(existingPlatformObject());
    if (!splitView)
        return;
    splitView->setFrame(makeRect(0, 0, 100, 110));
    // The markup's "vertical" stacks the panes (horizontal dividers); the platform's vertical split
    // view puts them side by side.
    auto orientation = valueForAttribute("orientation");
    // "Vertical" matches once in upper case and gives false; an absent attribute or any other text
    // gives true.
    splitView->setVertical(!orientation || orientation->uppercaseString()->utf8() != "VERTICAL");
    splitView->setDelegate(this);
}

void GSMarkupTagSplitView::platformObjectAfterInit()
{
    auto* splitView = as<GSSplitView>(existingPlatformObject());
    if (!splitView)
        return;
    for (const auto& child : tagObjects()) {
        // A child that makes no view is skipped, so pane indexes can differ from child indexes: if
        // the second of three makes none, the third becomes pane 1.
        if (auto* pane = as<View>(child->platformObject())) {
            pane->setFrameSize(::minimumSizeForContent(*pane));
            splitView->registerTagObject(child.get(), *pane);
        }
    }
}
