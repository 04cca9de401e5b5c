/*
 * Turns a form into markup, loads that into a carrier and runs the resulting window on an editing
 * context. The context is set and observed before the markup is loaded, and a failed load takes
 * the observation back. From then on the context's notifications drive the edited mark, the title
 * and the viewers opened for objects that fail validation. Selectors the controller doesn't answer
 * itself go on to the carrier's files owner, while requests about entities go to the application's
 * service provider.
 */
#include "Quarivo/FormWindows/FBMarkupController.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Desktop/GSMarkupCarrierWindows.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBFormOwner.h"
#include "Quarivo/FormWindows/FBPrivilegesDrawerController.h"

DEFINE_NOTIFICATION_NAME(FBMarkupControllerBookmarkObjectNotification);
DEFINE_NOTIFICATION_NAME(FBMarkupControllerExtractFileNotification);
DEFINE_NOTIFICATION_NAME(ObjectBrowserViewOpenResubmitNotification);
DEFINE_NOTIFICATION_NAME(EditorApplicationDidRegisterPortNotification);

namespace {

// An outlet can pass an object of another class; the cast then leaves the main window null.
void setMainWinOutlet(FBMarkupController& self, Object* window) { self.setMainWin(as<Window>(window)); }

Ref<Object> markupEditingContext(FBMarkupController& self) { return Ref<Object>(self.editingContext()); }

Ref<Object> markupFilesOwner(FBMarkupController& self) { return Ref<Object>(self.filesOwner()); }

} // namespace

// The notification selectors registered here have to match the names given in
// observeEditingContext, since the methods are found by name.
DEFINE_CLASS(FBMarkupController, FBWindowController,
    c.adopts<SRFormManagerClientProtocol>();
    c.adopts<GSTableViewViewerOpening>();
    c.adopts<MenuItemValidation>();
    c.method("print:", &FBMarkupController::print);
    c.keySetter("setMainWin:", &setMainWinOutlet);
    c.keyAccessor("editingContext", &markupEditingContext);
    c.keyAccessor("filesOwner", &markupFilesOwner);
    c.method("performWindowClose", &FBMarkupController::performWindowClose);
    c.method("storeDidChange:", &FBMarkupController::storeDidChange);
    c.method("storeDidSave:", &FBMarkupController::storeDidSave);
    c.method("storeDidRevert:", &FBMarkupController::storeDidRevert);
    c.method("validateForSaveProblem:", &FBMarkupController::validateForSaveProblem);
    c.method("editorApplicationDidRegisterPort:", &FBMarkupController::editorApplicationDidRegisterPort);
    c.method("bookmarkObject:", &FBMarkupController::bookmarkObject);
    c.method("submitObject:", &FBMarkupController::submitObject);
    c.method("updateObject:", &FBMarkupController::updateObject);
    c.method("deleteObject:", &FBMarkupController::deleteObject);
    c.method("extractFile:", &FBMarkupController::extractFile);
    c.method("showPrivileges:", &FBMarkupController::showPrivileges);
    c.method("openPrivilegesDrawer", +[](FBMarkupController& self) { self.showPrivileges(nullptr); });
    c.method("closeViewerForObject:", &FBMarkupController::closeViewerForObject););

FBMarkupController::FBMarkupController() = default;

// Delayed calls and observations refer to this object, so they are ended first; otherwise shutting
// down the carrier could still call back into a controller that is being destroyed. The carrier is
// missing when no markup was loaded.
FBMarkupController::~FBMarkupController()
{
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (carrier_)
        carrier_->shutdown();
    setMainWin(nullptr);
}

// Creation.

Ref<FBMarkupController> FBMarkupController::initWithEditingContext(OVEditingContext* context, bool shared, UIForm& form, bool border,
    OVDisplayGroup* anchorDisplayGroup)
{
    assertMainThread();
    if (!context)
        return nullptr;
    auto controller = make<FBMarkupController>();
    controller->setEditingContextIsShared(shared);
    // Set before loadForm, which reads it to choose the anchor object and to decide whether a
    // first display group is needed.
    controller->anchorDisplayGroup_ = anchorDisplayGroup;
    controller->setEditingContext(context);
    // Needs the context set just above, because the observations are registered for that context
    // alone.
    controller->observeEditingContext(true);
    if (anchorDisplayGroup)
        anchorDisplayGroup->setObserveObjects(true);
    // loadForm has already ended the observation when it fails. The context isn't shut down here,
    // unlike in initWithModel, because it came from the caller.
    if (!controller->loadForm(form, border))
        return nullptr;
    if (anchorDisplayGroup)
        if (Window* window = controller->mainWin())
            window->setIcon(formApplicationServices().enterpriseObjectImage().get());
    return controller;
}

Ref<FBMarkupController> FBMarkupController::initWithEditingContext(OVEditingContext* context, UIForm& form)
{
    return initWithEditingContext(context, false, form, true);
}

