// Viewer windows opened from a markup window: the viewer form found along the object's class
// chain and then its care owners, a stored file opened through its desktop item, or the entity's
// editor application.

#include "Quarivo/FormWindows/FBMarkupController.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Quarivo/FormWindows/FormViewers.h"

// Viewers are kept in the local form manager under the text of the object's ID.
// openViewerForObject first tries that manager, for which this window, as its client, makes new
// controllers in createWindowControllerForIdentifierUserInfo; if no viewer results, it turns to
// the desktop. Object browser requests bypass the local manager. A viewer works on this window's
// editing context, so both see the same unsaved changes. Objects without a viewer row go to a file
// item or an editor application, and neither yields a controller.
FBWindowController* FBMarkupController::openViewerForObject(Object* argument, String* viewerIdent, bool objectBrowserBased)
{
    auto* object = as<OVObject>(argument);
    if (!object)
        return nullptr;
    Ref<OVObject> keep(object);
    OVObjectID* objectID = object->objectID();
    if (objectBrowserBased)
        return objectID ? formApplicationServices().openViewerForObjectID(*objectID, viewerIdent) : nullptr;
    if (FBWindowController* viewer = openViewerLocally(*object, viewerIdent))
        return viewer;
    return objectID ? formApplicationServices().openViewerForObjectIDThroughDesktop(*objectID, viewerIdent) : nullptr;
}

FBWindowController* FBMarkupController::openViewerLocally(OVObject& object, String* viewerIdent)
{
    OVObjectID* objectID = object.objectID();
    if (!objectID)
        return nullptr;
    // Created with the first viewer, so code elsewhere has to allow for a window without a local
    // manager.
    if (!localFormManager_) {
        localFormManager_ = make<SRFormManager>();
        localFormManager_->setFormManagerClient(this);
    }
    Ref<String> identifier = objectID->stringRepresentation();
    Ref<String> title = viewerWindowTitle(object);
    FBWindowController* viewer = localFormManager_->controllerForFormWithIdentifier(identifier.get(), viewerIdent, true, title.get());
    if (!viewer)
        return nullptr;
    // The viewer receives the manager this window was given, not the local one, so viewers opened
    // from viewers all carry the same outer manager.
    if (auto* markupViewer = as<FBMarkupController>(viewer))
        markupViewer->setFormManager(formManager());
    viewer->showMainWin();
    return viewer;
}

void FBMarkupController::openViewersForObjects(const Array& objects)
{
    // Elements that are no OVObject are skipped, because openViewerForObject answers nil for them.
    for (const auto& object : objects)
        openViewerForObject(object.get());
}

void FBMarkupController::closeViewerForObject(Object* argument)
{
    auto* object = as<OVObject>(argument);
    OVObjectID* objectID = object ? object->objectID() : nullptr;
    // The ID text is the same key under which openViewerLocally asked for the viewer.
    if (objectID && localFormManager_)
        localFormManager_->closeWindowControllerForIdentifier(*objectID->stringRepresentation());
}

Ref<FBWindowController> FBMarkupController::createWindowControllerForIdentifierUserInfo(String* identifier, Dictionary* userInfo)
{
    auto* viewerIdent = userInfo ? as<String>(userInfo->objectForKey("viewerIdent")) : nullptr;
    auto* windowTitle = userInfo ? as<String>(userInfo->objectForKey("windowTitle")) : nullptr;
    // The identifier is the ID text turned back into an ID; if that fails, or the context has no
    // such object, no viewer is made.
    Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(identifier);
    OVEditingContext* context = editingContext();
    Ref<OVObject> object = objectID && context ? context->objectForObjectID(*objectID) : nullptr;
    if (!object)
        return nullptr;
    FoundViewer found = viewerRowFor(*object, viewerIdent);
    if (!found.viewerRow) {
        openFileOrEditor(*object, *identifier);
        return nullptr;
    }
    // found.shown may differ from the requested object when the search ended at a care owner; the
    // form must get the object its row was found for.
    Ref<FBMarkupController> viewer = viewerOfRow(*found.viewerRow, *found.shown, context);
    if (viewer && windowTitle)
        viewer->setViewerTitle(*windowTitle);
    return viewer;
}

