#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Responders/Responder.h"

#include <memory>

class Color;
class FieldEditor;
class Image;
class Notification;
class Screen;
class String;
class View;
class WindowDelegate;

DECLARE_NOTIFICATION_NAME(WindowDidBecomeKeyNotification);
DECLARE_NOTIFICATION_NAME(WindowDidResignKeyNotification);
DECLARE_NOTIFICATION_NAME(WindowDidBecomeMainNotification);
DECLARE_NOTIFICATION_NAME(WindowDidResignMainNotification);
DECLARE_NOTIFICATION_NAME(WindowWillCloseNotification);
DECLARE_NOTIFICATION_NAME(WindowDidResizeNotification);
DECLARE_NOTIFICATION_NAME(WindowDidMoveNotification);

// The window's decoration (styleMask).
enum WindowStyleMask : unsigned {
    BorderlessWindowMask = 0,
    TitledWindowMask = 1,
    ClosableWindowMask = 2,
    MiniaturizableWindowMask = 4,
    ResizableWindowMask = 8,
};

// A window on the screen: a frame in screen coordinates (points, origin at the bottom left of the
// main screen) holding a content rectangle; the frame is the content plus fixed insets (a title
// bar of 22 points on top of titled windows, nothing else). Window coordinates have their origin
// at the bottom left of the content, where the content view sits.
//
// Ownership: the window owns its content view (and so the view tree); its delegate is a back link.
// While on screen the application holds the window; closing a window that is released when closed
// lets it go once the event under way is dispatched, and with it every view.
class Window : public Responder {
    OBJECT_CLASS(Window)
public:
    static constexpr double TitleBarHeight = 22;

    Window(Rect contentRect, unsigned styleMask);
    ~Window() override;

    static Rect frameRectForContentRect(const Rect& contentRect, unsigned styleMask);
    static Rect contentRectForFrameRect(const Rect& frameRect, unsigned styleMask);

    unsigned styleMask() const { return styleMask_; }
    void setStyleMask(unsigned styleMask);
    // A window without title bar or resize corner becomes key only when it takes the keyboard (a
    // drawer holding text to type into).
    bool takesKeyboard() const { return takesKeyboard_; }
    void setTakesKeyboard(bool takes);
    Rect frame() const { return frame_; }
    Rect contentRectForFrame() const { return contentRectForFrameRect(frame_, styleMask_); }
    virtual void setFrame(Rect frame, bool display);
    void setFrameOrigin(Point origin);
    void setFrameTopLeftPoint(Point topLeft);
    void setContentSize(Size size);
    // The frame sizes a person may resize the window to (code may set any frame); the desktop
    // keeps to them.
    Size minSize() const { return minSize_; }
    void setMinSize(Size size);
    Size maxSize() const { return maxSize_; }
    void setMaxSize(Size size);
    void setContentMinSize(Size size);
    void setContentMaxSize(Size size);
    void center();
    // A titled window is shown with its title bar on the screen's visible frame, so it can be
    // moved: it moves down until its top fits, and a resizable one taller than the room shrinks.
    Rect constrainFrameRect(Rect frame, const Screen* screen) const;

    Ref<String> title() const;
    void setTitle(const String& title);
    // The mark of unsaved changes in the title bar.
    bool isDocumentEdited() const { return documentEdited_; }
    void setDocumentEdited(bool edited);
    // The path of the file the window shows; empty for none.
    Ref<String> representedFilename() const;
    void setRepresentedFilename(const String& path);
    Color* backgroundColor() const { return backgroundColor_.get(); }
    void setBackgroundColor(Color* color);
    // The picture the desktop shows for the window (title bar, task list); nil for the default.
    Image* icon() const { return icon_.get(); }
    void setIcon(Image* image);

