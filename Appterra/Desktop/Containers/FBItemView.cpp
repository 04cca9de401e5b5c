/*
 * Lays out, draws and handles the mouse for one item of a container. The item, image flag and cell
 * width have to be set, and the view placed in its container, before relayout, which asks for
 * title and image, builds the cells and stores their frames. drawRect works from these stored
 * results and asks for nothing anew, so a changed title or image shows after the next relayout.
 * Clicks, drags and deletions are passed to the container or its target.
 */
#include "Appterra/Desktop/Containers/FBItemView.h"

#include "Appterra/Desktop/Containers/ContainerLayout.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Appterra/Desktop/Containers/ItemViewMouse.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FBItemView, View,
    c.adopts<FBItemViewItemProtocol>();
    c.adopts<DraggingSource>();
    c.method("relayout", &FBItemView::relayout);
    c.method("delete:", &FBItemView::deleteItems);
    c.method("selectAll:", &FBItemView::selectAll););

namespace {

// The selection background behind selected icons, made with the first item view.
ImageCell& selectionBackgroundCell()
{
    // One cell serves the item views together, as it keeps no state of a single item; the frame is
    // passed in with each drawing call.
    static const Ref<ImageCell> cell = [] {
        auto made = make<ImageCell>();
        made->setImage(kitImageNamed("DBSelectedBackground").get());
        return made;
    }();
    return *cell;
}

// A bezel around the text row of a container without images: white when selected, grey otherwise.
void drawTextRowBezel(const Rect& rect, bool selected)
{
    (selected ? Color::whiteColor() : Color::colorWithDeviceWhite(0.85, 1))->set();
    BezierPath::fillRect(rect);
    Color::colorWithDeviceWhite(selected ? 0.5 : 0.4, 1)->set();
    // Drawn after the fill, which would otherwise cover its inner half. For a row 100 wide the
    // line runs from 0.5 to 99.5, inside the rectangle.
    BezierPath::strokeRect(makeRect(rect.origin.x + 0.5, rect.origin.y + 0.5, rect.size.width - 1, rect.size.height - 1));
}

} // namespace

FBItemView::FBItemView() : View(makeRect(0, 0, 10, 10))
{
    // The size has to be known before the first relayout, which passes it to the layout to place
    // icon and title. The frame of 10 by 10 is replaced there as well.
    backgroundFrame_.size = selectionBackgroundCell().cellSize();
}

FBItemView::~FBItemView() = default;

Image* FBItemView::defaultItemImage()
{
    static const Ref<Image> image = kitImageNamed("DBUnknown");
    return image.get();
}

void FBItemView::initWithItem(Object& item)
{
    item_ = &item;
}

FBContainerView* FBItemView::containerView() const
{
    // Null while the view has no superview or one of another class; the methods here check for
    // that.
    return as<FBContainerView>(superview());
}

void FBItemView::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // Only views that show are marked: a scrolled-away one draws its state when it comes back.
    if (!visibleRect().isEmpty())
        setNeedsDisplay(true);
}

void FBItemView::relayout()
{
    // The title may come from the container's delegate, so a relayout done before the view is in
    // its container misses that answer.
    textCell_ = make<Cell>(*itemTitle());
    textCell_->setAlignment(CenterTextAlignment);
    // Drawn in the font the cell's size is measured in, so the title fits its frame.
    textCell_->setFont(Font::userFontOfSize(12).get());
    if (hasImage_) {
        auto imageCell = make<ImageCell>();
        imageCell->setImage(as<Image>(itemImage().get()));
        imageCell->setAlignment(CenterTextAlignment);
        imageCell_ = imageCell;
    } else {
        // Dropping the cell is what switches the layout below and drawRect to the text row.
        imageCell_ = nullptr;
    }
    ItemViewFrames frames = imageCell_ ? itemViewFramesWithImage(textCell_->cellSize(), backgroundFrame_.size, imageCell_->cellSize())
                                       : itemViewFramesWithoutImage(textCell_->cellSize(), cellWidth_);
    textFrame_ = frames.text;
    // Without an image the two frames keep their old values, which drawRect does not read in that
    // case.
    if (imageCell_) {
        backgroundFrame_ = frames.background;
        imageFrame_ = frames.image;
    }
    // Sets the size alone; the origin stays where it was.
    setFrameSize(frames.size);
}

void FBItemView::drawRect(const Rect&)
{
    // Before the first relayout there are no cells or frames to draw from.
    if (!textCell_)
        return;
    if (imageCell_) {
        if (selected_) {
            // Background and white title field go down first, since text and icon are drawn over
            // them.
            selectionBackgroundCell().drawWithFrame(backgroundFrame_, *this);
            Color::whiteColor()->set();
            BezierPath::fillRect(textFrame_);
        }
    } else {
        // The row spans the cell width from x 0, not the title's own width, so short and long
        // titles get bezels of equal length in cells of equal width.
        drawTextRowBezel(makeRect(0, textFrame_.origin.y, cellWidth_, textFrame_.size.height), selected_);
    }
    textCell_->drawWithFrame(textFrame_, *this);
    if (imageCell_)
        imageCell_->drawWithFrame(imageFrame_, *this);
}

