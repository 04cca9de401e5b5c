/*
 * Adapts a view to the interface through which a layout measures and places its entries. The cast
 * to GSSizedView is made once, at construction, and its result is passed to the sizing functions,
 * which fall back to general rules when it is null. A lookup by view serves callers that replace
 * an entry.
 */
#include "Facetta/LayoutViews/GSViewLayoutContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"

#include <algorithm>
#include <string>

GSViewLayoutContent::GSViewLayoutContent(View& view)
    : view_(&view)
    , sized_(dynamic_cast<GSSizedView*>(&view))
{
}

GSViewLayoutContent::~GSViewLayoutContent() = default;

Size GSViewLayoutContent::minimumSizeForContent()
{
    return ::minimumSizeForContent(*view_, sized_);
}

std::optional<bool> GSViewLayoutContent::expandabilityInDirection(int direction)
{
    // An empty answer leaves the decision to the tag's alignment.
    return sized_ ? sized_->expandabilityInDirection(direction) : std::nullopt;
}

void GSViewLayoutContent::invalidateMinimumSizeForContent()
{
    if (sized_)
        sized_->invalidateMinimumSizeForContent();
}

View& GSViewLayoutContent::firstKeyView() const { return ::firstKeyView(*view_, sized_); }

View& GSViewLayoutContent::lastKeyView() const { return ::lastKeyView(*view_, sized_); }

void GSViewLayoutContent::chainNextKeyView(View* next) const { ::chainNextKeyView(*view_, sized_, next); }

void GSViewLayoutContent::setLayoutFrame(Rect frame)
{
    view_->setFrame(frame);
}

std::string GSViewLayoutContent::layoutDescription() const
{
    return view_->description()->utf8();
}

// Compares addresses, so an equal but distinct view does not match. Callers must test for the end
// before using the result; the list of descriptions is built just for the log.
GSViewLayoutContents::iterator findContentOfView(GSViewLayoutContents& contents, const View& view)
{
    auto found = std::find_if(contents.begin(), contents.end(), [&](const auto& content) { return &content->view() == &view; });
    if (found == contents.end()) {
        std::string entries;
        for (const auto& content : contents)
            entries += (entries.empty() ? "" : ", ") + content->layoutDescription();
        SRLog("%@ not found in %@", &view, "(" + entries + ")");
    }
    return found;
}
