// From Qt's input events to the platform's: locations in window coordinates, modifier flags from
// one table, the platform's key codes and function-key characters, click counts.

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace {

// Qt's modifiers on this desktop and the platform's flags they stand for: Ctrl is Command, Super
// (Qt's Meta) is Control, Alt is Option.
struct ModifierMapping {
    Qt::KeyboardModifier qt;
    uint64_t flag;
};
// Read in both directions, by modifierFlagsFromQt and qtModifiersFromFlags, so each row pairs one
// Qt bit with one flag. A Qt modifier or a flag bit without a row drops out of the translation.
constexpr ModifierMapping modifierTable[] = {
    {Qt::ShiftModifier, ShiftKeyMask},
    {Qt::MetaModifier, ControlKeyMask},
    {Qt::AltModifier, AlternateKeyMask},
    {Qt::ControlModifier, CommandKeyMask},
    {Qt::KeypadModifier, NumericPadKeyMask},
};

// A Qt key, the platform's key code for it and, for keys without a character of their own, the
// character the platform gives them (0: the key's text stands).
struct KeyMapping {
    int qtKey;
    uint16_t keyCode;
    char16_t character;
};
// Both lookups scan from the top and take the first match. Qt keys are unique here, but some key
// codes appear twice, so the order of those rows decides what qtKeyFromKeyCode answers.
constexpr KeyMapping keyTable[] = {
    {Qt::Key_A, 0x00, 0}, {Qt::Key_S, 0x01, 0}, {Qt::Key_D, 0x02, 0}, {Qt::Key_F, 0x03, 0}, {Qt::Key_H, 0x04, 0},
    {Qt::Key_G, 0x05, 0}, {Qt::Key_Z, 0x06, 0}, {Qt::Key_X, 0x07, 0}, {Qt::Key_C, 0x08, 0}, {Qt::Key_V, 0x09, 0},
    {Qt::Key_B, 0x0B, 0}, {Qt::Key_Q, 0x0C, 0}, {Qt::Key_W, 0x0D, 0}, {Qt::Key_E, 0x0E, 0}, {Qt::Key_R, 0x0F, 0},
    {Qt::Key_Y, 0x10, 0}, {Qt::Key_T, 0x11, 0}, {Qt::Key_1, 0x12, 0}, {Qt::Key_2, 0x13, 0}, {Qt::Key_3, 0x14, 0},
    {Qt::Key_4, 0x15, 0}, {Qt::Key_6, 0x16, 0}, {Qt::Key_5, 0x17, 0}, {Qt::Key_Equal, 0x18, 0}, {Qt::Key_9, 0x19, 0},
    {Qt::Key_7, 0x1A, 0}, {Qt::Key_Minus, 0x1B, 0}, {Qt::Key_8, 0x1C, 0}, {Qt::Key_0, 0x1D, 0}, {Qt::Key_BracketRight, 0x1E, 0},
    {Qt::Key_O, 0x1F, 0}, {Qt::Key_U, 0x20, 0}, {Qt::Key_BracketLeft, 0x21, 0}, {Qt::Key_I, 0x22, 0}, {Qt::Key_P, 0x23, 0},
    {Qt::Key_Return, 0x24, u'\r'}, {Qt::Key_L, 0x25, 0}, {Qt::Key_J, 0x26, 0}, {Qt::Key_Apostrophe, 0x27, 0}, {Qt::Key_K, 0x28, 0},
    {Qt::Key_Semicolon, 0x29, 0}, {Qt::Key_Backslash, 0x2A, 0}, {Qt::Key_Comma, 0x2B, 0}, {Qt::Key_Slash, 0x2C, 0},
    {Qt::Key_N, 0x2D, 0}, {Qt::Key_M, 0x2E, 0}, {Qt::Key_Period, 0x2F, 0}, {Qt::Key_Tab, 0x30, u'\t'}, {Qt::Key_Backtab, 0x30, 0x19},
    {Qt::Key_Space, 0x31, u' '}, {Qt::Key_QuoteLeft, 0x32, 0}, {Qt::Key_Backspace, 0x33, 0x7F}, {Qt::Key_Enter, 0x4C, 0x03},
    {Qt::Key_Escape, 0x35, 0x1B}, {Qt::Key_F5, 0x60, 0xF708}, {Qt::Key_F6, 0x61, 0xF709}, {Qt::Key_F7, 0x62, 0xF70A},
    {Qt::Key_F3, 0x63, 0xF706}, {Qt::Key_F8, 0x64, 0xF70B}, {Qt::Key_F9, 0x65, 0xF70C}, {Qt::Key_F11, 0x67, 0xF70E},
    {Qt::Key_F10, 0x6D, 0xF70D}, {Qt::Key_F12, 0x6F, 0xF70F}, {Qt::Key_Help, 0x72, HelpFunctionKey},
    {Qt::Key_Home, 0x73, HomeFunctionKey}, {Qt::Key_PageUp, 0x74, PageUpFunctionKey}, {Qt::Key_Delete, 0x75, DeleteFunctionKey},
    {Qt::Key_F4, 0x76, 0xF707}, {Qt::Key_End, 0x77, EndFunctionKey}, {Qt::Key_F2, 0x78, 0xF705},
    {Qt::Key_PageDown, 0x79, PageDownFunctionKey}, {Qt::Key_F1, 0x7A, F1FunctionKey}, {Qt::Key_Left, 0x7B, LeftArrowFunctionKey},
    {Qt::Key_Right, 0x7C, RightArrowFunctionKey}, {Qt::Key_Down, 0x7D, DownArrowFunctionKey}, {Qt::Key_Up, 0x7E, UpArrowFunctionKey},
    {Qt::Key_Insert, 0x72, InsertFunctionKey}, {Qt::Key_Print, 0x69, PrintScreenFunctionKey},
    {Qt::Key_ScrollLock, 0x6B, ScrollLockFunctionKey}, {Qt::Key_Pause, 0x71, PauseFunctionKey}, {Qt::Key_Menu, 0x6E, MenuFunctionKey},
};

// The pointer leads into the static table and stays valid. Null means the key has no row, which
// keyEventFromQt must allow for before it reads the character or the code.
const KeyMapping* keyMapping(int qtKey)
{
    for (const auto& mapping : keyTable) {
        if (mapping.qtKey == qtKey)
            return &mapping;
    }
    return nullptr;
}

// Both ends count: F5's 0xF708 lies inside, while Return's carriage return and Backspace's 0x7F
// lie below, so those keys don't get FunctionKeyMask.
bool isFunctionCharacter(char16_t character)
{
    return character >= 0xF700 && character <= 0xF8FF;
}

// A steady clock doesn't jump when the wall clock is set, so differences between two readings
// remain usable as intervals.
double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Qt stamps events in milliseconds, so 1500 becomes 1.5. A stamp of 0 means the event has none,
// and the current time stands in.
double eventSeconds(const QInputEvent& event)
{
    return event.timestamp() ? event.timestamp() / 1000.0 : secondsNow();
}

// Presses close together in time and place count up, as the desktop's double-click settings say.
int clickCountFor(Qt::MouseButton button, QPointF position, double seconds)
{
    // The previous press and its count survive between calls, one record for all windows. With
    // NoButton stored at the start, the first real press can't match and begins at 1.
    static Qt::MouseButton lastButton = Qt::NoButton;
    static QPointF lastPosition;
    static double lastSeconds = -1;
    static int count = 0;
    QStyleHints* hints = QGuiApplication::styleHints();
    double interval = hints->mouseDoubleClickInterval() / 1000.0;
    double distance = hints->mouseDoubleClickDistance();
    // Each press is measured against the one just before it, not against the first of the run.
    // With an interval of 0.4 s, presses at 1.0, 1.3 and 1.6 on one spot count 1, 2, 3. The
    // distance is checked per axis, so the allowed area is a square.
    bool continues = button == lastButton && seconds - lastSeconds <= interval && std::abs(position.x() - lastPosition.x()) <= distance
        && std::abs(position.y() - lastPosition.y()) <= distance;
    count = continues ? count + 1 : 1;
    // Saved also when the run broke, so that this press is the start of the next one.
    lastButton = button;
    lastPosition = position;
    lastSeconds = seconds;
    return count;
}

EventType mouseType(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    Qt::MouseButton which = button;
    // A move has no button of its own in Qt, so the held buttons decide. Left is tested before
    // right: with both down the move is a left drag.
    if (type == QEvent::MouseMove) {
        if (held & Qt::LeftButton)
            return EventType::LeftMouseDragged;
        if (held & Qt::RightButton)
            return EventType::RightMouseDragged;
        return held ? EventType::OtherMouseDragged : EventType::MouseMoved;
    }
    // Whatever isn't a press counts as a release here, so callers may pass only presses, releases
    // and moves.
    bool down = type == QEvent::MouseButtonPress;
    if (which == Qt::LeftButton)
        return down ? EventType::LeftMouseDown : EventType::LeftMouseUp;
    if (which == Qt::RightButton)
        return down ? EventType::RightMouseDown : EventType::RightMouseUp;
    return down ? EventType::OtherMouseDown : EventType::OtherMouseUp;
}

Ref<Event> keyEventFromQt(const QKeyEvent& key, Window& window)
{
    uint64_t flags = modifierFlagsFromQt(key.modifiers());
    const KeyMapping* mapping = keyMapping(key.key());
    std::u16string text = key.text().toStdU16String();
    std::u16string ignoring;
    // The table's character comes before Qt's text: Backspace yields 0x7F whatever text Qt reports
    // for it.
    if (mapping && mapping->character) {
        ignoring = std::u16string(1, mapping->character);
    } else if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
        // Built from the key, because with Ctrl held the text may be a control character. Qt
        // numbers A to Z consecutively: Key_C is 2 past Key_A, which gives 'c', and Shift turns it
        // into 'C'.
        char16_t letter = static_cast<char16_t>(u'a' + (key.key() - Qt::Key_A));
        ignoring = std::u16string(1, (flags & ShiftKeyMask) ? static_cast<char16_t>(letter - u'a' + u'A') : letter);
    } else if (!text.empty() && text[0] >= 0x20) {
        ignoring = text;
    }
    // Command and Control turn letters into control characters in Qt's text; the platform keeps
    // the letter.
    std::u16string characters = (!text.empty() && text[0] >= 0x20 && text[0] != 0x7F) ? text : ignoring;
    if (!ignoring.empty() && isFunctionCharacter(ignoring[0]))
        flags |= FunctionKeyMask;
    // Qt numbers the arrows consecutively as Left, Up, Right, Down, so this range covers exactly
    // those four.
    if (key.key() >= Qt::Key_Left && key.key() <= Qt::Key_Down)
        flags |= NumericPadKeyMask;
    // A key event has no position, so the pointer's current one is used. The window must already
    // have its top-level widget.
    Point location = locationInWindow(window, window.native().top->mapFromGlobal(QCursor::pos()));
    EventType type = key.type() == QEvent::KeyPress ? EventType::KeyDown : EventType::KeyUp;
    // Keys without a row get 0xFFFF, since 0 is a real key code, that of A.
    return Event::keyEvent(type, location, flags, eventSeconds(key), &window, *String::withCharacters(characters),
        *String::withCharacters(ignoring), key.isAutoRepeat(), mapping ? mapping->keyCode : 0xFFFF);
}

} // namespace

