#pragma once

#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/TabViewElementInspectorBoxesProtocol.h"
#include "Quarivo/Sessions/FBSessionController.h"

#include <cstdint>

class DataAccessController;
class FBFormContent;
class FBFormContentView;
class FBFormWindow;
class Menu;
class UIForm;

// What a session that designs forms (a model editor) answers to the carrier form windows it opens.
// A session adopts it by deriving from it next to FBSessionController and registering
// `c.adopts<FBFormControllerSessionProtocol>()`.
class FBFormControllerSessionProtocol {
public:
    virtual ~FBFormControllerSessionProtocol() = default;

    // YES while the session designs: a new form window then opens in design mode.
    virtual bool openNewFormControllerInDesignMode() { return false; }
    // Switches the session's form windows between design and data mode.
    virtual void toggleMode(Object* sender) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("openNewFormControllerInDesignMode", &FBFormControllerSessionProtocol::openNewFormControllerInDesignMode);
        c.method("toggleMode:", &FBFormControllerSessionProtocol::toggleMode);
    }
};

// The window controller of one carrier form (FBFormWindow) in its two modes: in design mode the
// form description is edited on the window's form content view and the window's resizing becomes
// the form's size; in data mode the carriers are powered up over the editing context of a data
// access controller and show and edit business objects, and the window keeps its size. The mode is
// the content's (powered up or not), never stored here. Edits mark the window and, in design
// mode, the form and the session's forms; saving goes to the session (design) or the data access
// controller (data) and answers NO whenever that failed, so that the close question keeps the
// window and its edits.
//
// Made by a session controller (controllerForForm), which it leaves at shutdown. Ownership: the
// window (FBWindowController) and the data access controller while in data mode; the session
// controller is a back link. Main thread only.
class FBFormController : public FBWindowController, public CarrierFormControllerProtocol, public TabViewElementInspectorBoxesProtocol {
    OBJECT_CLASS(FBFormController)
public:
    FBFormController();
    ~FBFormController() override;

    // Makes the window (300 by 200 at 100, 100, titled, closable, miniaturizable and resizable,
    // at least 235 by 100) with a form content view, places it and keeps the session.
    virtual void initWithSessionController(FBSessionController* sessionController);
    // Shows the form: the window takes its stored size (a size that is not finite or not positive
    // opens at 300 by 200, one beyond the screen at the screen's visible size) without storing it
    // back, and the form is laid out for design mode.
    virtual void setForm(UIForm* form);
    // YES lets a subclass give its form later; NO here.
    virtual bool postponeSettingOfForm() const { return false; }

    UIForm* form() const;
    FBFormWindow* formWindow() const;
    FBFormContentView* formContentView() const;
    FBFormContent* formContent() const;
    FBSessionController* sessionController() const override { return sessionController_.get(); }
    virtual DataAccessController* dataAccessController() const { return accessController_.get(); }
    void setAccesslevel(int accesslevel) { accesslevel_ = accesslevel; }
    int32_t accesslevel() const { return accesslevel_; }
    void setHasFilesOwner(bool flag) { hasFilesOwner_ = flag; }
    bool hasFilesOwner() const override { return hasFilesOwner_; }
    bool hasEditingContext() const override { return true; }
    OVModel* fbmodel() const override;

    // Modes.
    bool dataMode() const;
    bool designMode() const { return !dataMode(); }
    // Design → data: a data access controller, the carriers powered over its context, a fetch.
    virtual void powerup();
    // Data → design: the carriers shut down, then the data access controller and its context.
    virtual void powerdownForDesignMode();
    // Leaves data mode without laying out, before the window goes.
    virtual void powerdown();
    void shutdown() override;
    // The session decides the switch (FBFormControllerSessionProtocol); nothing otherwise.
    void toggleMode(Object* sender);

    // Design mode: the session's save; data mode: the data access controller's. NO when that
    // failed or raised (the reason reported); the edited mark stays then.
    bool save() override;
    // Design mode: the session's revert, asked by this window; data mode: a refetch.
    void revert(Object* sender);
    bool hasChanges() const { return isDocumentEdited(); }
    // The form's full name; nil without a form or a name.
    virtual Ref<String> title() const;
    void updateTitle();

    // Edit tracking.
    virtual void modelDidSave();
    virtual void formDidChange(Notification* notification);
    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);
    void postFormDidChangeNotification();

    Ref<Array> availableBoxesForEntityName(const String* entityName) override;
    // Writes the form's markup into a new private folder and opens it in the desktop's program for
    // its type; a beep when it cannot be written.
    void generateMarkup(Object* sender);
    // Logs the form's property list.
    void showPropertyList(Object* sender);

    // Opens in data mode unless the session designs, then shows the window; the window's resizing
    // is taken as the form's size from 0.1 seconds later on.
    void showMainWin() override;
    void enableResizeHandling() { resizeHandlingEnabled_ = true; }
    bool isResizeHandlingEnabled() const { return resizeHandlingEnabled_; }
    void windowDidBecomeKey(Notification* notification) override;
    Size windowWillResizeToSize(Window* window, Size proposedFrameSize) override;
    void windowDidResize(Notification* notification) override;
    void windowWillClose(Notification* notification) override;

    // The designer's "PlugIn" submenu: palette, inspector pages, grouping.
    static Ref<Menu> plugInMenu();
    // Its submenu "Group": the grouping commands a form window in design mode answers.
    static Ref<Menu> groupMenu();
    // The submenu's palette and inspector pages (0 attributes, 1 connections, 2 columns). The
    // controller answers them in design mode only, before the application's own commands of these
    // names (the program's "Palette" shows another palette).
    void showPalette(Object* sender);
    void showAttributes(Object* sender);
    void showConnections(Object* sender);
    void showColumns(Object* sender);
    bool respondsToSelector(const Selector& selector) const override;
    // The content size a form of the stored size opens at.
    static Size openingContentSize(Size storedSize, unsigned styleMask);

private:
    void installPlugInMenu();
    void tellNestedFormsModelDidSave();
    void dropAccessController();

    int32_t accesslevel_ = 0;
    Ref<DataAccessController> accessController_;
    WeakRef<FBSessionController> sessionController_;
    bool hasFilesOwner_ = false;
    bool resizeHandlingEnabled_ = false;
    ObserverToken formChangeObservation_;
};
