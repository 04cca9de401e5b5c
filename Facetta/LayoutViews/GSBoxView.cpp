/*
 * Keeps a box view and its layout in step: registering a view wraps it in a content, adds it as a
 * subview and enters the content in the layout, so contents and layout entries share their
 * indexes. Questions of size, expandability and invalidation go to the layout, while key-view
 * questions are answered from the contents. A new frame goes to the layout first, and the view
 * then takes the frame the layout settled on.
 */
#include "Facetta/LayoutViews/GSBoxView.h"

#include "Facetta/Layout/GSBoxLayout.h"
#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSViewLayoutContent.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_NOTIFICATION_NAME_TEXT(GSViewDidMoveToWindowNotification, "NSViewDidMoveToWindowNotification");

DEFINE_CLASS(GSBoxView, View,
    c.method("setHasWindowMargin:", &GSBoxView::setHasWindowMargin););
DEFINE_CLASS(GSHBox, GSBoxView, );
DEFINE_CLASS(GSVBox, GSBoxView, );

GSBoxView::GSBoxView(std::unique_ptr<GSBoxLayout> layout)
    : layout_(std::move(layout))
{
    // The layout gives the children their frames, so the view's own autoresizing must not move
    // them as well.
    setAutoresizesSubviews(false);
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

GSBoxView::~GSBoxView() = default;

GSHBox::GSHBox()
    : GSBoxView(std::make_unique<GSBoxLayout>(GSLayoutHorizontal))
{
}

GSHBox::GSHBox(std::unique_ptr<GSBoxLayout> layout)
    : GSBoxView(std::move(layout))
{
}

GSVBox::GSVBox()
    : GSBoxView(std::make_unique<GSBoxLayout>(GSLayoutVertical))
{
}

GSVBox::GSVBox(std::unique_ptr<GSBoxLayout> layout)
    : GSBoxView(std::move(layout))
{
}

GSBoxViewInfo& GSBoxView::registerTagObject(const GSMarkupTagObject* tag, View& view)
{
    return registerView(view, tag ? tag->horizontalAlignment() : GSAutoLayoutAlignMin, tag ? tag->verticalAlignment() : GSAutoLayoutAlignMin);
}

GSBoxViewInfo& GSBoxView::registerView(View& view, int horizontalAlignment, int verticalAlignment)
{
    // The content lives on the heap, so the reference handed to the layout stays valid when the
    // vector grows.
    auto& content = *contents_.emplace_back(std::make_unique<GSViewLayoutContent>(view));
    addSubview(view);
    return registerContent(content, horizontalAlignment, verticalAlignment);
}

GSBoxViewInfo& GSBoxView::registerContent(GSViewLayoutContent& content, int horizontalAlignment, int verticalAlignment)
{
    return layout_->registerContent(content, horizontalAlignment, verticalAlignment);
}

void GSBoxView::replaceSubView(View& oldView, View& newView)
{
    auto found = findContentOfView(contents_, oldView);
    if (found == contents_.end())
        return;
    // Keeps the old view alive after its content is destroyed below, because its superview is
    // still asked to swap it out.
    Ref<View> keep(&oldView);
    auto index = static_cast<size_t>(found - contents_.begin());
    auto replacement = std::make_unique<GSViewLayoutContent>(newView);
    // The entry must point at the new content before the assignment destroys the old one.
    layout_->viewInfoAtIndex(index)->setContent(*replacement);
    *found = std::move(replacement);
    if (View* superview = oldView.superview())
        superview->replaceSubview(oldView, newView);
    invalidateMinimumSizeForContent();
}

const std::vector<std::unique_ptr<GSBoxViewInfo>>& GSBoxView::viewInfos() const { return layout_->viewInfos(); }

GSBoxViewInfo* GSBoxView::viewInfoAtIndex(size_t index) const noexcept { return layout_->viewInfoAtIndex(index); }

View* GSBoxView::viewAtIndex(size_t index) const noexcept
{
    return index < contents_.size() ? &contents_[index]->view() : nullptr;
}

void GSBoxView::setProportional(bool proportional) { layout_->setProportional(proportional); }

void GSBoxView::setHasWindowMargin(bool hasWindowMargin) { layout_->setHasWindowMargin(hasWindowMargin); }

bool GSBoxView::needsLayout() const noexcept { return layout_->needsFrame(); }

Size GSBoxView::minimumSizeForContent() { return layout_->minimumSizeForContent(); }

std::optional<bool> GSBoxView::expandabilityInDirection(int direction) { return layout_->expandabilityInDirection(direction); }

void GSBoxView::invalidateMinimumSizeForContent() { layout_->invalidateMinimumSizeForContent(); }

void GSBoxView::sizeToFitContent()
{
    setFrameSize(minimumSizeForContent());
    for (const auto& info : layout_->viewInfos())
        info->populateRectToView();
}

void GSBoxView::callSizeToFitOnTableViews()
{
    for (const auto& content : contents_)
        ::callSizeToFitOnTableViews(content->view());
}

View* GSBoxView::firstKeyView()
{
    return contents_.empty() ? nullptr : &contents_.front()->firstKeyView();
}

View* GSBoxView::lastKeyView()
{
    return contents_.empty() ? nullptr : &contents_.back()->lastKeyView();
}

// Links neighbours first, then the last child: with A, B and C, A leads to B, B to C, and C to
// next. With a null next, a vertical box leads C back to A. An empty box answers false, so the
// free function of the same name sets the box's own next key view instead.
bool GSBoxView::chainNextKeyView(View* next)
{
    if (contents_.empty())
        return false;
    for (size_t index = 0; index + 1 < contents_.size(); ++index)
        contents_[index]->chainNextKeyView(&contents_[index + 1]->firstKeyView());
    if (!next && closesKeyViewLoop())
        next = &contents_.front()->firstKeyView();
    contents_.back()->chainNextKeyView(next);
    return true;
}

void GSBoxView::setFrame(Rect frame)
{
    // On false neither the view's frame nor its display state is touched.
    if (!layout_->setLayoutFrameAndAnswer(frame))
        return;
    // Takes the layout's frame, since its size may differ from the requested one; the qualified
    // call avoids re-entering this override.
    View::setFrame(layout_->frame());
    setNeedsDisplay(true);
}

void GSBoxView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    NotificationCenter::defaultCenter().postNotificationName(GSViewDidMoveToWindowNotification, this);
}