// Where two keys share a code the earlier row wins: 0x30 gives Tab, not Backtab, and 0x72 gives
// Help, not Insert.
int qtKeyFromKeyCode(uint16_t keyCode)
{
    for (const auto& mapping : keyTable) {
        if (mapping.keyCode == keyCode)
            return mapping.qtKey;
    }
    return 0;
}

Point locationInWindow(const Window& window, QPointF position)
{
    const auto& native = window.native();
    double contentHeight = native.contentArea ? native.contentArea->height() : 0;
    // Qt measures y down from the top of the window, menu bar included; the platform measures up
    // from the bottom of the content. With content 400 high and a bar of 20, y 120 becomes 400 -
    // (120 - 20) = 300. Points over the bar come out above 400.
    return makePoint(position.x(), contentHeight - (position.y() - native.menuBarHeight()));
}

uint64_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    uint64_t flags = 0;
    for (const auto& mapping : modifierTable) {
        if (modifiers & mapping.qt)
            flags |= mapping.flag;
    }
    return flags;
}

// FunctionKeyMask has no row and is lost here. The NumericPadKeyMask that keyEventFromQt adds for
// arrows comes back as KeypadModifier.
Qt::KeyboardModifiers qtModifiersFromFlags(uint64_t flags)
{
    Qt::KeyboardModifiers modifiers;
    for (const auto& mapping : modifierTable) {
        if (flags & mapping.flag)
            modifiers |= mapping.qt;
    }
    return modifiers;
}

