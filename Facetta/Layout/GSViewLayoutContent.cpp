/*
 * Lets a view take part in the layout as content, forwarding measurements, invalidations and
 * frames to it.
 */
#include "Facetta/Layout/GSViewLayoutContent.h"

#include "Facetta/Layout/GSViewSizing.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"

GSViewLayoutContent::GSViewLayoutContent(View& view)
    : view_(&view)
{
}

GSViewLayoutContent::~GSViewLayoutContent() = default;

Size GSViewLayoutContent::minimumSizeForContent()
{
    // The leading colons reach the free function, which this method's own name would otherwise
    // hide.
    return ::minimumSizeForContent(*view_);
}

std::optional<bool> GSViewLayoutContent::expandabilityInDirection(int direction)
{
    // Only a sized view can answer for itself; for other views the empty result leaves the
    // decision to the tag's alignment.
    if (auto* sized = dynamic_cast<GSSizedView*>(view_.get()))
        return sized->expandabilityInDirection(direction);
    return std::nullopt;
}

void GSViewLayoutContent::invalidateMinimumSizeForContent()
{
    if (auto* sized = dynamic_cast<GSSizedView*>(view_.get()))
        sized->invalidateMinimumSizeForContent();
}

void GSViewLayoutContent::setLayoutFrame(Rect frame)
{
    view_->setFrame(frame);
}

std::string GSViewLayoutContent::layoutDescription() const
{
    return view_->description()->utf8();
}