Ref<FBMarkupController> FBMarkupController::viewerOfRow(OVObject& viewerRow, OVObject& shown, OVEditingContext* context)
{
    Ref<UIForm> form = formFromRow(viewerRow);
    OVEntity* entity = shown.entity();
    // The group is made for the entity of the object shown and becomes the viewer's anchor. This
    // local reference keeps it alive until the load has given it other holders, as the controller
    // refers to it only weakly.
    Ref<OVDisplayGroup> group = entity && entity->name() ? OVDisplayGroup::createDisplayGroupForEntityNamed(*entity->name(), context) : nullptr;
    if (!form || !group)
        return nullptr;
    group->setSuppressUDPInserts(true);
    // Box information and module prefix have to be in the form before the initializer below
    // renders it to markup.
    form->extractBoxInfo(formApplicationServices().boxDic());
    form->setModulePrefix(as<String>(nilForNull(viewerRow.valueForKeyPath(*"backTo_TXModule_boxes.name"_s)).get()));
    Ref<FBMarkupController> viewer = initWithEditingContext(context, true, *form, true, group.get());
    // Narrows the group to the one object, and only after the form has loaded; a failed load
    // leaves nothing to restrict.
    if (viewer)
        group->setAuxiliaryQualifierForObject(&shown);
    return viewer;
}

void FBMarkupController::setViewerTitle(const String& title)
{
    // A copy of its own is kept, to be compared with the window's title after a save.
    viewerTitle_ = String::withCharacters(title.characters());
    setTitle(title);
}

void FBMarkupController::retitleViewerAfterSave()
{
    Window* window = mainWin();
    OVDisplayGroup* anchor = anchorDisplayGroup_.get();
    auto* shown = anchor ? as<OVObject>(anchor->selectedObject()) : nullptr;
    Ref<String> current = window ? window->title() : nullptr;
    // An unchanged title shows that nobody else has set one. If the viewer was titled "New" and
    // the window still says "New", a save may change it to "Smith"; if the form's controller has
    // made it "Offer 12", it stays.
    if (!viewerTitle_ || !shown || !current || !current->isEqualToString(viewerTitle_.get()))
        return;
    // Going through setViewerTitle also stores the new title, so the next save compares against
    // it.
    if (Ref<String> title = viewerWindowTitle(*shown))
        setViewerTitle(*title);
}

void FBMarkupController::openFileOrEditor(OVObject& object, const String& identifier)
{
    OVEntity* entity = object.entity();
    Ref<String> entityName = entity ? entity->name() : nullptr;
    OVObjectID* objectID = object.objectID();
    if (!entityName || !objectID)
        return;
    if (entityName->isEqualToASCII("Contacts_File")) {
        if (!enterpriseObjectDic_)
            enterpriseObjectDic_ = MutableDictionary::dictionary();
        // Items are kept by object ID, so opening the same file again reuses its item; shutdown
        // ends them all.
        Ref<Object> item(enterpriseObjectDic_->objectForKey(*objectID));
        if (!item) {
            item = formApplicationServices().fileItemWithObjectID(*objectID);
            // Only a real desktop item gets into the dictionary, which is why the cast further
            // down needs no check. A nil item fails here too.
            if (!dynamic_cast<FormDesktopItem*>(item.get())) {
                Application::beep();
                return;
            }
            enterpriseObjectDic_->setObjectForKey(item.get(), *objectID);
        }
        auto* desktopItem = dynamic_cast<FormDesktopItem*>(item.get());
        // Set before the double click, so that the item can already ask this window for its
        // context and services while it opens.
        desktopItem->setServiceProvider(this);
        desktopItem->doubleClicked();
        return;
    }
    // Only a true answer leads to waiting: the object is then handed over once an editor registers
    // its port.
    if (!handObjectToEditorApplication(*this, object, editingContext()))
        return;
    NotificationCenter::defaultCenter().addObserver(this, Selector("editorApplicationDidRegisterPort:"), &EditorApplicationDidRegisterPortNotification, nullptr);
    // The ID is remembered rather than the object, which is looked up again when the port is
    // there.
    lastObjectIDString_ = String::withCharacters(identifier.characters());
}

void FBMarkupController::editorApplicationDidRegisterPort(Notification*)
{
    // Removed first, so one wait handles one registration. Only this notification is named, which
    // leaves the window's other observations in place; if no editor ever registers, shutdown
    // removes the observer.
    NotificationCenter::defaultCenter().removeObserver(this, &EditorApplicationDidRegisterPortNotification, nullptr);
    handWaitingObjectToEditorApplication(*this, lastObjectIDString_.get(), editingContext());
}
