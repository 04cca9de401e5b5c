#pragma once

// Support for tests of the window layer: offscreen windows, synthetic Qt input and runs of the
// main loop until a condition holds.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <QString>
#include <Qt>

#include <functional>

class Event;
class View;
class Window;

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
// Runs the loop until the Qt events posted so far are delivered and dispatched.
void deliverPostedInput();