    View* contentView() const { return contentView_.get(); }
    void setContentView(View* view);

    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt WindowDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);
    WindowDelegate* windowDelegate() const;

    // Showing, key and main.
    bool isVisible() const { return visible_; }
    void makeKeyAndOrderFront(Object* sender);
    void orderFront(Object* sender);
    void orderOut(Object* sender);
    // Shows the window only as the desktop's icon of it (its task list entry) until it is ordered
    // front again; a window not on screen comes on screen that way.
    void miniaturize(Object* sender);
    bool isMiniaturized() const;
    void makeKeyWindow();
    void makeMainWindow();
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow();
    virtual bool canBecomeMainWindow();
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    virtual void becomeMainWindow();
    virtual void resignMainWindow();

    // Closing. performClose asks the delegate (windowShouldClose:) like the close box does.
    virtual void performClose(Object* sender);
    virtual void close();
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }

    // First responder; keyboard focus follows it. nil makes the window itself first responder.
    Responder* firstResponder() const { return firstResponder_.get(); }
    bool makeFirstResponder(Responder* responder);
    View* initialFirstResponder() const;
    void setInitialFirstResponder(View* view);
    // The one text editor of the window's fields (made on first need when asked to create it).
    FieldEditor* fieldEditor(bool createIfNeeded, Object* forObject);
    void selectNextKeyView(Object* sender);
    void selectPreviousKeyView(Object* sender);

    // Frame autosave under a name in the user defaults ("NSWindow Frame <name>"). Setting a name
    // another window uses answers NO. A frame restored off every screen comes back onto the main
    // screen.
    bool setFrameAutosaveName(const String& name);
    Ref<String> frameAutosaveName() const;
    bool setFrameUsingName(const String& name);
    void saveFrameUsingName(const String& name);

    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    void setAcceptsMouseMovedEvents(bool accepts) { acceptsMouseMoved_ = accepts; }
    void invalidateCursorRectsForView(View* view);

    // Events: the application hands each event of the window here; it goes to the view under the
    // pointer (a click), the view that took the mouse down (drags, the release) or the first
    // responder (keys), after the window's tracking areas heard of it.
    virtual void sendEvent(Event& event);
    void keyDown(Event* event) override;
    // The next event of the window matching the mask (Application::nextEventMatchingMask).
    Ref<Event> nextEventMatchingMask(uint64_t mask);
    Ref<Event> nextEventMatchingMask(uint64_t mask, double untilSeconds, const Key& mode, bool dequeue);
    Point mouseLocationOutsideOfEventStream() const;

    // Called by a view leaving the window or hidden: it gives up first responder and the mouse.
    void viewWillLeaveWindow(View& view);

    // The native side (Private/QtGui.h).
    struct Native;
    Native& native() const { return *native_; }

private:
    void frameDidChange(Rect oldFrame);
    // Gives the keyboard to the next view along the key-view loop (by the step) that takes it.
    void selectKeyViewAlongLoop(View* (View::*step)() const);
    // Hands the size limits and the resizability to the native side and places it anew.
    void applySizeLimits();
    void postWindowNotification(const Key& name, void (WindowDelegate::*method)(Notification*));
    void sendMouseEvent(Event& event);
    void updateTrackingAreas(Event& event);
    void updateCursor(Point locationInWindow);
    void saveAutosaveFrame();

    unsigned styleMask_;
    bool takesKeyboard_ = false;
    Rect frame_;
    Size minSize_ {1, 1};
    Size maxSize_ {1e7, 1e7};
    Ref<View> contentView_;
    WeakRef<Object> delegate_;
    WeakRef<Responder> firstResponder_;
    WeakRef<View> initialFirstResponder_;
    WeakRef<View> mouseDownView_;
    Ref<String> title_;
    Ref<String> autosaveName_;
    Ref<Color> backgroundColor_;
    Ref<Image> icon_;
    Ref<FieldEditor> fieldEditor_;
    // The title with the mark of unsaved changes (" *") in the title bar.
    void showTitle();
    bool visible_ = false;
    bool documentEdited_ = false;
    Ref<String> representedFilename_;
    bool releasedWhenClosed_ = true;
    bool acceptsMouseMoved_ = false;
    bool cursorRectsValid_ = false;
    std::unique_ptr<Native> native_;
};
