/*
 * Pairs each pane the platform places with a layout entry, and adds up a minimum size from the
 * panes. Registering and replacing change both the entries and the subviews, which have to stay in
 * step.
 */
#include "Facetta/Containers/GSSplitView.h"

#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(GSSplitView, SplitView, );

GSSplitView::GSSplitView()
    : GSSplitView(Rect {})
{
}

GSSplitView::GSSplitView(Rect frame)
    : SplitView(frame)
{
    setAutoresizesSubviews(true);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

GSSplitView::~GSSplitView() = default;

GSBoxViewInfo& GSSplitView::registerTagObject(const GSMarkupTagObject* tag, View& view)
{
    auto& info = entries_.registerTagObject(tag, view);
    addSubview(view);
    return info;
}

void GSSplitView::replaceSubView(View& oldView, View& newView)
{
    // The entries own their views, so replacing the entry could release the old view while it is
    // still needed below.
    Ref<View> keep(&oldView);
    if (entries_.replaceView(oldView, newView) && oldView.superview() == this)
        replaceSubview(oldView, newView);
}

Size GSSplitView::minimumSizeForContent()
{
    double along = 0;
    double across = 0;
    for (size_t index = 0; index < entries_.count(); ++index) {
        View& pane = entries_.viewAt(index);
        Size minimum = ::minimumSizeForContent(pane);
        // Only the height is tested, but both lengths are set: a pane of 120 by 0 with a minimum
        // of 80 by 40 becomes 80 by 40.
        if (pane.frame().size.height < 1)
            pane.setFrameSize(minimum);
        along += isVertical() ? minimum.width : minimum.height;
        across = std::max(across, isVertical() ? minimum.height : minimum.width);
    }
    // Panes 100, 120 and 80 wide with dividers of 9 need 300 + 2 * 9 = 318.
    if (entries_.count() > 1)
        along += dividerThickness() * static_cast<double>(entries_.count() - 1);
    Size size = isVertical() ? makeSize(along, across) : makeSize(across, along);
    return makeSize(std::ceil(size.width), std::ceil(size.height));
}
