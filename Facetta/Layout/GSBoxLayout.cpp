/*
 * Measures and places the entries of one box through two managers, one along the main direction
 * and one across it. Measuring combines the main manager's minimum length with the cross manager's
 * minimum other length and caches the result until an invalidation. Laying out raises the frame to
 * that cached minimum, lets both managers force their lengths, keeps the size they answer and then
 * hands the entries their frames, which re-enters this code for nested boxes.
 */
#include "Facetta/Layout/GSBoxLayout.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Layout/GSAutoLayoutManager.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"

#include <algorithm>

namespace {

// A layout re-enters once per nesting level; markup deeper than this is not laid out further.
constexpr int MaximumBoxLayoutDepth = 256;
thread_local int boxLayoutDepth = 0;

// Ties the count to the scope of one layout, so an exception restores it as well. Copying is ruled
// out because each copy would decrement once more.
struct BoxLayoutDepthGuard {
    BoxLayoutDepthGuard() { ++boxLayoutDepth; }
    ~BoxLayoutDepthGuard() { --boxLayoutDepth; }
    BoxLayoutDepthGuard(const BoxLayoutDepthGuard&) = delete;
    BoxLayoutDepthGuard& operator=(const BoxLayoutDepthGuard&) = delete;
};

} // namespace

GSBoxLayout::GSBoxLayout(int mainDirection)
    : mainDirection_(mainDirection)
    , hLayoutManager_(std::make_unique<GSAutoLayoutManager>(*this, GSLayoutHorizontal))
    , vLayoutManager_(std::make_unique<GSAutoLayoutManager>(*this, GSLayoutVertical))
{
}

GSBoxLayout::~GSBoxLayout() = default;

GSBoxViewInfo& GSBoxLayout::registerContent(GSLayoutContent& content, int horizontalAlignment, int verticalAlignment)
{
    // Each entry has its own allocation, so the returned reference stays valid when the vector
    // grows.
    return *viewInfos_.emplace_back(std::make_unique<GSBoxViewInfo>(content, horizontalAlignment, verticalAlignment));
}

GSBoxViewInfo* GSBoxLayout::viewInfoAtIndex(size_t index) const noexcept
{
    return index < viewInfos_.size() ? viewInfos_[index].get() : nullptr;
}

GSAutoLayoutManager& GSBoxLayout::mainManager() const noexcept
{
    return mainDirection_ == GSLayoutHorizontal ? *hLayoutManager_ : *vLayoutManager_;
}

GSAutoLayoutManager& GSBoxLayout::crossManager() const noexcept
{
    return mainDirection_ == GSLayoutHorizontal ? *vLayoutManager_ : *hLayoutManager_;
}

// The former manager is destroyed, so references to it end here and settings made on it are not
// carried over.
void GSBoxLayout::replaceHLayoutManager(std::unique_ptr<GSAutoLayoutManager> manager)
{
    hLayoutManager_ = std::move(manager);
}

void GSBoxLayout::setProportional(bool proportional)
{
    mainManager().setProportional(proportional);
}

void GSBoxLayout::setHasWindowMargin(bool hasWindowMargin)
{
    // The cached minimum already holds the margins, so it has to be measured again.
    minimumSizeForContentValid_ = false;
    hLayoutManager_->setHasWindowMargin(hasWindowMargin);
    vLayoutManager_->setHasWindowMargin(hasWindowMargin);
}

void GSBoxLayout::storeMinimumSize(Size size) noexcept
{
    minimumSizeForContent_ = size;
    minimumSizeForContentValid_ = true;
}

Size GSBoxLayout::minimumSizeForContent()
{
    if (minimumSizeForContentValid_)
        return minimumSizeForContent_;
    double main = mainManager().minimumLength();
    double cross = crossManager().minimumOtherLength();
    // Main and cross swap places for a vertical box: main 120 and cross 80 give a size 80 wide and
    // 120 high.
    storeMinimumSize(mainDirection_ == GSLayoutHorizontal ? makeSize(main, cross) : makeSize(cross, main));
    return minimumSizeForContent_;
}

void GSBoxLayout::invalidateOwnMinimumSize() noexcept
{
    minimumSizeForContentValid_ = false;
    needsFrame_ = true;
    hLayoutManager_->invalidateExpandableViewInfos();
    vLayoutManager_->invalidateExpandableViewInfos();
}

void GSBoxLayout::invalidateMinimumSizeForContent()
{
    invalidateOwnMinimumSize();
    for (auto& info : viewInfos_)
        info->invalidateMinimumSizeForContent();
}

std::optional<bool> GSBoxLayout::expandabilityInDirection(int direction)
{
    auto& manager = direction == GSLayoutHorizontal ? *hLayoutManager_ : *vLayoutManager_;
    // Along the main direction one growing entry can take up the extra length; across it a single
    // fixed entry keeps the box from growing.
    if (direction == mainDirection_)
        return manager.atLeastOneViewInfoExpandable();
    return manager.allViewInfosExpandable();
}

Size GSBoxLayout::validatedFrameSize(Size size) const noexcept
{
    if (!minimumSizeForContentValid_)
        return size;
    // Each side is raised by itself: a minimum of 100 by 40 turns 80 by 60 into 100 by 60.
    return makeSize(std::max(size.width, minimumSizeForContent_.width), std::max(size.height, minimumSizeForContent_.height));
}

bool GSBoxLayout::setLayoutFrameAndAnswer(Rect frame)
{
    frame.size = validatedFrameSize(frame.size);
    // frame_ holds the size the managers answered, not the one requested, so a request the box did
    // not fill differs from it and is laid out again.
    if (frame == frame_ && !needsFrame_)
        return false;
    // With 256 layouts running on this thread the next one is refused before anything is stored,
    // so frame_ and needsFrame_ stay as they were.
    if (boxLayoutDepth >= MaximumBoxLayoutDepth) {
        SRLog("%@ is nested deeper than %d boxes and is not laid out", layoutDescription(), MaximumBoxLayoutDepth);
        return false;
    }
    BoxLayoutDepthGuard depth;
    double main = mainManager().forceLength(static_cast<float>(lengthForDirection(frame.size, mainDirection_)));
    int crossDirection = mainDirection_ == GSLayoutHorizontal ? GSLayoutVertical : GSLayoutHorizontal;
    double cross = crossManager().forceOtherLength(static_cast<float>(lengthForDirection(frame.size, crossDirection)));
    frame_ = Rect {frame.origin, mainDirection_ == GSLayoutHorizontal ? makeSize(main, cross) : makeSize(cross, main)};
    for (auto& info : viewInfos_)
        info->populateRectToView();
    needsFrame_ = false;
    return true;
}

std::string GSBoxLayout::layoutDescription() const
{
    return mainDirection_ == GSLayoutHorizontal ? "hbox" : "vbox";
}
