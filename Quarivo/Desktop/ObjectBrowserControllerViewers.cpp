// Where the whole application opens an object: the viewer window along the class chain, a stored
// file, or the entity's editor application; and the editors and panels opened on request.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormViewers.h"
#include "Quarivo/ObjectTools/EnterpriseObjectPermissionsController.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"
#include "Quarivo/ObjectTools/ResubmitPanelController.h"
#include "Quarivo/ObjectTools/SRRelationsOpener.h"

namespace {

// Null when the notification, its user info or the key is missing, or the value has another type.
// A non-null result proves that the notification and its user info exist, which openViewer and
// openResubmit rely on when they read further keys. The pointer is not retained here, so use it
// only while the notification lives.
OVObjectID* requestedObjectID(const Notification* notification)
{
    const Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    return userInfo ? as<OVObjectID>(userInfo->objectForKey("objectID")) : nullptr;
}

} // namespace

// The form manager is asked with the ID's text as form identifier, and it gets new windows from
// its client, this controller, through createWindowControllerForIdentifier. The object is fetched
// here first because the title needs it and an unknown ID must open nothing.
FBWindowController* ObjectBrowserController::openViewerForObjectID(OVObjectID& objectID, String* viewerIdent)
{
    Ref<OVObject> object = editingContext_->objectForObjectID(objectID);
    if (!object)
        return nullptr;
    // Made on first use, with the client set before the first request, because the manager depends
    // on it to build viewers.
    if (!localFormManager_) {
        localFormManager_ = make<SRFormManager>();
        localFormManager_->setFormManagerClient(this);
    }
    // The viewer identification plays no part here: the desktop builds viewers by identifier alone.
    FBWindowController* viewer = localFormManager_->controllerForFormWithIdentifier(objectID.stringRepresentation().get(), viewerIdent);
    // Also the outcome when createWindowControllerForIdentifier found no viewer row and passed the
    // object to openFileOrEditor.
    if (!viewer)
        return nullptr;
    // Set before the window is shown. Without a title the viewer keeps the one it has.
    if (Ref<String> title = viewerWindowTitle(*object)) {
        if (auto* markupViewer = as<FBMarkupController>(viewer))
            markupViewer->setViewerTitle(*title);
        else
            viewer->setTitle(*title);
    }
    viewer->showMainWin();
    return viewer;
}

FBWindowController* ObjectBrowserController::openViewerForObjectIDWithoutLookup(OVObjectID& objectID)
{
    if (!localFormManager_) {
        localFormManager_ = make<SRFormManager>();
        localFormManager_->setFormManagerClient(this);
    }
    // Only this method skips the lookup: if the manager has to build the viewer,
    // createWindowControllerForIdentifier still fetches the object, and an unknown one gives null.
    FBWindowController* viewer = localFormManager_->controllerForFormWithIdentifier(objectID.stringRepresentation().get());
    if (viewer)
        viewer->showMainWin();
    return viewer;
}

// Reverses the stringRepresentation used as form identifier. Text that yields no ID, or an ID
// without an object, ends in null.
Ref<FBWindowController> ObjectBrowserController::createWindowControllerForIdentifier(String* identifier)
{
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(identifier);
    Ref<OVObject> object = objectID ? editingContext_->objectForObjectID(*objectID) : nullptr;
    if (!object)
        return nullptr;
    FoundViewer found = viewerRowFor(*object, nullptr);
    if (!found.viewerRow) {
        openFileOrEditor(*object, *objectID);
        return nullptr;
    }
    // The search result names the object to show, so the form is built on found.shown and not on
    // the object asked for.
    return FBMarkupController::viewerOfRow(*found.viewerRow, *found.shown, editingContext_.get());
}