Ref<Event> eventFromQtEvent(const QEvent& event, Window& window)
{
    Ref<Event> translated;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        EventType type = mouseType(event.type(), mouse.button(), mouse.buttons());
        double seconds = eventSeconds(mouse);
        // Only presses may reach clickCountFor, because each call changes its record: a release of
        // the same button soon after would count as another click.
        int clicks = event.type() == QEvent::MouseButtonPress ? clickCountFor(mouse.button(), mouse.position(), seconds) : 0;
        translated = Event::mouseEvent(type, locationInWindow(window, mouse.position()), modifierFlagsFromQt(mouse.modifiers()), seconds,
            &window, clicks);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        translated = keyEventFromQt(static_cast<const QKeyEvent&>(event), window);
        break;
    case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        // Qt reports eighths of a degree, and a common wheel notch is 15 degrees: a delta of 120
        // becomes 15 here and 1.0 in the scroll event.
        QPoint degrees = wheel.angleDelta() / 8;
        translated = Event::scrollEvent(locationInWindow(window, wheel.position()), modifierFlagsFromQt(wheel.modifiers()),
            eventSeconds(wheel), &window, degrees.x() / 15.0, degrees.y() / 15.0);
        break;
    }
    default:
        // Qt follows a press with a double-click event; the press already counted the clicks.
        return nullptr;
    }
    // Qt's event lives only while it is being delivered, but the translated one may wait in the
    // queue, so it owns a clone for passEventToNativeWidget. Every case that gets here must have
    // set translated.
    translated->setNativeEvent(std::make_shared<Event::NativeEvent>(Event::NativeEvent {std::unique_ptr<QEvent>(event.clone())}));
    return translated;
}

