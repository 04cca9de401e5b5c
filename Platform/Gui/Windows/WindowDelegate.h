#pragma once

// Adopters register the selectors, which box notifications and sizes.
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Value.h"

class Window;

// What a window asks and tells its delegate (usually the controller of its form). Every answer has
// a default, so a delegate overrides only what it decides. A class adopts it by deriving from it
// next to Object and registering `c.adopts<WindowDelegate>()`. Actions the delegate answers by
// name (save:, revert:) reach it through the responder chain, after the window.
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;

    // Whether the close box (performClose:) may close the window; the default lets it.
    virtual bool windowShouldClose(Window* window) { return true; }
    // The size a user's resizing may give the frame; the default takes the proposal.
    virtual Size windowWillResizeToSize(Window* window, Size proposedFrameSize) { return proposedFrameSize; }
    // The window's notifications, with the window as object.
    virtual void windowWillClose(Notification* notification) {}
    virtual void windowDidBecomeKey(Notification* notification) {}
    virtual void windowDidResignKey(Notification* notification) {}
    virtual void windowDidBecomeMain(Notification* notification) {}
    virtual void windowDidResignMain(Notification* notification) {}
    virtual void windowDidResize(Notification* notification) {}
    virtual void windowDidMove(Notification* notification) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("windowShouldClose:", &WindowDelegate::windowShouldClose);
        c.method("windowWillResize:toSize:", &WindowDelegate::windowWillResizeToSize);
        c.method("windowWillClose:", &WindowDelegate::windowWillClose);
        c.method("windowDidBecomeKey:", &WindowDelegate::windowDidBecomeKey);
        c.method("windowDidResignKey:", &WindowDelegate::windowDidResignKey);
        c.method("windowDidBecomeMain:", &WindowDelegate::windowDidBecomeMain);
        c.method("windowDidResignMain:", &WindowDelegate::windowDidResignMain);
        c.method("windowDidResize:", &WindowDelegate::windowDidResize);
        c.method("windowDidMove:", &WindowDelegate::windowDidMove);
    }
};
