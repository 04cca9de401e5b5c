#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>
#include <memory>

class String;
class TrackingArea;
class Window;

// The kinds of input event, numbered as the platform numbers them; an event mask has the bit
// 1 << type of each kind it takes (0x44: left mouse up and left mouse dragged).
enum class EventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ApplicationDefined = 15,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

constexpr uint64_t eventMaskFromType(EventType type) { return uint64_t(1) << static_cast<int>(type); }
constexpr uint64_t AnyEventMask = ~uint64_t(0);

// Modifier flags of an event. On this desktop the Ctrl key is Command, the Super key Control and
// Alt Option (EventTranslation.cpp has the one table).
enum ModifierFlags : uint64_t {
    AlphaShiftKeyMask = 0x10000,
    ShiftKeyMask = 0x20000,
    ControlKeyMask = 0x40000,
    AlternateKeyMask = 0x80000,
    CommandKeyMask = 0x100000,
    NumericPadKeyMask = 0x200000,
    HelpKeyMask = 0x400000,
    FunctionKeyMask = 0x800000,
    DeviceIndependentModifierFlagsMask = 0xffff0000,
};

// The characters the platform gives keys without a character of their own.
enum FunctionKeyCharacter : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
    F1FunctionKey = 0xF704, // F2 to F35 follow in order
    InsertFunctionKey = 0xF727,
    DeleteFunctionKey = 0xF728,
    HomeFunctionKey = 0xF729,
    EndFunctionKey = 0xF72B,
    PageUpFunctionKey = 0xF72C,
    PageDownFunctionKey = 0xF72D,
    PrintScreenFunctionKey = 0xF72E,
    ScrollLockFunctionKey = 0xF72F,
    PauseFunctionKey = 0xF730,
    MenuFunctionKey = 0xF735,
    HelpFunctionKey = 0xF746,
};

// Key codes of the platform's keyboard (a few the system names).
enum KeyCode : uint16_t {
    KeyCodeA = 0x00,
    KeyCodeS = 0x01,
    KeyCodeReturn = 0x24,
    KeyCodeTab = 0x30,
    KeyCodeSpace = 0x31,
    KeyCodeDelete = 0x33,
    KeyCodeEscape = 0x35,
    KeyCodeForwardDelete = 0x75,
    KeyCodeLeftArrow = 0x7B,
    KeyCodeRightArrow = 0x7C,
    KeyCodeDownArrow = 0x7D,
    KeyCodeUpArrow = 0x7E,
};

// One input event: a mouse, key, tracking or application-defined event, with its location in the
// window's base coordinates (points, origin at the bottom left of the window). The window is
// held weakly; a closed window leaves its queued events without one.
class Event : public Object {
    OBJECT_CLASS(Event)
public:
    static Ref<Event> mouseEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
        int clickCount, float pressure = 1);
    static Ref<Event> keyEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
        const String& characters, const String& charactersIgnoringModifiers, bool isARepeat, uint16_t keyCode);
    static Ref<Event> enterExitEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
        TrackingArea* trackingArea);
    static Ref<Event> scrollEvent(Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window, double deltaX, double deltaY);
    static Ref<Event> otherEvent(EventType type, Point locationInWindow, uint64_t modifierFlags, double timestamp, Window* window,
        short subtype, intptr_t data1, intptr_t data2);

    EventType type() const noexcept { return type_; }
    uint64_t modifierFlags() const noexcept { return modifierFlags_; }
    double timestamp() const noexcept { return timestamp_; }
    Window* window() const;
    Point locationInWindow() const noexcept { return location_; }
    int clickCount() const;
    float pressure() const noexcept { return pressure_; }
    double deltaX() const noexcept { return deltaX_; }
    double deltaY() const noexcept { return deltaY_; }
    // Key events only; raise InternalInconsistencyException for other kinds.
    Ref<String> characters() const;
    Ref<String> charactersIgnoringModifiers() const;
    bool isARepeat() const;
    uint16_t keyCode() const;
    // Entered and exited events only.
    TrackingArea* trackingArea() const;
    short subtype() const noexcept { return subtype_; }
    intptr_t data1() const noexcept { return data1_; }
    intptr_t data2() const noexcept { return data2_; }

    bool isMouseEvent() const noexcept;
    bool isKeyEvent() const noexcept { return type_ == EventType::KeyDown || type_ == EventType::KeyUp; }
    bool matchesMask(uint64_t mask) const noexcept { return (mask & eventMaskFromType(type_)) != 0; }

    Ref<String> description() const override;

    // The Qt event this one was made from, kept so that a view's base handling can pass it on to
    // its native widget (Private/QtGui.h); nil for events made in code.
    struct NativeEvent;
    NativeEvent* nativeEvent() const noexcept { return native_.get(); }
    void setNativeEvent(std::shared_ptr<NativeEvent> native) { native_ = std::move(native); }

    Event();
    ~Event() override;

private:
    EventType type_ = EventType::ApplicationDefined;
    uint64_t modifierFlags_ = 0;
    double timestamp_ = 0;
    WeakRef<Window> window_;
    Point location_;
    int clickCount_ = 0;
    float pressure_ = 0;
    double deltaX_ = 0;
    double deltaY_ = 0;
    Ref<String> characters_;
    Ref<String> charactersIgnoringModifiers_;
    bool isARepeat_ = false;
    uint16_t keyCode_ = 0;
    Ref<TrackingArea> trackingArea_;
    short subtype_ = 0;
    intptr_t data1_ = 0;
    intptr_t data2_ = 0;
    std::shared_ptr<NativeEvent> native_;
};
