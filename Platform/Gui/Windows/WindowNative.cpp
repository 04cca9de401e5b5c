/*
 * Carries geometry, style and closing between a window and its Qt widgets. Outward, place(),
 * setMenuBar() and applyStyleMask() change the widgets; inward, the widget's events reach the
 * window through performClose, setFrame and the application. The placing flag keeps the two
 * directions apart, so that a placement does not come back as a move by the user. The window
 * measures y upwards from the bottom of the primary screen and Qt downwards from its top. The
 * top-level widget includes the menu bar, which the window's content rectangle leaves out, so both
 * conversions account for its height.
 */
#include "Platform/Gui/Windows/WindowNative.h"

#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuNative.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cmath>

int primaryScreenHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

WindowWidget::WindowWidget(Window& window) : window_(&window)
{
    // Native owns the widget and deletes it in its destructor; Qt must not do so on a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Drags reach the views registered for their types (Private/QtDragging.h).
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    // The window decides: its close box asks the delegate and closes through the platform. A
    // desktop that shows a close button on a window that has none (some keep it always) finds it
    // does nothing.
    event->ignore();
    // The strong reference keeps the window alive through performClose, whose delegate may let go
    // of it.
    if (Ref<Window> window = window_.strong(); window && (window->styleMask() & ClosableWindowMask))
        runCatchingExceptions(*window, "performClose:", [&] { window->performClose(nullptr); });
}

void WindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frameMovedByDesktop();
}

void WindowWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    frameMovedByDesktop();
}

void WindowWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    Ref<Window> window = window_.strong();
    Application* application = Application::existingApplication();
    // Activation changes can still arrive while the window or the application is going away.
    if (!window || !application)
        return;
    if (isActiveWindow())
        runCatchingExceptions(*window, "becomeKeyWindow", [&] { application->windowActivatedByDesktop(*window); });
    else
        application->windowLostPointer(*window);
}

// Turns a move or resize of the widget into a setFrame on the window. Events from place() and
// those of a hidden widget are ignored, as they are no act of the user.
void WindowWidget::frameMovedByDesktop()
{
    Ref<Window> window = window_.strong();
    if (placing || !window || !isVisible())
        return;
    Rect content = window->native().contentRectFromWidget();
    Rect frame = Window::frameRectForContentRect(content, window->styleMask());
    WindowDelegate* delegate = window->windowDelegate();
    if (delegate && frame.size != window->frame().size) {
        // The delegate decides the size a person's resizing gives; the top edge stays.
        Size granted = frame.size;
        runCatchingExceptions(*window, "windowWillResize:toSize:", [&] { granted = delegate->windowWillResizeToSize(window.get(), frame.size); });
        // The origin is the bottom edge. A frame at y 100 with height 400 has its top at 500; if
        // 300 is granted, y becomes 200 and the top is still 500.
        frame.origin.y += frame.size.height - granted.height;
        frame.size = granted;
    }
    if (frame != window->frame())
        runCatchingExceptions(*window, "setFrame:display:", [&] { window->setFrame(frame, true); });
    else if (frame.size != Window::frameRectForContentRect(content, window->styleMask()).size)
        window->native().place(window->contentRectForFrame());
}

Window::Native::Native(Window& window)
{
    top = new WindowWidget(window);
    // As a child of the top-level widget it is deleted along with it. Showing it now only means
    // that it appears when its parent does.
    contentArea = new QWidget(top);
    contentArea->show();
}

Window::Native::~Native()
{
    if (top) {
        top->hide();
        // Deferred, because the last reference to the window may go inside closeEvent, while Qt is
        // still working with this widget. The pointer is null if Qt has already deleted it.
        top->deleteLater();
    }
}

int Window::Native::menuBarHeight() const
{
    return menuBar ? menuBar->sizeHint().height() : 0;
}

int Window::Native::menuBarWidth() const
{
    return menuBar ? menuBar->sizeHint().width() : 0;
}

namespace {

// Rounds up so that a fraction of a point is not cut off, and clamps before the cast, since
// converting a double beyond the range of int is undefined.
int widgetLength(double points)
{
    return static_cast<int>(std::clamp(std::ceil(points), 0.0, double(QWIDGETSIZE_MAX)));
}

} // namespace