void passEventToNativeWidget(NativeView& native, View& view, Event& event)
{
    QWidget* widget = native.widget;
    // The widget pointer turns null when Qt destroys the widget, and an event without a Qt
    // original has nothing to pass on.
    if (!widget || !event.nativeEvent())
        return;
    QEvent& original = *event.nativeEvent()->event;
    if (auto* mouse = dynamic_cast<QMouseEvent*>(&original)) {
        // From the event's own location, which holds for events made in code too.
        QPointF global = mouse->globalPosition();
        if (Window* window = view.window(); window && window->native().contentArea) {
            QWidget* area = window->native().contentArea;
            Point location = event.locationInWindow();
            // Undoes the flip of locationInWindow. The area begins below the menu bar, so the
            // bar's height plays no part: 400 - 300 = 100.
            global = area->mapToGlobal(QPointF(location.x, area->height() - location.y));
        }
        QWidget* target = native.mouseTarget;
        // A press picks its target anew; later moves and the release stay with it even when the
        // pointer leaves it, so a drag in a native child isn't cut off.
        if (mouse->type() == QEvent::MouseButtonPress || !target) {
            QWidget* child = widget->childAt(widget->mapFromGlobal(global.toPoint()));
            target = child ? child : widget;
            native.mouseTarget = target;
        }
        // Rebuilt rather than forwarded, because the original's position is relative to the
        // window's top-level widget and the target expects its own coordinates.
        QMouseEvent local(mouse->type(), target->mapFromGlobal(global), global, mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(target, &local);
        if (mouse->type() == QEvent::MouseButtonRelease)
            native.mouseTarget = nullptr;
        return;
    }
    // Keys and wheel events go to the focused descendant if there is one, else to the view's
    // widget itself.
    QWidget* focused = widget->focusWidget();
    QWidget* target = focused && widget->isAncestorOf(focused) ? focused : widget;
    // Handlers can change an event, for instance its accepted state, so they get a copy and the
    // stored original stays as it came. sendEvent doesn't take ownership; the pointer frees the
    // copy.
    std::unique_ptr<QEvent> copy(original.clone());
    QCoreApplication::sendEvent(target, copy.get());
}
