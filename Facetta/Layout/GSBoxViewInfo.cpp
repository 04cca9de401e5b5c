/*
 * Links one child of a box to the layout arithmetic: managers read its minimum length and
 * alignment and write its location and length one direction at a time. Once both directions are
 * written, the collected rectangle goes to the content as its frame.
 */
#include "Facetta/Layout/GSBoxViewInfo.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Layout/GSLayoutContent.h"

GSBoxViewInfo::GSBoxViewInfo(GSLayoutContent& content, int horizontalAlignment, int verticalAlignment)
    : content_(&content)
    , horizontalAlignment_(horizontalAlignment)
    , verticalAlignment_(verticalAlignment)
{
}

void GSBoxViewInfo::setContent(GSLayoutContent& content)
{
    // Setting the same content again keeps its measurement.
    if (&content == content_)
        return;
    content_ = &content;
    minimumSizeForViewValid_ = false;
}

void GSBoxViewInfo::setLocationLengthForDirection(float location, float length, int direction) noexcept
{
    if (direction == GSLayoutHorizontal) {
        rect_.origin.x = location;
        rect_.size.width = length;
        return;
    }
    rect_.origin.y = location;
    rect_.size.height = length;
}

float GSBoxViewInfo::minimumLengthForDirection(int direction)
{
    if (!minimumSizeForViewValid_) {
        // One measurement serves both directions, so asking for the height after the width does
        // not measure the content again.
        minimumSizeForView_ = content_->minimumSizeForContent();
        minimumSizeForViewValid_ = true;
    }
    auto length = static_cast<float>(lengthForDirection(minimumSizeForView_, direction));
    // An excessive length is only logged; the caller still gets it unchanged.
    if (length > 100000) {
        auto description = "<GSBoxViewInfo: " + content_->layoutDescription() + ">";
        SRLog("%@ minimumLengthForDirection %d -> %f", description, direction, length);
        SRLog("_view %@", content_->layoutDescription());
    }
    return length;
}

void GSBoxViewInfo::invalidateMinimumSizeForContent()
{
    minimumSizeForViewValid_ = false;
    content_->invalidateMinimumSizeForContent();
}

bool GSBoxViewInfo::isExpandableInDirection(int direction) const
{
    // A definite answer from the content wins, even a no against an expand alignment; the
    // alignment decides only when the answer is empty.
    if (auto expandable = content_->expandabilityInDirection(direction))
        return *expandable;
    auto alignment = direction == GSLayoutHorizontal ? horizontalAlignment_ : verticalAlignment_;
    return alignment == GSAutoLayoutAlignExpand;
}

int GSBoxViewInfo::alignmentForDirection(int direction) const
{
    // Content that can grow is expanded whatever its tag says; on a no or an empty answer the
    // tag's alignment stands.
    if (content_->expandabilityInDirection(direction).value_or(false))
        return GSAutoLayoutAlignExpand;
    return direction == GSLayoutHorizontal ? horizontalAlignment_ : verticalAlignment_;
}

void GSBoxViewInfo::populateRectToView() const
{
    content_->setLayoutFrame(buckledEdges(rect_));
}