void Window::Native::place(const Rect& contentRect)
{
    QRect content = qtRectForFrame(contentRect, makeRect(0, 0, 0, primaryScreenHeight()), false);
    int menuHeight = menuBarHeight();
    // Covers the limits as well as the geometry, because changing either can send resize events at
    // once.
    top->placing = true;
    QSize minimum = content.size();
    QSize maximum = content.size();
    if (resizable) {
        // A window 100 wide with a minimum of 200 gets 100 as its lower limit; otherwise Qt would
        // force it to 200.
        minimum = minimum.boundedTo(QSize(widgetLength(minContentSize.width), widgetLength(minContentSize.height)));
        maximum = maximum.expandedTo(QSize(widgetLength(maxContentSize.width), widgetLength(maxContentSize.height)));
    }
    // Qt keeps a top level inside its limits, so they change before the geometry does.
    top->setMinimumSize(0, 0);
    top->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The menu bar lies above the content: content at Qt y 100, 400 high, under a bar of 25 gives
    // a widget at y 75, 425 high.
    top->setGeometry(content.x(), content.y() - menuHeight, content.width(), content.height() + menuHeight);
    top->setMinimumSize(minimum.width(), std::min(minimum.height() + menuHeight, QWIDGETSIZE_MAX));
    top->setMaximumSize(maximum.width(), std::min(maximum.height() + menuHeight, QWIDGETSIZE_MAX));
    top->placing = false;
    if (menuBar)
        menuBar->setGeometry(0, 0, content.width(), menuHeight);
    contentArea->setGeometry(0, menuHeight, content.width(), content.height());
    // The content view's widget fills the content area.
    for (QWidget* child : contentArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(0, 0, content.width(), content.height());
}

// The reverse of place(). On a screen 1080 high, a widget at y 75, 425 high with a bar of 25,
// gives a content y of 1080 - 75 - 425 = 580 and a height of 400.
Rect Window::Native::contentRectFromWidget() const
{
    QRect geometry = top->geometry();
    int menuHeight = menuBarHeight();
    double height = geometry.height() - menuHeight;
    return makeRect(geometry.x(), primaryScreenHeight() - geometry.y() - geometry.height(), geometry.width(), height);
}

void Window::Native::setMenuBar(Menu* menu)
{
    if (menuBar) {
        menuBar->hide();
        // Deleted later, since the change may come from an action of this very menu. Clearing the
        // pointer makes menuBarHeight() 0 at once. The content area keeps its place until the next
        // place().
        menuBar->deleteLater();
        menuBar = nullptr;
    }
    if (menu)
        menuBar = makeNativeMenuBar(*menu, *top);
}

void Window::Native::applyStyleMask(unsigned styleMask, bool takesKeyboard)
{
    Qt::WindowFlags flags = Qt::Window;
    if (styleMask == BorderlessWindowMask) {
        flags |= Qt::FramelessWindowHint;
        // Not key (canBecomeKeyWindow): a click leaves the keyboard with the window that has it.
        if (!takesKeyboard)
            flags |= Qt::WindowDoesNotAcceptFocus;
    } else {
        // CustomizeWindowHint turns off Qt's default decorations, so only the buttons added below
        // are asked for.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (styleMask & ClosableWindowMask)
            flags |= Qt::WindowCloseButtonHint;
        if (styleMask & MiniaturizableWindowMask)
            flags |= Qt::WindowMinimizeButtonHint;
        if (styleMask & ResizableWindowMask)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // Setting the flags hides the widget even when they are the same, so an unchanged style stops
    // here and avoids a flicker.
    if (top->windowFlags() == flags)
        return;
    // New flags take the widget off the screen.
    bool shown = top->isVisible();
    top->setWindowFlags(flags);
    if (shown)
        top->show();
}

QWidget* topLevelWidgetOfWindow(const Window& window)
{
    return window.native().top;
}

QWidget* contentAreaOfWindow(const Window& window)
{
    return window.native().contentArea;
}

QMenuBar* menuBarOfWindow(const Window& window)
{
    return window.native().menuBar;
}
