/*
 * Feeds synthetic mouse, key and drop input to the Qt window behind a Window, and runs Qt's queue
 * and the run loop so that it takes effect. Functions that post just queue their input until
 * deliverPostedInput or a later pass of the loop, while those that press, release, move or click
 * deliver it themselves. Positions come in two kinds: points in the content, which
 * topLevelPosition shifts by the menu bar, and top-level points, which are used as they are.
 * Timers in the modal mode answer or end modal runs that block the caller.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Asking for winId() makes the native window if there is none yet; until then windowHandle() can
// be null.
QWindow& qtWindowOf(Window& window)
{
    QWidget* top = topLevelWidgetOfWindow(window);
    top->winId();
    return *top->windowHandle();
}

// The button is the one that changed and held is the state after the event, so a press has its
// button in both and a release in the first alone.
void postMouseAt(Window& window, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers modifiers)
{
    QWindow& qtWindow = qtWindowOf(window);
    QPointF global = qtWindow.mapToGlobal(local);
    auto* event = new QMouseEvent(type, local, local, global, button, held, modifiers);
    // Stamped when posted, as input is when it happens, so that clicks posted in a row count as
    // one double click however long the first one's work takes.
    event->setTimestamp(ulong(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()));
    // The queue takes ownership, so the event must come from new and is not deleted here.
    QCoreApplication::postEvent(&qtWindow, event);
}

void postMouse(Window& window, QEvent::Type type, double x, double y, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers modifiers)
{
    postMouseAt(window, type, topLevelPosition(window, x, y), button, held, modifiers);
}

// An action with the text "Save\tCtrl+S" is found as "Save". The first match wins, and null means
// there is none.
QAction* actionTitled(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* action : actions) {
        // A shortcut's text follows a tab.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == title)
            return action;
    }
    return nullptr;
}

} // namespace

// With a menu bar 20 high, the content point (10, 30) becomes (10, 50).
QPointF topLevelPosition(Window& window, double x, double y)
{
    return QPointF(x, y + window.native().menuBarHeight());
}

// The condition is tested before the clock, so one that already holds returns at once, and one
// that came true in the last pass still counts.
bool runUntil(const std::function<bool()>& condition, double seconds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        RunLoop::main().runOnce(0.05);
    }
    return true;
}

Ref<Window> makeShownWindow(Rect contentRect)
{
    auto window = make<Window>(contentRect, TitledWindowMask | ClosableWindowMask | ResizableWindowMask);
    window->makeKeyAndOrderFront(nullptr);
    QWidget* top = topLevelWidgetOfWindow(*window);
    // Waits for the window to be exposed, so that input posted by a test finds it on screen.
    runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
    return window;
}

void postMousePress(Window& window, double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    postMouse(window, QEvent::MouseButtonPress, x, y, button, button, modifiers);
}

void postMouseRelease(Window& window, double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    postMouse(window, QEvent::MouseButtonRelease, x, y, button, Qt::NoButton, modifiers);
}

void postMouseMove(Window& window, double x, double y, Qt::MouseButtons held)
{
    postMouse(window, QEvent::MouseMove, x, y, Qt::NoButton, held, Qt::NoModifier);
}

void postKey(Window& window, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, bool release)
{
    QCoreApplication::postEvent(&qtWindowOf(window), new QKeyEvent(release ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, modifiers, text));
}

// Sends the three events directly instead of posting them, so the result is known on return. The
// data stays the caller's. A drop that is not accepted is reported as IgnoreAction, whatever
// action it carries.
Qt::DropAction deliverDrop(Window& window, double x, double y, const QMimeData* data, Qt::DropActions offered)
{
    QPoint point = topLevelPosition(window, x, y).toPoint();
    QWidget* top = topLevelWidgetOfWindow(window);
    QDragEnterEvent enter(point, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &enter);
    QDragMoveEvent move(point, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &move);
    QDropEvent drop(point, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void deliverPostedInput()
{
    // Qt's queue goes first; one pass of the run loop without waiting then handles what that input
    // has set going.
    QCoreApplication::sendPostedEvents();
    RunLoop::main().runOnce(0);
}

void pressKey(Window& window, int qtKey)
{
    postKey(window, qtKey);
    postKey(window, qtKey, Qt::NoModifier, {}, true);
    deliverPostedInput();
}

// Takes an ASCII letter, where a capital adds Shift: 'S' becomes 's' with both modifiers, the key
// Key_A + 18 and the control character 19.
void pressCommandKey(Window& window, char letter)
{
    bool shifted = letter >= 'A' && letter <= 'Z';
    char lower = shifted ? char(letter - 'A' + 'a') : letter;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier | (shifted ? Qt::ShiftModifier : Qt::NoModifier);
    // Qt gives a letter typed with Ctrl as its control character.
    QString control(QChar(lower - 'a' + 1));
    postKey(window, Qt::Key_A + (lower - 'a'), modifiers, control);
    postKey(window, Qt::Key_A + (lower - 'a'), modifiers, control, true);
    deliverPostedInput();
}

void postText(Window& window, const QString& text)
{
    for (int index = 0; index < text.size(); ++index) {
        // A character outside the 16-bit range takes two units and must go out as one key press,
        // so index then skips the second.
        QString character = text.mid(index, text.at(index).isHighSurrogate() ? 2 : 1);
        index += static_cast<int>(character.size()) - 1;
        char16_t unit = character.at(0).unicode();
        // Qt's key codes for ASCII equal the upper-case character, so 'a' gives 0x41, which is
        // Key_A. Other text travels with key 0 and its string.
        int key = unit < 0x80 ? QChar(unit).toUpper().unicode() : 0;
        postKey(window, key, Qt::NoModifier, character);
        postKey(window, key, Qt::NoModifier, character, true);
    }
}

// Fires once. The timer is returned so that the caller can invalidate it when it is no longer
// wanted.
Ref<Timer> after(double seconds, const Key& mode, std::function<void()> block)
{
    auto timer = make<Timer>(seconds, false, [block = std::move(block)](Timer&) { block(); });
    RunLoop::main().addTimer(*timer, mode);
    return timer;
}

// Stops a modal run that is still going after 60 s, so a test goes on instead of hanging.
Ref<Timer> modalRunGuard(long code)
{
    return after(60, ModalPanelRunLoopMode, [code] { Application::sharedApplication().stopModalWithCode(code); });
}

// The command is expected to run a save panel modally, which blocks it, so the timer's block
// answers from inside that run. A null path cancels; "/tmp/a.txt" sets the directory "/tmp" and
// the name "a.txt". The result is the panel's title, or nothing if no panel was met.
std::optional<std::string> answeringSavePanel(const String* path, const std::function<void()>& command)
{
    std::optional<std::string> title;
    auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
        auto* panel = as<SavePanel>(Application::sharedApplication().modalWindow());
        // Leaves just this block; the modal run then goes on until the guard stops it.
        ASSERT_NE(panel, nullptr);
        title = panel->title()->utf8();
        if (!path) {
            panel->cancel(nullptr);
            return;
        }
        panel->setDirectory(*path->stringByDeletingLastPathComponent());
        panel->setNameFieldStringValue(*path->lastPathComponent());
        panel->ok(nullptr);
    });
    auto safety = modalRunGuard(0);
    command();
    // Left running, the guard could stop a later, unrelated modal run.
    safety->invalidate();
    return title;
}

// The result is a top-level position, ready for pressAt without topLevelPosition. A window with no
// menu bar or no such title gives nullopt.
std::optional<QPointF> menuBarTitlePosition(Window& window, const QString& title)
{
    QMenuBar* bar = menuBarOfWindow(window);
    QAction* action = bar ? actionTitled(bar->actions(), title) : nullptr;
    if (!action)
        return std::nullopt;
    return QPointF(bar->mapTo(topLevelWidgetOfWindow(window), bar->actionGeometry(action).center()));
}

// Null when no popup is open or when the open one is not a QMenu.
QMenu* openMenu()
{
    return dynamic_cast<QMenu*>(QApplication::activePopupWidget());
}

std::optional<QPointF> openMenuItemPosition(Window& window, const QString& title)
{
    QMenu* menu = openMenu();
    QAction* action = menu ? actionTitled(menu->actions(), title) : nullptr;
    if (!action)
        return std::nullopt;
    // The menu is a window of its own, so the point goes through global coordinates into those of
    // the given window and may lie outside it.
    QPoint global = menu->mapToGlobal(menu->actionGeometry(action).center());
    return QPointF(qtWindowOf(window).mapFromGlobal(global));
}

void pressAt(Window& window, QPointF position)
{
    postMouseAt(window, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    deliverPostedInput();
}

void releaseAt(Window& window, QPointF position)
{
    postMouseAt(window, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    deliverPostedInput();
}

void moveAt(Window& window, QPointF position, Qt::MouseButtons held)
{
    postMouseAt(window, QEvent::MouseMove, position, Qt::NoButton, held, Qt::NoModifier);
    deliverPostedInput();
}

// The press is delivered before the release is posted, so whatever it opens is there by then.
void clickAt(Window& window, QPointF position)
{
    pressAt(window, position);
    releaseAt(window, position);
}
