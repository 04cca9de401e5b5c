/*
 * Keeps a window's frame, title, views and keyboard focus, and drives a Qt top-level widget to
 * match. The move and size methods end in setFrame, which places the widget, resizes the content
 * view and then tells the delegate and the observers. Showing, hiding and closing go through
 * orderFront, orderOut and close, which report to the shared application; that object also records
 * which window is key and which is main. The content view's widgets are attached late, usually on
 * first showing. Several methods hold a reference to the window while they run, because the calls
 * they make can drop the others.
 */
#include "Platform/Gui/Windows/Window.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Bridge/QtPaintDeviceContext.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPalette>

#include <algorithm>
#include <vector>

DEFINE_NOTIFICATION_NAME_TEXT(WindowDidBecomeKeyNotification, "NSWindowDidBecomeKeyNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowDidResignKeyNotification, "NSWindowDidResignKeyNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowDidBecomeMainNotification, "NSWindowDidBecomeMainNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowDidResignMainNotification, "NSWindowDidResignMainNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowWillCloseNotification, "NSWindowWillCloseNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowDidResizeNotification, "NSWindowDidResizeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(WindowDidMoveNotification, "NSWindowDidMoveNotification");

// Names ending in a colon belong to methods that take a sender; close and center take nothing. The
// strings are separate from the C++ names, so renaming a method here must leave its string alone.
DEFINE_CLASS(Window, Responder,
    c.keyAccessor("frame", &Window::frame);
    c.keyAccessor("title", &Window::title);
    c.keyAccessor("contentView", &Window::contentView);
    c.keyAccessor("delegate", &Window::delegate);
    c.keyAccessor("isVisible", &Window::isVisible);
    c.keyAccessor("isKeyWindow", &Window::isKeyWindow);
    c.keyAccessor("isMainWindow", &Window::isMainWindow);
    c.method("makeKeyAndOrderFront:", &Window::makeKeyAndOrderFront);
    c.method("orderFront:", &Window::orderFront);
    c.method("orderOut:", &Window::orderOut);
    c.method("performClose:", &Window::performClose);
    c.method("close", &Window::close);
    c.method("center", &Window::center);
    c.method("selectNextKeyView:", &Window::selectNextKeyView);
    c.method("selectPreviousKeyView:", &Window::selectPreviousKeyView););

// The origin stays put because the title bar lies above the content: a titled content of 400 x 300
// gives a frame of 400 x 322.
Rect Window::frameRectForContentRect(const Rect& contentRect, unsigned styleMask)
{
    Rect frame = contentRect;
    if (styleMask & TitledWindowMask)
        frame.size.height += TitleBarHeight;
    return frame;
}

// Undoes frameRectForContentRect, except that a titled frame lower than the title bar gives height
// 0 instead of a negative one: 10 - 22 becomes 0.
Rect Window::contentRectForFrameRect(const Rect& frameRect, unsigned styleMask)
{
    Rect content = frameRect;
    if (styleMask & TitledWindowMask)
        content.size.height = std::max(0.0, content.size.height - TitleBarHeight);
    return content;
}

Window::Window(Rect contentRect, unsigned styleMask) : styleMask_(styleMask), frame_(frameRectForContentRect(contentRect, styleMask))
{
    Application& application = Application::sharedApplication();
    native_ = std::make_unique<Native>(*this);
    title_ = String::string();
    // Set directly, since there is no earlier responder to ask. From here on the window itself
    // stands for "no view has the keyboard".
    firstResponder_ = this;
    native_->applyStyleMask(styleMask, takesKeyboard_);
    application.registerWindow(*this);
    // The temporary reference lasts until the end of this statement; by then contentView_ holds
    // its own.
    setContentView(make<View>(Rect {{0, 0}, contentRect.size}).get());
    applySizeLimits();
}

Window::~Window()
{
    // A view held elsewhere can outlive the window, so its links back are cut before the window
    // lets go of it.
    if (contentView_) {
        contentView_->setWindow(nullptr);
        contentView_->setNextResponder(nullptr);
    }
    contentView_ = nullptr;
    native_.reset();
}

void Window::setStyleMask(unsigned styleMask)
{
    // Read while the old mask still applies. The content rectangle stays where it is and the frame
    // changes around it: 300 points of content going from borderless to titled turn a frame height
    // of 300 into 322.
    Rect content = contentRectForFrame();
    styleMask_ = styleMask;
    frame_ = frameRectForContentRect(content, styleMask);
    native_->applyStyleMask(styleMask, takesKeyboard_);
    applySizeLimits();
}

void Window::setTakesKeyboard(bool takes)
{
    takesKeyboard_ = takes;
    native_->applyStyleMask(styleMask_, takes);
}

void Window::setMinSize(Size size)
{
    minSize_ = size;
    applySizeLimits();
}

void Window::setMaxSize(Size size)
{
    maxSize_ = size;
    applySizeLimits();
}

void Window::applySizeLimits()
{
    // The limits are kept as frame sizes, but the native side wants content sizes. The default
    // minimum of 1 x 1 becomes 1 x 0 for a titled window.
    native_->minContentSize = contentRectForFrameRect(Rect {{0, 0}, minSize_}, styleMask_).size;
    native_->maxContentSize = contentRectForFrameRect(Rect {{0, 0}, maxSize_}, styleMask_).size;
    native_->resizable = (styleMask_ & ResizableWindowMask) != 0;
    native_->place(contentRectForFrame());
}

void Window::setFrame(Rect frame, bool display)
{
    Rect oldFrame = frame_;
    // The new frame is stored first because contentRectForFrame computes from it. Notifications
    // come last, so a handler that asks for the frame or the content view finds both already
    // changed. The size limits are not applied here.
    frame_ = frame;
    Rect content = contentRectForFrame();
    native_->place(content);
    if (contentView_)
        contentView_->setFrame(Rect {{0, 0}, content.size});
    if (display && contentView_)
        contentView_->displayIfNeeded();
    frameDidChange(oldFrame);
}

void Window::frameDidChange(Rect oldFrame)
{
    // Setting an equal frame posts nothing and saves nothing. A change of both size and origin
    // posts the resize before the move.
    if (oldFrame.size != frame_.size)
        postWindowNotification(WindowDidResizeNotification, &WindowDelegate::windowDidResize);
    if (oldFrame.origin != frame_.origin)
        postWindowNotification(WindowDidMoveNotification, &WindowDelegate::windowDidMove);
    if (oldFrame != frame_)
        saveAutosaveFrame();
}

void Window::setFrameOrigin(Point origin)
{
    setFrame(Rect {origin, frame_.size}, true);
}

void Window::setFrameTopLeftPoint(Point topLeft)
{
    // The origin is the bottom left corner, so a top at y 500 with a height of 322 puts it at y
    // 178.
    setFrame(makeRect(topLeft.x, topLeft.y - frame_.size.height, frame_.size.width, frame_.size.height), true);
}

// For content at y 100 and 300 high, a new height of 200 moves y to 200, so the top remains at
// 400.
void Window::setContentSize(Size size)
{
    Rect content = contentRectForFrame();
    // The top edge stays where it is.
    content.origin.y += content.size.height - size.height;
    content.size = size;
    setFrame(frameRectForContentRect(content, styleMask_), true);
}

void Window::setContentMinSize(Size size)
{
    // Stored as a frame size under the present mask: 200 x 100 for a titled window is kept as 200
    // x 122, and applySizeLimits takes the 22 off again. A later change of mask keeps the frame
    // limit, so the content limit shifts.
    setMinSize(frameRectForContentRect(Rect {{0, 0}, size}, styleMask_).size);
}

void Window::setContentMaxSize(Size size)
{
    setMaxSize(frameRectForContentRect(Rect {{0, 0}, size}, styleMask_).size);
}

void Window::center()
{
    Ref<Screen> screen = Screen::mainScreen();
    if (!screen)
        return;
    Rect visible = screen->visibleFrame();
    // A visible frame at (0, 40) of 1920 x 1040 has its middle at (960, 560), so a 400 x 322
    // window goes to (760, 399).
    setFrameOrigin(makePoint(visible.midX() - frame_.size.width / 2, visible.midY() - frame_.size.height / 2));
}

Rect Window::constrainFrameRect(Rect frame, const Screen* screen) const
{
    if (!screen || !(styleMask_ & TitledWindowMask))
        return frame;
    Rect visible = screen->visibleFrame();
    // The top is taken before the height can shrink, so a window that gets shorter hangs from its
    // old top edge or from the limit, whichever is lower. With the room ending at y 1040 and no
    // menu bar, a 322-high frame at y 800 has its top at 1122 and moves to y 718. The sides and
    // the bottom may still lie outside the screen.
    double top = frame.maxY();
    if ((styleMask_ & ResizableWindowMask) && frame.size.height > visible.size.height)
        frame.size.height = std::max(visible.size.height, minSize_.height);
    // The window layer shows the menu bar between the title bar and the content.
    frame.origin.y = std::min(top, visible.maxY() - native_->menuBarHeight()) - frame.size.height;
    return frame;
}

Ref<String> Window::title() const
{
    return title_;
}

void Window::setTitle(const String& title)
{
    // A new string is made from the characters, so the window does not keep the caller's object.
    title_ = String::withCharacters(title.characters());
    showTitle();
}

void Window::showTitle()
{
    // The mark goes only into the text handed to Qt; title_ is left as it was set. Both setTitle
    // and setDocumentEdited come here, so a change of either keeps the other's part.
    QString shown = qtString(*title());
    if (documentEdited_)
        shown += QStringLiteral(" *");
    native_->top->setWindowTitle(shown);
}

Ref<String> Window::representedFilename() const { return representedFilename_ ? representedFilename_ : String::string(); }

void Window::setRepresentedFilename(const String& path) { representedFilename_ = as<String>(path.copy()); }

void Window::setDocumentEdited(bool edited)
{
    if (documentEdited_ == edited)
        return;
    documentEdited_ = edited;
    showTitle();
}

QIcon qtIconForImage(Image* image)
{
    // No image, or one whose picture comes out null, gives an empty icon, and Qt then falls back
    // to the application's own.
    if (!image)
        return QIcon();
    const QImage picture = qtImageForBitmap(image->bitmap());
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

void Window::setIcon(Image* image)
{
    icon_ = image;
    native_->top->setWindowIcon(qtIconForImage(image));
}

void Window::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
    if (contentView_)
        contentView_->setNeedsDisplay(true);
}

void Window::setContentView(View* view)
{
    if (view == contentView_.get())
        return;
    if (contentView_) {
        // This can call back into the old view to make it resign, so it runs before the view loses
        // its window and next responder.
        viewWillLeaveWindow(*contentView_);
        // Asks only for a widget that already exists, so that removing a view that was not shown
        // makes none. To Qt a widget without a parent is a top-level window, hence the hiding
        // before it is cut loose.
        if (NativeView* old = contentView_->existingNativeView(); old && old->widget) {
            old->widget->hide();
            old->widget->setParent(nullptr);
        }
        contentView_->setWindow(nullptr);
        contentView_->setNextResponder(nullptr);
    }
    // The window takes its reference before removeFromSuperview, which may drop the last other
    // one.
    contentView_ = view;
    if (!view)
        return;
    view->removeFromSuperview();
    view->setFrame(Rect {{0, 0}, contentRectForFrame().size});
    view->setNextResponder(this);
    // The widgets of a hidden window's views are made when it is shown or one of them is asked for.
    if (visible_ || view->existingNativeView())
        attachContentNative(*this);
    view->setWindow(this);
    cursorRectsValid_ = false;
}

void attachContentNative(Window& window)
{
    View* view = window.contentView();
    if (!view)
        return;
    QWidget* area = contentAreaOfWindow(window);
    // nativeView makes the widget when there is none yet, unlike existingNativeView. A widget
    // already in the content area is left alone, so calling this again is harmless.
    QWidget* widget = view->nativeView().widget;
    if (widget->parentWidget() == area)
        return;
    widget->setParent(area);
    widget->setGeometry(0, 0, area->width(), area->height());
    // Qt hides a widget when its parent changes, so the visibility is set again from the view.
    widget->setVisible(!view->isHidden());
}

void Window::setDelegate(Object* delegate)
{
    // Nil passes and clears the delegate. A refused object leaves the previous delegate in place.
    if (delegate && !dynamic_cast<WindowDelegate*>(delegate)) {
        writeLogLine("Window: " + delegate->className() + " does not adopt WindowDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

WindowDelegate* Window::windowDelegate() const
{
    return dynamic_cast<WindowDelegate*>(delegate_.get());
}

void Window::postWindowNotification(const Key& name, void (WindowDelegate::*method)(Notification*))
{
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this));
    // The delegate hears before the observers. Because delegate_ is weak, a reference is held for
    // the call, in case the handler drops the last one. The call goes through
    // runCatchingExceptions so that an exception in the delegate does not cost the observers their
    // notification.
    if (WindowDelegate* delegate = windowDelegate()) {
        Ref<Object> keep(delegate_.get());
        runCatchingExceptions(*keep, name.utf8().c_str(), [&] { (delegate->*method)(notification.get()); });
    }
    NotificationCenter::defaultCenter().postNotification(notification);
}

void Window::makeKeyAndOrderFront(Object* sender)
{
    // Showing comes first because canBecomeMainWindow demands a visible window; in the reverse
    // order a hidden one would not become main.
    orderFront(sender);
    makeKeyWindow();
    makeMainWindow();
}

void Window::orderFront(Object* sender)
{
    Ref<Window> keep(this);
    if (!visible_) {
        // Set before the application is told and before setFrame posts notifications, so handlers
        // see the window as visible and a nested orderFront does not start the showing again.
        visible_ = true;
        Application::sharedApplication().windowDidOrderIn(*this);
        // The frame is fitted to the screen only when the window goes from hidden to shown; a
        // visible one may be put anywhere. The native side is placed below even if the frame did
        // not change.
        Rect constrained = constrainFrameRect(frame_, Screen::mainScreen().get());
        if (constrained != frame_)
            setFrame(constrained, false);
        native_->place(contentRectForFrame());
        // A desktop activates a window it shows; that makes no key window.
        Application::sharedApplication().nativeActivationAsked(*this);
        // setContentView leaves out the widgets of a hidden window, so they are attached here,
        // just before the window appears.
        attachContentNative(*this);
        native_->top->show();
        return;
    }
    if (native_->top->isMinimized())
        native_->top->showNormal();
    native_->top->raise();
}

void Window::miniaturize(Object* sender)
{
    Ref<Window> keep(this);
    // Marks a hidden window visible, without which isMiniaturized would answer false. A window
    // that is already minimized is restored for a moment and minimized again.
    orderFront(sender);
    native_->top->showMinimized();
}

bool Window::isMiniaturized() const { return visible_ && native_->top && native_->top->isMinimized(); }

void Window::orderOut(Object* sender)
{
    if (!visible_)
        return;
    // The application's hold on the window lasts only while it is on screen, so windowDidOrderOut
    // may release the last other reference.
    Ref<Window> keep(this);
    visible_ = false;
    native_->top->hide();
    Application::sharedApplication().windowDidOrderOut(*this);
}

void Window::makeKeyWindow()
{
    if (!canBecomeKeyWindow())
        return;
    Application& application = Application::sharedApplication();
    // The desktop may have activated another window meanwhile without the program taking it for
    // key (its activation came while one the program asked for was pending): ask again.
    if (application.keyWindow() == this && visible_ && !native_->top->isActiveWindow()) {
        application.nativeActivationAsked(*this);
        native_->top->activateWindow();
        return;
    }
    application.setKeyWindow(this);
}

void Window::makeMainWindow()
{
    if (!canBecomeMainWindow())
        return;
    Application::sharedApplication().setMainWindow(this);
}

bool Window::isKeyWindow() const
{
    // Asks for an application without creating one; when there is none, the answer is false.
    Application* application = Application::existingApplication();
    return application && application->keyWindow() == this;
}

bool Window::isMainWindow() const
{
    Application* application = Application::existingApplication();
    return application && application->mainWindow() == this;
}

bool Window::canBecomeKeyWindow()
{
    // Visibility plays no part here, unlike for the main window. A mask of 8 (resizable) is
    // enough, while 2 (closable) alone is not.
    return takesKeyboard_ || (styleMask_ & (TitledWindowMask | ResizableWindowMask)) != 0;
}

bool Window::canBecomeMainWindow()
{
    return visible_ && (styleMask_ & TitledWindowMask) != 0;
}

void Window::becomeKeyWindow()
{
    // A window the desktop activated itself is not asked again: that would answer every activation
    // with another and let two windows take turns for ever.
    if (!native_->top->isActiveWindow())
        native_->top->activateWindow();
    // The initial view is used only while no view has the keyboard, so a window that becomes key
    // again keeps the field that was in use. The notification follows, when the focus is settled.
    if (auto* view = as<View>(firstResponder()); !view && initialFirstResponder())
        makeFirstResponder(initialFirstResponder());
    postWindowNotification(WindowDidBecomeKeyNotification, &WindowDelegate::windowDidBecomeKey);
}

void Window::resignKeyWindow()
{
    postWindowNotification(WindowDidResignKeyNotification, &WindowDelegate::windowDidResignKey);
}

void Window::becomeMainWindow()
{
    postWindowNotification(WindowDidBecomeMainNotification, &WindowDelegate::windowDidBecomeMain);
}

void Window::resignMainWindow()
{
    postWindowNotification(WindowDidResignMainNotification, &WindowDelegate::windowDidResignMain);
}

void Window::performClose(Object* sender)
{
    // Three checks can stop the closing, in this order: the mask, the delegate, and the view being
    // edited. Calling close directly skips the first two and ignores a refusal by the third. Once
    // makeFirstResponder has succeeded here, its repetition in close returns at once, since the
    // window is then already first responder.
    Ref<Window> keep(this);
    if (!(styleMask_ & ClosableWindowMask)) {
        Application::beep();
        return;
    }
    if (WindowDelegate* delegate = windowDelegate(); delegate && !delegate->windowShouldClose(this))
        return;
    // A field whose text is refused keeps the window open, editing.
    if (!makeFirstResponder(this))
        return;
    close();
}

void Window::close()
{
    Ref<Window> keep(this);
    // The edit under way is taken when its text can stand; closing goes on either way.
    makeFirstResponder(this);
    // Posted while the window still has its frame and its place on screen, so handlers can use
    // them. For a hidden window orderOut returns early, but windowDidClose is still called.
    postWindowNotification(WindowWillCloseNotification, &WindowDelegate::windowWillClose);
    saveAutosaveFrame();
    orderOut(nullptr);
    Application::sharedApplication().windowDidClose(*this);
}

FieldEditor* Window::fieldEditor(bool createIfNeeded, Object* forObject)
{
    // Without createIfNeeded the answer is nil until some earlier call has made the editor; after
    // that the same one is returned for any object.
    if (!fieldEditor_ && createIfNeeded)
        fieldEditor_ = make<FieldEditor>();
    return fieldEditor_.get();
}

bool Window::makeFirstResponder(Responder* responder)
{
    Responder* current = firstResponder();
    if (responder == current)
        return true;
    // A refusal here changes nothing: the current responder keeps the keyboard. The window itself
    // is not asked to resign, and a responder that has since been destroyed reads as nil through
    // the weak reference.
    if (current && current != this && !current->resignFirstResponder())
        return false;
    if (!responder || responder == this) {
        firstResponder_ = this;
        native_->top->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The old responder has already resigned, so when the new one declines, the window takes over
    // and not the old one. A false result therefore has two meanings, and callers that care must
    // look at firstResponder. During becomeFirstResponder, firstResponder still gives the old one.
    if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) {
        firstResponder_ = this;
        native_->top->setFocus(Qt::OtherFocusReason);
        return false;
    }
    firstResponder_ = responder;
    // Qt's keyboard focus is moved to match, and nativeView makes the widget if the view has none
    // yet.
    if (auto* view = as<View>(responder))
        view->nativeView().widget->setFocus(Qt::OtherFocusReason);
    return true;
}

View* Window::initialFirstResponder() const
{
    return initialFirstResponder_.get();
}

void Window::setInitialFirstResponder(View* view)
{
    initialFirstResponder_ = view;
}

namespace {

// The first view along the window's key-view loop (by the step) that takes the keyboard: a view
// may be in the loop (a markup button) and still refuse to become first responder.
View* keyViewTakingFocus(View& start, View* (View::*step)() const)
{
    // The start counts as seen, so going all the way round without a taker gives nil. Remembering
    // each view also ends a loop that does not lead back to the start: from A through B and C to B
    // again, it stops at the second B.
    std::vector<const View*> seen {&start};
    for (View* view = (start.*step)(); view; view = (view->*step)()) {
        if (std::find(seen.begin(), seen.end(), view) != seen.end())
            return nullptr;
        if (view->acceptsFirstResponder())
            return view;
        seen.push_back(view);
    }
    return nullptr;
}

// The first view of the tree, depth first, that can take the keyboard; nil when none can.
View* firstFocusableView(View& view)
{
    // A view is tried before its subviews, so a container that takes the keyboard wins over the
    // fields inside it.
    if (view.canBecomeKeyView() && view.acceptsFirstResponder())
        return &view;
    for (const Ref<View>& subview : view.subviews()) {
        if (View* found = firstFocusableView(*subview))
            return found;
    }
    return nullptr;
}

} // namespace

void Window::selectKeyViewAlongLoop(View* (View::*step)() const)
{
    View* next = nullptr;
    // From a focused view the search begins at the one after it. When the window has the keyboard,
    // the initial view is itself the first candidate, and the loop is followed from there only if
    // it declines.
    if (auto* current = as<View>(firstResponder()))
        next = keyViewTakingFocus(*current, step);
    else if (View* initial = initialFirstResponder(); initial && initial->canBecomeKeyView() && initial->acceptsFirstResponder())
        next = initial;
    else if (initial)
        next = keyViewTakingFocus(*initial, step);
    // The window itself has the keyboard (nothing was focused yet): the loop starts again at the
    // first field, so Tab always comes back to the fields.
    if (!next && !as<View>(firstResponder()) && contentView_)
        next = firstFocusableView(*contentView_);
    // When nothing is found, the keyboard stays where it is. Even with a candidate, the current
    // view may refuse to resign and so keep it.
    if (next)
        makeFirstResponder(next);
}

void Window::selectNextKeyView(Object* sender)
{
    selectKeyViewAlongLoop(&View::nextValidKeyView);
}

void Window::selectPreviousKeyView(Object* sender)
{
    selectKeyViewAlongLoop(&View::previousValidKeyView);
}

void Window::viewWillLeaveWindow(View& view)
{
    // Both tests climb from a view to its ancestors, so this must run while the leaving view's
    // tree is still joined together.
    if (auto* responder = as<View>(firstResponder()); responder && responder->isDescendantOf(&view))
        makeFirstResponder(nullptr);
    if (View* down = mouseDownView_.get(); down && down->isDescendantOf(&view))
        mouseDownView_ = nullptr;
    cursorRectsValid_ = false;
}

void Window::invalidateCursorRectsForView(View* view)
{
    // One flag serves the whole window, so a change in one view invalidates the rectangles of the
    // others too.
    cursorRectsValid_ = false;
}

Point Window::mouseLocationOutsideOfEventStream() const
{
    // Reads the pointer as it is now, not as the last event reported it. Qt counts y down from the
    // top of the content area: in an area 300 high, a local y of 40 becomes 260. A pointer outside
    // the area gives coordinates below zero or beyond its size.
    QPoint global = QCursor::pos();
    QPoint local = native_->contentArea->mapFromGlobal(global);
    return makePoint(local.x(), native_->contentArea->height() - local.y());
}
