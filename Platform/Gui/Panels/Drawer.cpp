/*
 * Places a borderless window beside a parent window and keeps it there while open. Notifications
 * of the parent's moves and resizes lead to follow, which computes the frame from the parent, the
 * preferred edge and the content size; the parent's closing closes the drawer. Opening, resizing
 * and dragging go through follow as well, so the placement is decided in one place. A drag started
 * in the drawer's window arrives as a proposed size that the delegate may change.
 */
#include "Platform/Gui/Panels/Drawer.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Panels/DrawerDelegate.h"
#include "Platform/Gui/Panels/DrawerWindow.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_CLASS(Drawer, Responder,
    c.keyAccessor("state", &Drawer::state);
    c.method("open:", &Drawer::open);
    c.method("close:", &Drawer::close);
    c.method("toggle:", &Drawer::toggle););

Drawer::Drawer(Size contentSize, int preferredEdge)
    : window_(make<DrawerWindow>(*this, contentSize))
    , contentSize_(contentSize)
    , preferredEdge_(preferredEdge)
{
    // The drawer holds its own reference to the window and shows it again after closing.
    window_->setReleasedWhenClosed(false);
    window_->setContentView(make<View>(Rect {{0, 0}, contentSize}).get());
}

Drawer::~Drawer()
{
    // Someone else may still hold the window, so it is taken off the screen explicitly.
    if (window_->isVisible())
        window_->orderOut(nullptr);
}

Window* Drawer::parentWindow() const { return parent_.get(); }

void Drawer::setParentWindow(Window* window)
{
    // The observations of the earlier parent go first, so its moves or closing no longer affect
    // the drawer. With a null window none replace them, and open does nothing.
    moveObservation_.reset();
    resizeObservation_.reset();
    closeObservation_.reset();
    parent_ = window;
    if (!window)
        return;
    // The callbacks hold the drawer weakly, so observing the parent does not keep the drawer
    // alive.
    WeakRef<Drawer> weakThis(this);
    auto follow = [weakThis](Notification&) {
        if (Drawer* drawer = weakThis.get())
            drawer->follow();
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    moveObservation_ = std::make_unique<ObserverToken>(center.observe(&WindowDidMoveNotification, window, follow));
    resizeObservation_ = std::make_unique<ObserverToken>(center.observe(&WindowDidResizeNotification, window, follow));
    closeObservation_ = std::make_unique<ObserverToken>(center.observe(&WindowWillCloseNotification, window, [weakThis](Notification&) {
        if (Drawer* drawer = weakThis.get())
            drawer->close(nullptr);
    }));
}

void Drawer::setDelegate(Object* delegate)
{
    // Null passes and clears the delegate; a refused object leaves the earlier delegate in place.
    if (delegate && !dynamic_cast<DrawerDelegate*>(delegate)) {
        writeLogLine("Drawer: " + delegate->className() + " does not adopt DrawerDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

void Drawer::resizeContentsByDrag(Size proposedSize)
{
    auto* delegate = dynamic_cast<DrawerDelegate*>(delegate_.get());
    setContentSize(delegate ? delegate->drawerWillResizeContentsToSize(this, proposedSize) : proposedSize);
}

View* Drawer::contentView() const { return window_->contentView(); }

void Drawer::setContentView(View* view)
{
    window_->setContentView(view);
}

void Drawer::setContentSize(Size size)
{
    // A closed drawer only stores the size; follow applies it at the next opening.
    contentSize_ = size;
    follow();
}

void Drawer::open(Object* sender)
{
    if (!parent_.get() || state_ == DrawerOpenState)
        return;
    // The state comes first because follow does nothing unless the drawer is open, and the frame
    // is set before the window appears so that it does not show at its old place.
    state_ = DrawerOpenState;
    follow();
    window_->orderFront(this);
}

void Drawer::close(Object* sender)
{
    if (state_ == DrawerClosedState)
        return;
    state_ = DrawerClosedState;
    window_->orderOut(this);
}

void Drawer::toggle(Object* sender)
{
    if (state_ == DrawerOpenState)
        close(sender);
    else
        open(sender);
}

void Drawer::follow()
{
    Window* parent = parent_.get();
    if (!parent || state_ != DrawerOpenState)
        return;
    // Beside the parent's content along a side edge, as wide as the content along the others.
    Rect content = parent->contentRectForFrame();
    Rect frame;
    // Only one extent of the content size counts per edge. With parent content at (100, 100) sized
    // 400 by 300 and a content size of 150 by 200, the left edge gives x = 100 - 150 = -50, width
    // 150 and height 300; the right edge gives x = 500. Below and above, the parent's whole frame
    // is the limit, so the drawer does not cover a title bar.
    switch (preferredEdge_) {
    case MinXEdge:
        frame = makeRect(content.minX() - contentSize_.width, content.minY(), contentSize_.width, content.size.height);
        break;
    case MinYEdge:
        frame = makeRect(content.minX(), parent->frame().minY() - contentSize_.height, content.size.width, contentSize_.height);
        break;
    case MaxYEdge:
        frame = makeRect(content.minX(), parent->frame().maxY(), content.size.width, contentSize_.height);
        break;
    default:
        frame = makeRect(content.maxX(), content.minY(), contentSize_.width, content.size.height);
        break;
    }
    window_->setFrame(frame, true);
}