Ref<FBMarkupController> FBMarkupController::initWithSharedEditingContext(OVEditingContext* context, UIForm& form, bool border)
{
    return initWithEditingContext(context, true, form, border);
}

// Connection dictionary and session name go into the model before initWithModel makes a context
// from it. A missing dictionary or an empty form name leaves the model's value as it is. The
// session controller is stored after the load, so it isn't yet set while the markup is being
// loaded.
Ref<FBMarkupController> FBMarkupController::initWithSessionController(FBSessionControllerProtocol& sessionController, UIForm& form)
{
    OVModel* model = sessionController.fbmodel();
    if (!model)
        return nullptr;
    if (auto dictionary = sessionController.connectionDictionary())
        model->setConnectionDictionary(*dictionary);
    if (auto name = form.fullname(); name && name->length())
        model->setSessionName(name.get());
    auto controller = initWithModel(model, nullptr, form);
    if (controller)
        controller->sessionController_ = &sessionController;
    return controller;
}

// Makes its own editing context, and so also shuts it down when the form can't be loaded. The
// application name counts just for a database context. Validation problems aren't observed on this
// path, so they open no viewer.
Ref<FBMarkupController> FBMarkupController::initWithModel(OVModel* model, const String* applicationName, UIForm& form)
{
    assertMainThread();
    Ref<OVEditingContext> context = model ? OVEditingContext::createEditingContextForModel(model) : nullptr;
    if (!context)
        return nullptr;
    if (applicationName)
        if (auto* database = as<OVDatabaseEditingContext>(context.get()))
            database->loadApplication(applicationName);
    auto controller = make<FBMarkupController>();
    controller->setEditingContext(context.get());
    controller->observeEditingContext(false);
    Ref<String> markup = form.markup();
    if (!markup || !controller->loadMarkup(*markup, nullptr)) {
        // Observation ends before the shutdown, so that notifications sent by the closing context
        // don't reach this controller.
        controller->stopObservingEditingContext();
        context->shutdown();
        return nullptr;
    }
    return controller;
}

bool FBMarkupController::loadForm(UIForm& form, bool border)
{
    // Has to run before the markup is made, so that the markup contains the corrected connections.
    form.correctTargetIdentForAnchorConnections();
    Ref<String> markup = form.markupWithBorder(border);
    if (markup && loadMarkup(*markup, anchorDisplayGroup_.get())) {
        // A form without anchor (a menu form) bookmarks and resubmits the selection of its first
        // display group.
        const std::vector<UIDisplayGroup*> groups = form.displayGroups();
        // The carrier knows its objects by the prefixed identifier, so this lookup needs
        // loadMarkup to have succeeded. An object that isn't an OVDisplayGroup leaves the field
        // null.
        if (!anchorDisplayGroup_ && !groups.empty())
            firstDisplayGroup_ = as<OVDisplayGroup>(carrier_->platformObjectForKey(groups.front()->prefixedIdentifierString().get()));
        return true;
    }
    // Undoes what the caller registered before the load; a form without markup ends here too.
    stopObservingEditingContext();
    return false;
}

bool FBMarkupController::loadMarkup(const String& markup, Object* anchorObject)
{
    carrier_ = loadGSMarkupFromStringAnchorObject(markup, this, anchorObject);
    if (!carrier_) {
        SRLog("%@: the form's markup could not be loaded", this);
        return false;
    }
    // The form's window is the entry "mainWin"; an outlet of the markup may have set it already.
    if (!mainWin())
        setMainWin(as<Window>(carrier_->platformObjectForKey(&"mainWin"_key)));
    // The main window gets the controller as its delegate in its own right below, whether or not
    // the carrier's windows include it.
    setDelegateForWindows(*carrier_, this);
    if (Window* window = mainWin())
        window->setDelegate(this);
    return true;
}

// The context is passed as the sender, so changes in other contexts don't mark this window as
// edited. Validation problems are observed just for a context handed in at creation, not for one
// made from a model or set later by replaceEditingContext.
void FBMarkupController::observeEditingContext(bool withValidation)
{
    OVEditingContext* context = editingContext();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, context);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, context);
    center.addObserver(this, Selector("storeDidRevert:"), &OVInvalidatedAllObjectsInStoreNotification, context);
    if (withValidation)
        center.addObserver(this, Selector("validateForSaveProblem:"), &OVEditingContextValidateForSaveProblemNotification, context);
}

void FBMarkupController::stopObservingEditingContext()
{
    // A null name removes the observations of this context whatever their notification. It must
    // run while editingContext() still returns the context that was observed.
    if (OVEditingContext* context = editingContext())
        NotificationCenter::defaultCenter().removeObserver(this, nullptr, context);
}

// Accessors.

OVDisplayGroup* FBMarkupController::anchorDisplayGroup() const { return anchorDisplayGroup_.get(); }

Object* FBMarkupController::filesOwner() const { return carrier_ ? carrier_->filesOwner() : nullptr; }

