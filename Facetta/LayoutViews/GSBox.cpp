/*
 * Sizes a box from its client view and passes questions about growing and invalidations on to that
 * client. The minimum size is cached, so a change in the client shows only after an invalidation.
 */
#include "Facetta/LayoutViews/GSBox.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSBox, Box, );
DEFINE_CLASS(GSMarkupBoxContentView, View, );

GSBox::GSBox() = default;

void GSBox::setResizable(bool resizable) noexcept
{
    resizable_ = resizable;
    // Kept apart from the value, so that setting false also overrides a client that can grow.
    resizabilityManuallySet_ = true;
}

void GSBox::setupKeyViewChain()
{
    if (auto* client = clientView())
        ::chainNextKeyView(*client, nullptr);
}

Size GSBox::minimumSizeForContent()
{
    if (minimumSizeForContentValid_)
        return minimumSizeForContent_;
    // The size fitting would give, computed without moving the client.
    auto* sized = dynamic_cast<GSSizedView*>(clientView());
    // The client's minimum is enlarged by what the box adds around it; without a client the box's
    // present size serves as the minimum.
    if (sized)
        minimumSizeForContent_ = frameSizeForContentSize(sized->minimumSizeForContent());
    else
        minimumSizeForContent_ = clientView() ? frameSizeForContentSize(clientView()->frame().size) : frame().size;
    minimumSizeForContentValid_ = true;
    return minimumSizeForContent_;
}

std::optional<bool> GSBox::expandabilityInDirection(int direction)
{
    if (resizabilityManuallySet_)
        return resizable_;
    auto* client = dynamic_cast<GSSizedView*>(clientView());
    // An empty answer from the client becomes no, so the alignment of the box's tag is not
    // consulted.
    return client ? client->expandabilityInDirection(direction).value_or(false) : false;
}

void GSBox::invalidateMinimumSizeForContent()
{
    minimumSizeForContentValid_ = false;
    if (auto* client = dynamic_cast<GSSizedView*>(clientView()))
        client->invalidateMinimumSizeForContent();
}

View* GSMarkupBoxContentView::firstSubview() const
{
    return subviews().empty() ? nullptr : subviews().front().get();
}

void GSMarkupBoxContentView::sizeToFit()
{
    // Switched off during the resize so that the subviews keep their frames; it is on afterwards,
    // whatever it was before.
    setAutoresizesSubviews(false);
    auto* first = firstSubview();
    setFrameSize(first ? first->frame().size : Size {50, 50});
    setAutoresizesSubviews(true);
}