Ref<String> FBItemView::itemTitle()
{
    FBContainerView* container = containerView();
    // A source is passed over when it answers nil; an empty title counts as an answer and is shown
    // as it is.
    if (auto* delegate = dynamic_cast<FBContainerViewDelegate*>(container ? container->delegate() : nullptr))
        if (Ref<String> title = delegate->containerViewTitleForItem(container, item_.get()))
            return title;
    if (auto* described = dynamic_cast<FBItemViewItemProtocol*>(item_.get()))
        if (Ref<String> title = described->itemTitle())
            return title;
    return String::withUTF8("Untitled");
}

Ref<Object> FBItemView::itemImage()
{
    FBContainerView* container = containerView();
    // An object that is not an Image counts as no answer, so the search goes on. Callers can
    // therefore cast the result to Image, as relayout and mouseDown do.
    if (auto* delegate = dynamic_cast<FBContainerViewDelegate*>(container ? container->delegate() : nullptr))
        if (Ref<Object> image = delegate->containerViewImageForItem(container, item_.get()); as<Image>(image.get()))
            return image;
    if (auto* described = dynamic_cast<FBItemViewItemProtocol*>(item_.get()))
        if (Ref<Object> image = described->itemImage(); as<Image>(image.get()))
            return image;
    return Ref<Object>(defaultItemImage());
}

void FBItemView::mouseDown(Event* event)
{
    FBContainerView* container = containerView();
    if (!event || !container)
        return;
    // The calls below can lead to a reload that replaces the item views, so this view and its
    // container are held until the end.
    Ref<FBItemView> kept(this);
    Ref<FBContainerView> keptContainer(container);
    const uint64_t flags = event->modifierFlags();
    if (event->clickCount() == 2) {
        Ref<Object> target(container->target());
        // A missing target fails this cast too and ends in the beep and the log line. In both
        // cases the method returns without touching the selection.
        if (auto* doubleClickTarget = dynamic_cast<FBContainerViewDoubleClickTarget*>(target.get())) {
            doubleClickTarget->performDoubleActionsWithFlags(Number::numberWithUnsignedLongLong(flags).get());
            return;
        }
        Application::beep();
        SRLog("Warning: %@ does not respond to %@", target.get(), String::withUTF8("performDoubleActionsWithFlags:").get());
        return;
    }
    // Comes before the selection changes. The first press of a double click passes through here as
    // well, so an item hears of a single click before the double one.
    if (auto* described = dynamic_cast<FBItemViewItemProtocol*>(item_.get()))
        described->itemSingleClicked();
    selectItemViewForClick(*container, *this, flags);
    // Tested after the selection step, because the click may just have taken this view out of the
    // selection. A plain click ends here.
    if (!(flags & ControlKeyMask) || !selected_)
        return;
    Ref<Object> image = itemImage();
    // The types go into an array of their own, apart from the container's.
    trackItemDragOrRelease(*container, *this, *event, Array::withElements(container->pboardTypes()->elements()), *as<Image>(image.get()),
        ItemDragKind::ItemView);
}

void FBItemView::deleteItems(Object* sender)
{
    FBContainerView* container = containerView();
    auto* delegate = dynamic_cast<FBContainerViewDelegate*>(container ? container->delegate() : nullptr);
    if (!delegate || !delegate->isDeleteEnabled()) {
        Application::beep();
        return;
    }
    // The focus moves to the container first, as this view may be among those the deletion
    // removes. A delegate was found above, so the container is not null here.
    if (Window* window = this->window())
        window->makeFirstResponder(container);
    // A container that goes away before the next turn deletes nothing.
    RunLoop::performOnMainThread([weakContainer = WeakRef<FBContainerView>(container), keptSender = Ref<Object>(sender)] {
        // The delay lets this view's own action finish before it can be removed. The sender is
        // held strongly in the meantime.
        if (Ref<FBContainerView> alive = weakContainer.get())
            alive->deleteItems(keptSender.get());
    }, false);
}

void FBItemView::selectAll(Object* sender)
{
    if (FBContainerView* container = containerView())
        container->selectAll(sender);
}

// Heights are ignored: x 10 against 30 gives -1, while two views at the same x give 0 even in
// different rows.
int FBItemView::compareX(const FBItemView& other) const
{
    const double mine = frame().origin.x;
    const double theirs = other.frame().origin.x;
    if (mine < theirs)
        return -1;
    return mine > theirs ? 1 : 0;
}
