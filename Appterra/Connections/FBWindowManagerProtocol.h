#pragma once

class Object;

// What owns window controllers: a form manager, or the connection a window was opened on.
// A class adopts it by deriving from it next to Object and registering `c.adopts<...>()`.
class FBWindowManagerProtocol {
public:
    virtual ~FBWindowManagerProtocol() = default;
    // Unregisters the controller and clears its window manager.
    virtual void removeWindowController(Object* controller) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("removeWindowController:", &FBWindowManagerProtocol::removeWindowController);
    }
};

// What a window manager asks of the window controllers it holds, without knowing their windows.
class FBManagedWindowController {
public:
    virtual ~FBManagedWindowController() = default;
    virtual Object* windowManager() const = 0;
    // Must adopt FBWindowManagerProtocol; nil clears it.
    virtual void setWindowManager(Object* windowManager) = 0;
    // Makes the window key and brings it to the front.
    virtual void showMainWin() = 0;
    // Whether the window may close now; may ask the user about unsaved edits.
    virtual bool windowMayClose(Object* sender) = 0;
    // Closes the window for good and leaves the window manager last.
    virtual void shutdown() = 0;

    // Called through the protocol only; the window controllers register their own selectors.
    template <class Builder>
    static void registerSelectors(Builder&)
    {
    }
};
