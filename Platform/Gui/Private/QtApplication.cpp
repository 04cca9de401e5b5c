#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

#include <cstdlib>
#include <exception>
#include <string>

namespace {

bool isInputEventType(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

std::string receiverName(const QObject* receiver)
{
    if (!receiver)
        return "nothing";
    return receiver->metaObject()->className();
}

bool isDragEventType(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop;
}

bool isMouseEventType(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseMove;
}

bool isMenuBarNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

void logEscaped(const std::string& what, const QObject* receiver, QEvent* event)
{
    writeLogLine("Exception " + what + " in the handling of Qt event " + std::to_string(event ? int(event->type()) : -1) + " by "
        + receiverName(receiver));
}

} // namespace

QtApplication::QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        if (receiver != &runLoopObjects_ && (!receiver || receiver->parent() != &runLoopObjects_))
            ++deliveredEvents_;
        // Input to our windows becomes events of the platform, queued and dispatched in order,
        // except what the menu bar and the open menus take.
        if (receiver && receiver->isWindowType() && isInputEventType(event->type())) {
            if (Window* window = windowOfQWindow(receiver); window && !takenByMenus(*window, *event)) {
                Application& application = Application::sharedApplication();
                if (Ref<Event> translated = eventFromQtEvent(*event, *window))
                    application.postEvent(*translated, false);
                return true;
            }
        }
        // Drags over our windows go to the views registered for their types.
        if (isDragEventType(event->type()) && receiver && receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow()) {
            Window* window = windowOfQWindow(static_cast<QWidget*>(receiver)->windowHandle());
            if (window && handleDragEvent(*window, *event))
                return true;
        }
        return QApplication::notify(receiver, event);
    } catch (const Exception& exception) {
        logEscaped(exception.name() + " (" + exception.reason().utf8() + ")", receiver, event);
    } catch (const std::exception& exception) {
        logEscaped(exception.what(), receiver, event);
    } catch (...) {
        logEscaped("of unknown kind", receiver, event);
    }
    return false;
}

bool QtApplication::takenByMenus(Window& window, const QEvent& event)
{
    // An open menu takes every click and key, as the desktop's own menus do.
    if (QApplication::activePopupWidget())
        return true;
    QMenuBar* bar = menuBarOfWindow(window);
    if (!bar || !bar->isVisible() || event.type() == QEvent::Wheel)
        return false;
    if (!isMouseEventType(event.type())) {
        // Escape out of a menu leaves the bar with the keyboard, its title lit, for the arrows to
        // open the next menu; any other key ends that and is the window's, as if no menu had been
        // open (Ctrl+Q quits).
        if (!bar->hasFocus())
            return false;
        if (isMenuBarNavigationKey(static_cast<const QKeyEvent&>(event).key()))
            return true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::notify(bar, &escape);
        return false;
    }
    // A press on the bar gives the bar the clicks until the button is up again; a press in the
    // content keeps them there, also over the bar.
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    bool overBar = bar->geometry().contains(mouse.position().toPoint());
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        menuBarPressed_ = overBar;
        return overBar;
    case QEvent::MouseButtonRelease: {
        bool taken = menuBarPressed_;
        if (mouse.buttons() == Qt::NoButton)
            menuBarPressed_ = false;
        return taken;
    }
    default:
        // The pointer over the bar lights its titles.
        return menuBarPressed_ || (overBar && mouse.buttons() == Qt::NoButton);
    }
}

QtApplication& ensureQtApplication()
{
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        auto* application = dynamic_cast<QtApplication*>(existing);
        if (!application)
            throw InternalInconsistencyException("the window layer needs its own application object, but something made a Qt "
                                                 "application before it (drawing before Application::sharedApplication?)");
        return *application;
    }
    static int argumentCount = 1;
    static char programName[] = "tessarine";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* arguments[] = {programName, platformOption, offscreen, nullptr};
    // Without a display and without a platform named, windows live offscreen.
    bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && !hasDisplay)
        argumentCount = 3;
    // Nothing here uses a GLib main loop, and Qt's GLib dispatcher writes to its wake-up descriptor
    // at every posted event (each widget made posts one); the plain dispatcher writes once a wait.
    setenv("QT_NO_GLIB", "1", 0);
    auto* application = new QtApplication(argumentCount, arguments);
    application->setQuitOnLastWindowClosed(false);
    return *application;
}

Window* windowOfQWindow(const QObject* qtWindow)
{
    Application* application = Application::existingApplication();
    if (!application)
        return nullptr;
    for (auto& window : application->windows()) {
        QWidget* top = topLevelWidgetOfWindow(*window);
        if (top && top->windowHandle() == qtWindow)
            return window.get();
    }
    return nullptr;
}
