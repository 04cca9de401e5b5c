#pragma once

// Support for tests of the window layer: offscreen windows, synthetic Qt input and runs of the
// main loop until a condition holds.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <QPointF>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <string>

class Event;
class Key;
class QMenu;
class QMimeData;
class String;
class Timer;
class View;
class Window;

// Schedules a block in the mode; the timer is kept until the test ends.
Ref<Timer> after(double seconds, const Key& mode, std::function<void()> block);
// Ends the current modal run with the code should the test's own input never end it; long enough
// for a loaded machine, where opening a panel alone can take seconds. Invalidate it once the run
// returns.
Ref<Timer> modalRunGuard(long code);

// Runs the command while a timer answers the save panel it runs: the path's folder and name, then
// OK; Cancel for nil. Answers the panel's title, none when no panel ran.
std::optional<std::string> answeringSavePanel(const String* path, const std::function<void()>& command);

// Runs passes of the main run loop until the condition holds or the seconds ran out; answers the
// condition.
bool runUntil(const std::function<bool()>& condition, double seconds = 5);

// A titled, closable, resizable window with that content rectangle, made key and shown (exposed).
Ref<Window> makeShownWindow(Rect contentRect);

// Qt input as the desktop would deliver it to the window (positions in pixels from the content's
// top left, as a person sees them).
void postMousePress(Window& window, double x, double y, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void postMouseRelease(Window& window, double x, double y, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void postMouseMove(Window& window, double x, double y, Qt::MouseButtons held = Qt::NoButton);
void postKey(Window& window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}, bool release = false);
// Types the text key by key (each character's press and release; ASCII letters, digits and
// punctuation take their own key, other characters come as text alone).
void postText(Window& window, const QString& text);
// A point of the content (pixels from its top left) in the window's top-level widget.
QPointF topLevelPosition(Window& window, double x, double y);
// Sends the drag events of the data (enter, move, drop) to a point of the window, as the desktop
// does; answers the drop's action, none when it was refused.
Qt::DropAction deliverDrop(Window& window, double x, double y, const QMimeData* data, Qt::DropActions offered);
// Runs the loop until the Qt events posted so far are delivered and dispatched.
void deliverPostedInput();
// Presses and releases the key and delivers both.
void pressKey(Window& window, int qtKey);
// The letter with the command key (Ctrl here; an upper-case letter with Shift too), delivered.
void pressCommandKey(Window& window, char letter);

// The window's menu bar and its open menus, as a person uses them. Positions are points of the
// window's top-level widget, where the bar lies above the content.
// The middle of the menu bar's title (nothing when the bar has no such title).
std::optional<QPointF> menuBarTitlePosition(Window& window, const QString& title);
// The menu open now (nil when none) and the middle of its item of that title in the window's
// top-level widget (nothing when there is no such item).
QMenu* openMenu();
std::optional<QPointF> openMenuItemPosition(Window& window, const QString& title);
// Mouse input at a point of the top-level widget, delivered.
void pressAt(Window& window, QPointF position);
void releaseAt(Window& window, QPointF position);
void moveAt(Window& window, QPointF position, Qt::MouseButtons held);
void clickAt(Window& window, QPointF position);
