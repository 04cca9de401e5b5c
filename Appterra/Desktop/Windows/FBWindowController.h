#pragma once

#include "Appterra/Connections/FBWindowManagerProtocol.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class FBConnectionController;
class OVEditingContext;
class OVModel;
class Window;

// Posted with the window controller after its editing context saved.
DECLARE_NOTIFICATION_NAME(PlugInSuccessfullySavedToTemperaryDataStoreNotificationName);

// The controller of one form window: it holds the window, the editing context the form edits
// (shut down with the window unless it is shared) and its window manager, and asks before a window
// with unsaved edits closes. A new controller refuses to close until its window has been key for
// a second (or enableWindowClose). Main thread only.
class FBWindowController : public Object, public WindowDelegate, public FBManagedWindowController {
    OBJECT_CLASS(FBWindowController)
public:
    FBWindowController();
    ~FBWindowController() override;

    Window* mainWin() const { return mainWin_.get(); }
    // The window, with this controller as its delegate.
    void setMainWin(Window* window);
    Object* windowManager() const override { return windowManager_.get(); }
    // Must adopt FBWindowManagerProtocol (nil clears it); another object is refused with a log line.
    void setWindowManager(Object* windowManager) override;
    // The window manager when it is the connection the window was opened on; nil otherwise.
    FBConnectionController* connectionController() const;
    void showMainWin() override;
    void setTitle(const String& title);

    OVEditingContext* editingContext() const { return editingContext_.get(); }
    void setEditingContext(OVEditingContext* context);
    // Without a context: a new one, owned here, for the connection's object model, connected the
    // way the connection's meta controller is. Nothing without a connection or its object model.
    void createEditingContext();
    // The connection's object model; nil without a connection.
    OVModel* fbmodel() const;
    void setEditingContextIsShared(bool shared) { contextIsShared_ = shared; }
    bool isDocumentEdited() const { return documentEdited_; }
    void setDocumentEdited(bool edited) { documentEdited_ = edited; }
    // The identifier the controller is registered under; nil in the base.
    virtual Ref<String> identifier() const { return nullptr; }
    void positionWindow();
    void disableWindowClose() { windowCloseEnabled_ = false; }
    void enableWindowClose() { windowCloseEnabled_ = true; }
    bool isWindowCloseEnabled() const { return windowCloseEnabled_; }

    // Saves the editing context; NO, with the reason output, when that raises. Every save of the
    // window comes here (the action, the close question), so subclasses prepare it in one place.
    virtual bool save();
    void saveAction(Object* sender);
    void revertAction(Object* sender);

    bool windowShouldClose(Window* window) override;
    void windowWillClose(Notification* notification) override;
    void windowDidBecomeKey(Notification* notification) override;
    bool windowMayClose(Object* sender) override;
    // Closes the form for good and leaves the window manager last.
    void shutdown() override;

private:
    Ref<Window> mainWin_;
    Ref<Object> windowManager_;
    Ref<OVEditingContext> editingContext_;
    bool windowCloseEnabled_ = false;
    bool contextIsShared_ = false;
    bool documentEdited_ = false;
};
