/*
 * Builds input events through one factory per family and guards the fields that make sense for
 * some types only. Each factory fills in the common type, place, modifier flags, time and window,
 * then the fields of its family. The mouse, key and enter or exit factories throw for a type of
 * another family. The guarded accessors throw too when asked of the wrong type, so a caller checks
 * the type before reading them.
 */
#include "Platform/Gui/Events/Event.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/TrackingArea.h"
#include "Platform/Gui/Windows/Window.h"

#include <string>

// The type is given out as a plain int. The click count, characters and key code go through the
// guarded accessors, so reading them by key from the wrong kind of event throws as well.
DEFINE_CLASS(Event, Object,
    c.keyAccessor("type", +[](Event& event) { return static_cast<int>(event.type()); });
    c.keyAccessor("modifierFlags", &Event::modifierFlags);
    c.keyAccessor("clickCount", &Event::clickCount);
    c.keyAccessor("locationInWindow", &Event::locationInWindow);
    c.keyAccessor("characters", &Event::characters);
    c.keyAccessor("keyCode", &Event::keyCode););

Event::Event() = default;
Event::~Event() = default;

Ref<Event> Event::mouseEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window, int clickCount,
    float pressure)
{
    auto event = make<Event>();
    event->type_ = type;
    event->location_ = locationInWindow;
    event->modifierFlags_ = modifierFlags;
    event->timestamp_ = timestamp;
    event->window_ = window;
    event->clickCount_ = clickCount;
    event->pressure_ = pressure;
    // The check comes after the event is made because isMouseEvent reads type_. A refused event is
    // released as the exception leaves the method.
    if (!event->isMouseEvent())
        throw InvalidArgumentException("a mouse event needs a mouse type, not " + std::to_string(static_cast<int>(type)));
    return event;
}

Ref<Event> Event::keyEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
    const String& characters, const String& charactersIgnoringModifiers, bool isARepeat, uint16_t keyCode)
{
    // FlagsChanged is built here too, as a modifier key has a key code like other keys.
    if (type != EventType::KeyDown && type != EventType::KeyUp && type != EventType::FlagsChanged)
        throw InvalidArgumentException("a key event needs a key type, not " + std::to_string(static_cast<int>(type)));
    auto event = make<Event>();
    event->type_ = type;
    event->location_ = locationInWindow;
    event->modifierFlags_ = modifierFlags;
    event->timestamp_ = timestamp;
    event->window_ = window;
    // The event makes its own strings from the characters and does not hold on to the caller's
    // objects.
    event->characters_ = String::withCharacters(characters.characters());
    event->charactersIgnoringModifiers_ = String::withCharacters(charactersIgnoringModifiers.characters());
    event->isARepeat_ = isARepeat;
    event->keyCode_ = keyCode;
    return event;
}

Ref<Event> Event::enterExitEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
    TrackingArea* trackingArea)
{
    // Enter and exit events are kept apart from isMouseEvent: they carry a tracking area and
    // refuse clickCount.
    if (type != EventType::MouseEntered && type != EventType::MouseExited)
        throw InvalidArgumentException("an enter or exit event needs that type, not " + std::to_string(static_cast<int>(type)));
    auto event = make<Event>();
    event->type_ = type;
    event->location_ = locationInWindow;
    event->modifierFlags_ = modifierFlags;
    event->timestamp_ = timestamp;
    event->window_ = window;
    event->trackingArea_ = trackingArea;
    return event;
}

Ref<Event> Event::scrollEvent(Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window, double deltaX, double deltaY)
{
    auto event = make<Event>();
    event->type_ = EventType::ScrollWheel;
    event->location_ = locationInWindow;
    event->modifierFlags_ = modifierFlags;
    event->timestamp_ = timestamp;
    event->window_ = window;
    event->deltaX_ = deltaX;
    event->deltaY_ = deltaY;
    return event;
}

// Takes the type as given, without the check the mouse, key and enter or exit factories make. The
// meaning of subtype, data1 and data2 is left to the sender and the receiver.
Ref<Event> Event::otherEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window, short subtype,
    intptr_t data1, intptr_t data2)
{
    auto event = make<Event>();
    event->type_ = type;
    event->location_ = locationInWindow;
    event->modifierFlags_ = modifierFlags;
    event->timestamp_ = timestamp;
    event->window_ = window;
    event->subtype_ = subtype;
    event->data1_ = data1;
    event->data2_ = data2;
    return event;
}

Window* Event::window() const
{
    return window_.get();
}

// Decides what mouseEvent accepts and what clickCount answers for, so a type added here changes
// both. Scroll, enter and exit events fall to the default and count as no mouse events.
bool Event::isMouseEvent() const noexcept
{
    switch (type_) {
    case EventType::LeftMouseDown:
    case EventType::LeftMouseUp:
    case EventType::RightMouseDown:
    case EventType::RightMouseUp:
    case EventType::MouseMoved:
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::OtherMouseDown:
    case EventType::OtherMouseUp:
    case EventType::OtherMouseDragged:
        return true;
    default:
        return false;
    }
}

int Event::clickCount() const
{
    // A wrong type throws instead of answering 0, which a caller could take for a real count.
    if (!isMouseEvent())
        throw InternalInconsistencyException("clickCount is asked of a mouse event, not of " + descriptionOf(this)->utf8());
    return clickCount_;
}

Ref<String> Event::characters() const
{
    if (!isKeyEvent())
        throw InternalInconsistencyException("characters are asked of a key event, not of " + descriptionOf(this)->utf8());
    return characters_;
}

Ref<String> Event::charactersIgnoringModifiers() const
{
    if (!isKeyEvent())
        throw InternalInconsistencyException("charactersIgnoringModifiers are asked of a key event, not of " + descriptionOf(this)->utf8());
    return charactersIgnoringModifiers_;
}

bool Event::isARepeat() const
{
    if (!isKeyEvent())
        throw InternalInconsistencyException("isARepeat is asked of a key event, not of " + descriptionOf(this)->utf8());
    return isARepeat_;
}

uint16_t Event::keyCode() const
{
    // FlagsChanged is named besides isKeyEvent, so a modifier key's code can be read. The
    // characters and isARepeat accessors make no such exception.
    if (!isKeyEvent() && type_ != EventType::FlagsChanged)
        throw InternalInconsistencyException("keyCode is asked of a key event, not of " + descriptionOf(this)->utf8());
    return keyCode_;
}

TrackingArea* Event::trackingArea() const
{
    // Only enterExitEvent sets the tracking area, and this check admits the same two types as that
    // factory.
    if (type_ != EventType::MouseEntered && type_ != EventType::MouseExited)
        throw InternalInconsistencyException("trackingArea is asked of an entered or exited event, not of " + descriptionOf(this)->utf8());
    return trackingArea_.get();
}

// The guarded accessors use the description in their exceptions, so this reads the fields
// directly. A call to clickCount here would throw for a key event and ask for the description
// again, without end. A place of (10.5, 20) with flags of 256 prints as loc=(10.5,20) flags=0x100.
// The cast matches %llx, since uint64_t is another type on some platforms.
Ref<String> Event::description() const
{
    return String::format("<Event type=%d loc=(%g,%g) flags=0x%llx>", static_cast<int>(type_), location_.x, location_.y,
        static_cast<unsigned long long>(modifierFlags_));
}
