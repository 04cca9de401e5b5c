#pragma once

#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

class Date;
class FBFormOwner;
class FBPrivilegesDrawerController;
class GSMarkupCarrier;
class MutableDictionary;
class Notification;
class OVDisplayGroup;
class OVObject;
class Pasteboard;
class UIForm;

// Posted with the window controller: "objectID" the selected object's ID, no user info without
// selection. The desktop puts the object on the user's desktop.
DECLARE_NOTIFICATION_NAME(FBMarkupControllerBookmarkObjectNotification);
// Posted with the window controller, without user info; the file forms extract their file.
DECLARE_NOTIFICATION_NAME(FBMarkupControllerExtractFileNotification);
// Posted with the window controller: "objectID" and "date", the proposed resubmission.
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewOpenResubmitNotification);
// Posted by the application controller when a started editor application registered its port.
DECLARE_NOTIFICATION_NAME(EditorApplicationDidRegisterPortNotification);

// The run-time window of a form: renders the form description to markup, loads it with itself as
// owner and keeps the loaded carrier (which owns the form's windows, views, display groups and
// business controllers) for its life. It marks the window edited while its editing context holds
// changes, asks before the form's root window closes, and passes every message it does not answer
// itself to the form's files owner. A viewer window shows one object of the opener's context
// through its anchor display group (held by the carrier and the context's editors, not here).
//
// Viewer windows opened from this window are kept by its own local form manager, whose client it
// is, and close with it. The form manager that opened this window is a back link. Main thread
// only.
class FBMarkupController : public FBWindowController,
                           public MenuItemValidation,
                           public SRFormManagerClientProtocol,
                           public EnterpriseObjectServiceProtocol,
                           public GSTableViewViewerOpening {
    OBJECT_CLASS(FBMarkupController)
public:
    FBMarkupController();
    ~FBMarkupController() override;

    // The initializers answer nil when the context is nil or the markup cannot be loaded.
    static Ref<FBMarkupController> initWithEditingContext(OVEditingContext* context, bool shared, UIForm& form, bool border,
        OVDisplayGroup* anchorDisplayGroup = nullptr);
    // Its own context, with border.
    static Ref<FBMarkupController> initWithEditingContext(OVEditingContext* context, UIForm& form);
    static Ref<FBMarkupController> initWithSharedEditingContext(OVEditingContext* context, UIForm& form, bool border = true);
    // A new context for the session's model.
    static Ref<FBMarkupController> initWithSessionController(FBSessionControllerProtocol& sessionController, UIForm& form);
    // A new context for the model, loading the named application when one is given.
    static Ref<FBMarkupController> initWithModel(OVModel* model, const String* applicationName, UIForm& form);

    GSMarkupCarrier* markupCarrier() const { return carrier_.get(); }
    OVDisplayGroup* anchorDisplayGroup() const;
    // The form's business controller; nil when the form has none.
    Object* filesOwner() const;
    // The business controller as the adopter of the form owner's hooks; nil when it adopts none.
    FBFormOwner* formOwner() const;
    Ref<String> identifier() const override { return identifier_; }
    void setIdentifier(const String* identifier);
    void setAccesslevel(int level);
    // Replaces the context (the old one is shut down) and observes the new one.
    void replaceEditingContext(OVEditingContext* context);
    // Hands the manager to the form's controllers and keeps it for the viewers opened here.
    void setFormManager(Object* formManager);
    Object* formManager() const { return formManager_.get(); }
    void setWindowManager(Object* windowManager) override;
    SRFormManager* localFormManager() const { return localFormManager_.get(); }
    bool save() override;

    // Viewers. nil for an argument that is no OVObject.
    FBWindowController* openViewerForObject(Object* object, String* viewerIdent, bool objectBrowserBased);
    void openViewerForObject(Object* object) override { openViewerForObject(object, nullptr, false); }
    void openViewersForObjects(const Array& objects);
    void closeViewerForObject(Object* object);
    Ref<FBWindowController> createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo) override;
    // A viewer window of the viewer row's form showing the object alone, on the context (shared);
    // nil when the row holds no usable form.
    static Ref<FBMarkupController> viewerOfRow(OVObject& viewerRow, OVObject& shown, OVEditingContext* context);
    // The title a viewer gets from its object. A save gives it the object's title anew (a new
    // object's name is known only then), unless the form's controller has titled the window since.
    void setViewerTitle(const String& title);
    void editorApplicationDidRegisterPort(Notification* notification);

    // Actions the form may target; the sender is ignored.
    void bookmarkObject(Object* sender);
    void submitObject(Object* sender);
    void updateObject(Object* sender);
    void deleteObject(Object* sender);
    void extractFile(Object* sender);
    void showPrivileges(Object* sender);
    FBPrivilegesDrawerController* privilegesDrawerController() const { return privilegesDrawerController_.get(); }
    // The menu's Print: the selected object through its print template, as a PDF. The object is the
    // anchor's selected one in a viewer, else that of the form's first display group with a
    // selection (a list form's).
    void print(Object* sender);
    OVObject* printedObject() const;
    // Print is enabled while such an object has a print template.
    bool validateMenuItem(MenuItem* item) override;

    // The proposed resubmission of an object: 09:00 fourteen days after the day of `now`, in its
    // time zone.
    static Ref<Date> resubmissionDateFrom(const Date& now);

    // Window delegate calls.
    bool windowShouldClose(Window* window) override;
    void windowWillClose(Notification* notification) override;
    void windowDidBecomeKey(Notification* notification) override;
    bool windowShouldPopUpDocumentPathMenu(Window* window) { return false; }
    // The title icon's drag: the selected object's ID text under "OVObjectsPboardType".
    bool windowShouldDragDocumentWithPasteboard(Window* window, Pasteboard& pasteboard);
    // The close retry.
    void performWindowClose();
    bool dontAskAgain() const { return dontAskAgain_; }
    // How long a close waits behind the form context's background thread before the user is told
    // (30 seconds).
    static void setBackgroundWaitNotice(double seconds);
    bool gotCloseWindow() const { return gotCloseWindow_; }
    void shutdown() override;

    // Observers of the editing context.
    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);
    void validateForSaveProblem(Notification* notification);

    // Services for desktop items made here: the class-wide provider's answers, this window's
    // context.
    FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName) override;
    bool startApplicationForEntityName(const String& entityName) override;
    Object* boxDic() override;
    OVEditingContext* editingContext() const override { return FBWindowController::editingContext(); }

    // Messages the window does not answer go to the files owner.
    bool respondsToSelector(const Selector& selector) const override;
    Ref<Object> forwardingTargetForSelector(const Selector& selector) override;

