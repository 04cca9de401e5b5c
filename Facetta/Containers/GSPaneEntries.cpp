/*
 * Keeps two parallel lists in which the same index means the same pane: contents that wrap the
 * views, and layout infos that each refer to one content. Every change must keep both lists in
 * step. Size and growth questions go through the infos, while the views are reached through the
 * contents.
 */
#include "Facetta/Containers/GSPaneEntries.h"

#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSViewLayoutContent.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Gui/Views/View.h"

#include <algorithm>

// Constructor and destructor are defined here because the header only declares the element types,
// and unique_ptr needs them complete to destroy them.
GSPaneEntries::GSPaneEntries() = default;

GSPaneEntries::~GSPaneEntries() = default;

GSBoxViewInfo& GSPaneEntries::registerTagObject(const GSMarkupTagObject* tag, View& view)
{
    // The content comes first because the info refers to it. Both live on the heap, so these
    // references survive growth of the vectors.
    auto& content = *contents_.emplace_back(std::make_unique<GSViewLayoutContent>(view));
    return *infos_.emplace_back(std::make_unique<GSBoxViewInfo>(content, tag ? tag->horizontalAlignment() : GSAutoLayoutAlignMin,
        tag ? tag->verticalAlignment() : GSAutoLayoutAlignMin));
}

GSBoxViewInfo* GSPaneEntries::viewInfoAtIndex(size_t index) const noexcept
{
    return index < infos_.size() ? infos_[index].get() : nullptr;
}

View& GSPaneEntries::viewAt(size_t index) const
{
    // An index out of range throws here, whereas viewInfoAtIndex answers null.
    return contents_.at(index)->view();
}

bool GSPaneEntries::replaceView(View& oldView, View& newView)
{
    auto found = findContentOfView(contents_, oldView);
    if (found == contents_.end())
        return false;
    auto replacement = std::make_unique<GSViewLayoutContent>(newView);
    // The info is moved to the new content before the old one is destroyed in the next step; the
    // reverse order would leave it referring to a dead object. The info itself stays, so
    // references handed out by registerTagObject remain valid.
    infos_[static_cast<size_t>(found - contents_.begin())]->setContent(*replacement);
    *found = std::move(replacement);
    return true;
}

bool GSPaneEntries::anyExpandableInDirection(int direction) const
{
    return std::any_of(infos_.begin(), infos_.end(), [&](const auto& info) { return info->isExpandableInDirection(direction); });
}

Size GSPaneEntries::largestMinimumSize() const
{
    // Width and height are maximised separately: entries of 200 by 50 and 100 by 80 give 200 by
    // 80, which is no single entry's size.
    Size largest;
    for (const auto& info : infos_) {
        largest.width = std::max<double>(largest.width, info->minimumLengthForDirection(GSLayoutHorizontal));
        largest.height = std::max<double>(largest.height, info->minimumLengthForDirection(GSLayoutVertical));
    }
    return largest;
}

void GSPaneEntries::invalidateMinimumSizeForContent()
{
    for (const auto& info : infos_)
        info->invalidateMinimumSizeForContent();
}

void GSPaneEntries::callSizeToFitOnTableViews() const
{
    for (const auto& content : contents_)
        ::callSizeToFitOnTableViews(content->view());
}
