#pragma once

#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Facetta/Containers/GSMarkupPageController.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/FBFormOwner.h"

class FBMarkupController;
class FBSessionControllerProtocol;

// The base of the business form controllers: the form's markup makes one by class name, and it
// becomes the form's files owner, the target of the form's actions (through the window's
// forwarding) and the drag-and-drop handler of its tables. The base links it to the window and
// the form manager that show its form, opens other forms by identifier and answers their
// controllers, and, as a form-manager client, builds the markup window of a form for the current
// user from the user's grants. It adopts the hooks a form's markup, window and tab views call (the
// markup-made object's, the form owner's and the page controller's), so a business controller
// overrides them with `override` and a misspelt or mistyped hook does not compile.
//
// The session controller, the form manager and the window controller are back links; a local
// form manager, when one is installed, is owned. Main thread only.
class NativeSuperController : public Object,
                              public SRFormManagerClientProtocol,
                              public GSMarkupMadeObject,
                              public FBFormOwner,
                              public GSMarkupPageController {
    OBJECT_CLASS(NativeSuperController)
public:
    NativeSuperController();
    ~NativeSuperController() override;

    FBSessionControllerProtocol* sessionController() const { return sessionController_; }
    void setSessionController(FBSessionControllerProtocol* sessionController) { sessionController_ = sessionController; }
    Object* formManager() const { return formManager_.get(); }
    void setFormManager(Object* formManager) override { formManager_ = formManager; }
    FBMarkupController* formController() const;
    void setFormController(Object* controller) override;
    SRFormManager* localFormManager() const { return localFormManager_.get(); }
    void setLocalFormManager(SRFormManager* manager) { localFormManager_ = manager; }

    // NO without a session controller.
    bool formWithIdentifierIsOpen(const String& identifier) const;
    // Opens the form, or brings it forward, and answers its files owner; nil when the form cannot
    // be opened (callers check).
    Object* filesOwnerForIdentifier(const String& identifier, Object* formContext = nullptr);

    // The markup window of the form for the current user, at the highest access level the user's
    // grants give; without any grants only the super user ("ROOT" in any case) opens forms, at
    // level 2. nil, with a beep, when the user may not open it or the form is unknown.
    Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo) override;

    // Closes the windows of the local form manager.
    void shutdown() override;

private:
    FBSessionControllerProtocol* sessionController_ = nullptr;
    WeakRef<Object> formManager_;
    Ref<SRFormManager> localFormManager_;
    WeakRef<FBMarkupController> formController_;
};