protected:
    // Renders the form with or without border and loads it with this controller as owner; NO when
    // its markup cannot be loaded.
    bool loadForm(UIForm& form, bool border);

private:
    bool loadMarkup(const String& markup, Object* anchorObject);
    void observeEditingContext(bool withValidation);
    void stopObservingEditingContext();
    // The selected object of the anchor display group, of the first one in a form without anchor.
    OVObject* selectedObject() const;
    void scheduleCloseRetry();
    // Tells the user once when the background thread has held the close back too long.
    void noteWaitForBackgroundThread();
    FBWindowController* openViewerLocally(OVObject& object, String* viewerIdent);
    void openFileOrEditor(OVObject& object, const String& identifier);
    void retitleViewerAfterSave();

    FBSessionControllerProtocol* sessionController_ = nullptr;
    Ref<GSMarkupCarrier> carrier_;
    // The first display group of a form without anchor display group, whose selection stands in.
    WeakRef<OVDisplayGroup> firstDisplayGroup_;
    Ref<String> identifier_;
    Ref<String> viewerTitle_;
    Ref<String> lastObjectIDString_;
    Ref<MutableDictionary> enterpriseObjectDic_;
    WeakRef<Object> formManager_;
    Ref<SRFormManager> localFormManager_;
    Ref<FBPrivilegesDrawerController> privilegesDrawerController_;
    WeakRef<OVDisplayGroup> anchorDisplayGroup_;
    bool gotCloseWindow_ = false;
    bool dontAskAgain_ = false;
    bool questionsAllowedClose_ = false;
    bool toldAboutWait_ = false;
    double waitingSince_ = 0;
};
