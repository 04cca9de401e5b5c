#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class OVEditingContext;
class Window;

// Posted with the window controller after its editing context saved.
DECLARE_NOTIFICATION_NAME(PlugInSuccessfullySavedToTemperaryDataStoreNotificationName);

// What owns window controllers: a form manager, or the connection a window was opened on.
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

// The controller of one form window: it holds the window, the editing context the form edits
// (shut down with the window unless it is shared) and its window manager, and asks before a window
// with unsaved edits closes. A new controller refuses to close until its window has been key for
// a second (or enableWindowClose). Main thread only.
class FBWindowController : public Object, public WindowDelegate {
    OBJECT_CLASS(FBWindowController)
public:
    FBWindowController();
    ~FBWindowController() override;

    Window* mainWin() const { return mainWin_.get(); }
    // The window, with this controller as its delegate.
    void setMainWin(Window* window);
    Object* windowManager() const { return windowManager_.get(); }
    // Must adopt FBWindowManagerProtocol (nil clears it); another object is refused with a log line.
    void setWindowManager(Object* windowManager);
    void showMainWin();

    OVEditingContext* editingContext() const { return editingContext_.get(); }
    void setEditingContext(OVEditingContext* context);
    void setEditingContextIsShared(bool shared) { contextIsShared_ = shared; }
    bool isDocumentEdited() const { return documentEdited_; }
    void setDocumentEdited(bool edited) { documentEdited_ = edited; }
    // The identifier the controller is registered under; nil in the base.
    virtual Ref<String> identifier() const { return nullptr; }
    void positionWindow();
    void disableWindowClose() { windowCloseEnabled_ = false; }
    void enableWindowClose() { windowCloseEnabled_ = true; }
    bool isWindowCloseEnabled() const { return windowCloseEnabled_; }

    // Saves the editing context; NO, with the reason output, when that raises.
    bool save();
    void saveAction(Object* sender);
    void revertAction(Object* sender);

    bool windowShouldClose(Window* window) override;
    void windowWillClose(Notification* notification) override;
    void windowDidBecomeKey(Notification* notification) override;
    // Closes the form for good and leaves the window manager last.
    void shutdown();

private:
    Ref<Window> mainWin_;
    Ref<Object> windowManager_;
    Ref<OVEditingContext> editingContext_;
    bool windowCloseEnabled_ = false;
    bool contextIsShared_ = false;
    bool documentEdited_ = false;
};
