#pragma once

// The Qt side of the window layer. Include only in .cpp files of Platform/Gui and its tests.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Gui/Events/Event.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class Image;
class QIcon;
class QMenuBar;
class String;
class QWindow;
class RunLoopBackend;
class View;
class Window;

struct Event::NativeEvent {
    std::unique_ptr<QEvent> event;
};

// Links a native widget back to its view. The view owns the widget and clears the link before the
// widget goes.
class ViewWidgetLink {
public:
    View* linkedView = nullptr;
};

// Paints the view's own drawing (drawRect) into the surface its widget paints on (the widget, or
// the viewport of a scrolling widget), for the surface's dirty rectangle.
void paintView(View& view, QWidget& surface, const QRect& dirty);

// The widget of a view: Base is QWidget for views that only draw, a Qt control for controls.
template <class Base>
class ViewWidget : public Base, public ViewWidgetLink {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Base::paintEvent(event);
        if (!linkedView)
            return;
        // A scrolling widget (a text editor) paints on its viewport, never on itself.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>)
            paintView(*linkedView, *this->viewport(), event->rect());
        else
            paintView(*linkedView, *this, event->rect());
    }
};

// A view's native side. `ownBehaviour` says whether the widget does something with input itself
// (a control): then a view's base event methods pass events to it.
struct NativeView {
    NativeView(QWidget* widget, ViewWidgetLink* link, bool ownBehaviour);
    ~NativeView();
    NativeView(const NativeView&) = delete;
    NativeView& operator=(const NativeView&) = delete;

    QPointer<QWidget> widget;
    ViewWidgetLink* link;
    bool ownBehaviour;
    // Where the view's whole rectangle lies in its widget's coordinates. A view larger than Qt's
    // widgets may be (a table of a million rows) gets a widget over the part its superview shows,
    // and its whole rectangle begins above or left of the widget.
    QPoint wholeOrigin;
    QSize wholeSize;
    // The native child that took the last mouse press: moves and the release go there too.
    QPointer<QWidget> mouseTarget;
};

// The one mapping from our geometry to Qt's: the widget rectangle of a frame given in a
// superview's bounds coordinates (the superview flipped or not). Edges round to the nearest pixel,
// so adjacent frames share their edge.
QRect qtRectForFrame(const Rect& frame, const Rect& superviewBounds, bool superviewFlipped);

// The application object of the window layer: a QApplication that catches what escapes any
// handler and routes input of our windows through the platform's event queue.
class QtApplication : public QApplication {
public:
    QtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Events delivered to anything but the run loop's own timer and notifiers: the backend's "own
    // events".
    uint64_t deliveredEvents() const { return deliveredEvents_; }
    // The parent of the run loop backend's timers and notifiers, whose events are not counted.
    QObject& runLoopObjects() { return runLoopObjects_; }

private:
    // Whether the input is for the window's menu bar or an open menu, which Qt handles itself.
    bool takenByMenus(Window& window, const QEvent& event);

    uint64_t deliveredEvents_ = 0;
    QObject runLoopObjects_;
    // The last press over a window went to its menu bar.
    bool menuBarPressed_ = false;
};

// Makes the QApplication on the platform named by QT_QPA_PLATFORM (else "offscreen" when no
// display is set). Raises InternalInconsistencyException when a QGuiApplication without widgets
// exists already (something drew before the application was made).
QtApplication& ensureQtApplication();

// The run loop's backend of a GUI process: Qt's dispatcher waits, with socket notifiers on the
// descriptors and a timer at the due date; dispatchPending runs the platform's queued input first.
std::unique_ptr<RunLoopBackend> makeQtRunLoopBackend(std::function<bool()> dispatchPending);

// Texts: both sides count UTF-16 code units.
// The image as a Qt icon; an empty icon for nil or an unreadable image.
QIcon qtIconForImage(Image* image);
QString qtString(const String& text);
QString qtString(const String* text);
// The text for a Qt widget that takes "&" as the mark of a keyboard shortcut (buttons, menus,
// tabs): every "&" doubled, so the text shows exactly as written.
QString qtLabelText(const String& text);
Ref<String> stringFromQt(const QString& text);

// Window side.
QWidget* topLevelWidgetOfWindow(const Window& window);
QWidget* contentAreaOfWindow(const Window& window);
QMenuBar* menuBarOfWindow(const Window& window);
Window* windowOfQWindow(const QObject* qtWindow);
QWidget* nativeWidgetOfView(View& view);
// Gives the window's content view its widget in the window's content area, made now with those of
// its subviews when the window had none yet (its content was set while it was hidden).
void attachContentNative(Window& window);

// Events: an event of the platform for a Qt input event to the window's top-level widget (its
// position in that widget's coordinates); nil for events the platform does not take.
Ref<Event> eventFromQtEvent(const QEvent& event, Window& window);
uint64_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromFlags(uint64_t flags);
// The Qt key of the platform's key code; 0 for a code no key of the table has.
int qtKeyFromKeyCode(uint16_t keyCode);
// A position in the window's top-level widget as a point of the window's base coordinates.
Point locationInWindow(const Window& window, QPointF position);
// Passes the event's Qt original to the view's native widget (or the native child under it).
void passEventToNativeWidget(NativeView& native, View& view, Event& event);
