#pragma once

// The native side of a window. Include only in .cpp files of Platform/Gui.

#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

class Menu;

// The window's top-level widget: it hands the close box and the desktop's moves and resizes to its
// window. A window the desktop activates on its own (the window manager's keyboard switching)
// becomes key; the activations that echo the platform's own showing and activating change nothing
// (Application::windowActivatedByDesktop). A window losing the activation loses the pointer.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(Window& window);

    Window* window() const { return window_.get(); }
    // Set while the window itself places the widget, so that the resulting events change nothing.
    bool placing = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void frameMovedByDesktop();

    WeakRef<Window> window_;
};

struct Window::Native {
    explicit Native(Window& window);
    ~Native();

    // Places the top-level widget for the window's content rectangle, the menu bar above it, and
    // tells the desktop the sizes a person may give the window: the content's minimum and maximum
    // sizes for a resizable window (widened to hold the size the window has, which code may set
    // outside them), the present size for any other.
    void place(const Rect& contentRect);
    // The window's content rectangle from where the desktop put the widget.
    Rect contentRectFromWidget() const;
    int menuBarHeight() const;
    // The width the menu bar needs to show every title; 0 without one.
    int menuBarWidth() const;
    // Shows the menu as the menu bar, or none for nil.
    void setMenuBar(Menu* menu);
    // The desktop's decoration for the style: a title bar with the buttons the style has (close,
    // minimise, and zoom for a resizable window), or none for a borderless window, which refuses
    // the keyboard unless it takes it.
    void applyStyleMask(unsigned styleMask, bool takesKeyboard);

    QPointer<WindowWidget> top;
    QPointer<QWidget> contentArea;
    QPointer<QMenuBar> menuBar;
    // The limits place() passes to the desktop, in content sizes (Window keeps them up to date).
    Size minContentSize {1, 1};
    Size maxContentSize {1e7, 1e7};
    bool resizable = false;
};

// The height of the primary screen in pixels, which turns our screen coordinates into Qt's.
int primaryScreenHeight();
