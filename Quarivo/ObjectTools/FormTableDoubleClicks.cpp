// What a double click in a form's table or icon view does with modifier keys: the object tools of
// the desktop for the clicked object (resubmission, permissions, relations), the stored file
// itself (checked out or as a read-only copy), or its viewer. Added to the markup table and
// container tags by name, so the views below reach it.

#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"
#include "Facetta/Tables/GSMarkupTagTableView.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/ObjectTools/SRRelationsOpener.h"

namespace {

bool isStoredFile(const OVObject& object)
{
    const OVEntity* entity = object.entity();
    return entity && entity->name()->isEqualToString("Contacts_File"_s.get());
}

void postObjectTool(const Key& name, Object* sender, const OVObjectID& objectID)
{
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(const_cast<OVObjectID*>(&objectID))}});
    NotificationCenter::defaultCenter().postNotificationName(name, sender, userInfo.get());
}

// YES when a notification was posted or the file opened; the caller opens the viewer otherwise.
bool openObjectTool(Object& tag, OVObject& object, bool shift, bool control, bool command)
{
    OVObjectID* objectID = object.objectID();
    if (!objectID)
        return false;
    const bool file = isStoredFile(object);
    if (control && command && !shift) {
        postObjectTool(ObjectBrowserViewOpenResubmitNotification, &tag, *objectID);
        return true;
    }
    if (shift && control && !command) {
        if (file)
            return false;
        postObjectTool(ObjectBrowserViewOpenPermissionsNotification, &tag, *objectID);
        return true;
    }
    if (control && !shift && !command) {
        OVEditingContext* context = object.editingContext();
        if (!context)
            return false;
        SRRelationsOpener::shared();
        postObjectTool(ObjectBrowserViewOpenRelationsNotification, context, *objectID);
        return true;
    }
    if (!file)
        return false;
    const bool opened = openFile(SRBlobServiceClient::defaultManager(), object, shift && command && !control);
    // A file kept in its own row opens from a local copy without a check-out, which answers NO.
    return opened || as<Data>(nilForNull(object.valueForKey(*"data"_s)).get());
}

struct HeldModifiers {
    bool shift = false;
    bool control = false;
    bool command = false;

    explicit HeldModifiers(Number* modifierFlags)
    {
        const uint64_t flags = modifierFlags ? modifierFlags->unsignedLongLongValue() : 0;
        shift = (flags & ShiftKeyMask) != 0;
        control = (flags & ControlKeyMask) != 0;
        command = (flags & CommandKeyMask) != 0;
    }
    bool any() const { return shift || control || command; }
};

void performTableDoubleActionsWithFlags(GSMarkupTagTableView& tag, Number* modifierFlags)
{
    Ref<GSMarkupTagTableView> keep(&tag);
    const HeldModifiers held(modifierFlags);
    if (!held.any() && tag.performDoubleActionConnectors())
        return;
    Ref<OVObject> object(as<OVObject>(tag.selectedObjectToOpen().get()));
    if (!object)
        return;
    if (!openObjectTool(tag, *object, held.shift, held.control, held.command))
        tag.openViewerThroughWindow(object.get());
}

// A form's icon view of stored contents opens an item of its own entity itself: the contents are
// written beside the form and watched while they are open.
bool openedByIconView(GSMarkupTagContainerView& tag, OVObject& object, Number* modifierFlags)
{
    auto* view = as<FormContainerView>(tag.existingPlatformObject());
    if (!view || !view->blobKey() || view->blobKey()->length() == 0 || isStoredFile(object))
        return false;
    view->openItem(&object, modifierFlags ? modifierFlags->unsignedLongLongValue() : 0);
    return true;
}

// In an icon view the double actions run whatever modifiers are held.
void performContainerDoubleActionsWithFlags(GSMarkupTagContainerView& tag, Number* modifierFlags)
{
    Ref<GSMarkupTagContainerView> keep(&tag);
    if (tag.performDoubleActionConnectors())
        return;
    Ref<OVObject> object(as<OVObject>(tag.selectedObjectToOpen().get()));
    if (!object)
        return;
    const HeldModifiers held(modifierFlags);
    if (openObjectTool(tag, *object, held.shift, held.control, held.command))
        return;
    if (!held.any() && openedByIconView(tag, *object, modifierFlags))
        return;
    tag.openViewerThroughWindow(object.get());
}

} // namespace

DEFINE_CATEGORY(GSMarkupTagTableView, QuarivoExtension, c.method("performDoubleActionsWithFlags:", &performTableDoubleActionsWithFlags););
DEFINE_CATEGORY(GSMarkupTagContainerView, QuarivoExtension,
    c.method("performDoubleActionsWithFlags:", &performContainerDoubleActionsWithFlags););
