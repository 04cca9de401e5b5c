#pragma once

class FBMarkupController;
class Window;

// What a form's window asks and tells the business controller that owns the form (its files
// owner), besides what the markup load tells every object it made (GSMarkupMadeObject). Every
// operation has a default, so an owner overrides only what it decides; an owner that does not
// adopt the protocol is asked nothing. A class adopts it by deriving from it next to its own base
// (NativeSuperController does) and registering `c.adopts<FBFormOwner>()` in its DEFINE_CLASS.
class FBFormOwner {
public:
    virtual ~FBFormOwner() = default;

    // Before the window saves its editing context: the owner puts what its views hold into the
    // objects.
    virtual void prepareForSave() {}
    // Whether the form's root window may close, once the window's own questions allowed it.
    virtual bool windowShouldClose(Window* window) { return true; }
    // The window became key: the owner may fill the plug-in menu for it.
    virtual void preparePlugInMenuForWindowController(FBMarkupController* controller) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("prepareForSave", &FBFormOwner::prepareForSave);
        c.method("windowShouldClose:", &FBFormOwner::windowShouldClose);
        c.method("preparePlugInMenuForWindowController:", &FBFormOwner::preparePlugInMenuForWindowController);
    }
};