void ObjectBrowserController::openFileOrEditor(OVObject& object, OVObjectID& objectID)
{
    OVEntity* entity = object.entity();
    if (entity && entity->isKindOfEntityNamed(*"Contacts_File"_s)) {
        // File items opened this way are kept by object ID, apart from the visible desktop items,
        // so a second request for the same file reuses its item.
        Ref<FileItem> item(as<FileItem>(enterpriseObjectDic_->objectForKey(objectID)));
        if (!item) {
            item = make<FileItem>();
            item->setItemServiceProvider(this);
            if (!item->initWithObjectID(objectID)) {
                Application::beep();
                return;
            }
            // Stored only after the setup succeeded. A failed attempt leaves no entry, and the
            // next request starts with a new item.
            enterpriseObjectDic_->setObjectForKey(item.get(), objectID);
        }
        item->doubleClicked();
        return;
    }
    EnterpriseObjectServiceProtocol* provider = ObjectBrowserItem::classServiceProvider();
    // A false result means there is no application start to wait for, so no observer is added.
    if (!provider || !handObjectToEditorApplication(*provider, object, editingContext_.get()))
        return;
    SRLog("The editor application of %@ was started: its port is expected", entity ? entity->name().get() : nullptr);
    // Kept as text for editorApplicationDidRegisterPort, and set before the observer is added so
    // that the handler finds it.
    lastObjectIDString_ = objectID.stringRepresentation();
    NotificationCenter::defaultCenter().addObserver(this, Selector("editorApplicationDidRegisterPort:"), &EditorApplicationDidRegisterPortNotification,
        nullptr);
}

void ObjectBrowserController::editorApplicationDidRegisterPort(Notification*)
{
    // The wait is for one registration: the observer goes first, so later ones do not hand the
    // object over again.
    NotificationCenter::defaultCenter().removeObserver(this, &EditorApplicationDidRegisterPortNotification, nullptr);
    // The text moves into a local and the member is cleared before the hand-over, so the member is
    // already free if that call leads back to openFileOrEditor.
    Ref<String> waiting = std::move(lastObjectIDString_);
    lastObjectIDString_ = nullptr;
    if (EnterpriseObjectServiceProtocol* provider = ObjectBrowserItem::classServiceProvider())
        handWaitingObjectToEditorApplication(*provider, waiting.get(), editingContext_.get());
}

void ObjectBrowserController::openViewer(Notification* notification)
{
    OVObjectID* objectID = requestedObjectID(notification);
    if (!objectID)
        return;
    // May be null, since the key is optional.
    auto* viewerIdent = as<String>(notification->userInfo()->objectForKey("viewerIdent"));
    openViewerForObjectID(*objectID, viewerIdent);
}

void ObjectBrowserController::openResubmit(Notification* notification)
{
    OVObjectID* objectID = requestedObjectID(notification);
    if (!objectID)
        return;
    // One panel serves all requests. If making it fails, the member stays null and the next
    // request tries again.
    if (!resubmitPanel_)
        resubmitPanel_ = ResubmitPanelController::initWithEditingContext(*editingContext_);
    if (!resubmitPanel_)
        return;
    resubmitPanel_->setObjectID(objectID);
    const Dictionary& userInfo = *notification->userInfo();
    // A missing date or time is passed on as null, so each request sets both fields.
    resubmitPanel_->setDate(as<Date>(userInfo.objectForKey("date")));
    resubmitPanel_->setTime(as<Date>(userInfo.objectForKey("time")));
    resubmitPanel_->showMainWin();
}

void ObjectBrowserController::openPermissions(Notification* notification)
{
    OVObjectID* objectID = requestedObjectID(notification);
    // The editor takes the object itself, not its ID, so it is looked up first; an unknown one
    // opens nothing and creates no editor.
    Ref<OVObject> object = objectID ? editingContext_->objectForObjectID(*objectID) : nullptr;
    if (!object)
        return;
    if (!permissionsEditor_)
        permissionsEditor_ = EnterpriseObjectPermissionsController::initWithEditingContext(*editingContext_);
    if (!permissionsEditor_)
        return;
    permissionsEditor_->setObject(object.get());
    permissionsEditor_->showMainWin();
}

// The window belongs to the shared opener, not to this desktop, so the pointer must not be
// released here.
EnterpriseObjectRelationsController* ObjectBrowserController::relationsEditor() const { return SRRelationsOpener::shared().relationsEditor(); }