// FBFormOwner isn't derived from Object, so the cast goes across the owner's base classes. It
// gives null for a missing owner and for one that doesn't adopt the protocol, and callers must
// check.
FBFormOwner* FBMarkupController::formOwner() const { return dynamic_cast<FBFormOwner*>(filesOwner()); }

// Keeps a copy of the characters, so a later change to the passed string doesn't alter the
// identifier.
void FBMarkupController::setIdentifier(const String* identifier) { identifier_ = identifier ? String::withCharacters(identifier->characters()) : nullptr; }

void FBMarkupController::setAccesslevel(int level)
{
    if (OVEditingContext* context = editingContext())
        context->setAccesslevel(level);
}

void FBMarkupController::replaceEditingContext(OVEditingContext* context)
{
    // Held here because setEditingContext may drop the controller's reference. Observation stops
    // while the old context is still the current one, and the old context is shut down before the
    // new one is set, so the two must differ. A null context leaves the controller observing
    // nothing.
    Ref<OVEditingContext> old(editingContext());
    stopObservingEditingContext();
    if (old)
        old->shutdown();
    setEditingContext(context);
    if (context)
        observeEditingContext(false);
}

void FBMarkupController::setFormManager(Object* formManager)
{
    if (carrier_)
        carrier_->setFormManager(formManager);
    formManager_ = formManager;
}

void FBMarkupController::setWindowManager(Object* windowManager)
{
    // Losing the window manager takes the anchor group off the editors of its data source's
    // context, which need not be this controller's own context.
    if (!windowManager)
        if (OVDisplayGroup* anchor = anchorDisplayGroup_.get())
            if (OVDataSource* source = anchor->dataSource())
                if (OVEditingContext* context = source->editingContext())
                    context->removeEditor(anchor);
    FBWindowController::setWindowManager(windowManager);
}

OVObject* FBMarkupController::selectedObject() const
{
    // The anchor group wins over the form's first group. The result is null without either group
    // or when the selection isn't an OVObject.
    OVDisplayGroup* anchor = anchorDisplayGroup_ ? anchorDisplayGroup_.get() : firstDisplayGroup_.get();
    return anchor ? as<OVObject>(anchor->selectedObject()) : nullptr;
}

// Editing.

bool FBMarkupController::save()
{
    // Comes before the save so that values still held in the owner's views are in the objects when
    // these are saved.
    if (FBFormOwner* owner = formOwner())
        owner->prepareForSave();
    return FBWindowController::save();
}

void FBMarkupController::storeDidChange(Notification*) { setDocumentEdited(true); }

void FBMarkupController::storeDidSave(Notification*)
{
    setDocumentEdited(false);
    retitleViewerAfterSave();
}

void FBMarkupController::storeDidRevert(Notification*) { setDocumentEdited(false); }

// Opens a viewer for the object that failed validation, provided the notification names an
// identity, this context finds its object and the context agrees to a viewer. If one of these is
// missing, nothing happens.
void FBMarkupController::validateForSaveProblem(Notification* notification)
{
    const Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* objectID = userInfo ? as<OVObjectID>(userInfo->objectForKey("objectID")) : nullptr;
    OVEditingContext* context = editingContext();
    if (!objectID || !context)
        return;
    Ref<OVObject> object = context->objectForObjectID(*objectID);
    if (object && context->shouldOpenViewerForObjectID(*objectID))
        openViewerForObject(object.get(), nullptr, false);
}

// Services for desktop items.

FormEditorApplication* FBMarkupController::editorApplicationConnectionForEntityName(const String& entityName)
{
    // The provider is fetched anew on each call and may be absent; this and the next two methods
    // then answer null or false.
    auto* provider = formApplicationServices().serviceProvider();
    return provider ? provider->editorApplicationConnectionForEntityName(entityName) : nullptr;
}

bool FBMarkupController::startApplicationForEntityName(const String& entityName)
{
    auto* provider = formApplicationServices().serviceProvider();
    return provider && provider->startApplicationForEntityName(entityName);
}

Object* FBMarkupController::boxDic()
{
    auto* provider = formApplicationServices().serviceProvider();
    return provider ? provider->boxDic() : nullptr;
}

// Forwarding to the files owner.

bool FBMarkupController::respondsToSelector(const Selector& selector) const
{
    if (FBWindowController::respondsToSelector(selector))
        return true;
    // The controller can be its own files owner; without the comparison with this the question
    // would recurse without end.
    Object* owner = filesOwner();
    return owner && owner != this && owner->respondsToSelector(selector);
}

Ref<Object> FBMarkupController::forwardingTargetForSelector(const Selector& selector)
{
    // Uses the same test as respondsToSelector, and the two must stay in step: otherwise the
    // controller would claim a selector that it then can't pass on. Null means there is no one to
    // forward to.
    Object* owner = filesOwner();
    if (owner && owner != this && owner->respondsToSelector(selector))
        return Ref<Object>(owner);
    return nullptr;
}
