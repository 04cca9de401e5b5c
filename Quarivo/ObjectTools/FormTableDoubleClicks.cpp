// What a double click in a form's table does with modifier keys: the object tools of the desktop
// for the clicked object (resubmission, permissions, relations), the stored file itself (checked
// out or as a read-only copy), or its viewer. Added to the markup table tag by name, so the form
// engine's table reaches it from below.

#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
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
bool openObjectTool(GSMarkupTagTableView& tag, OVObject& object, bool shift, bool control, bool command)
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

void performTableDoubleActionsWithFlags(GSMarkupTagTableView& tag, Number* modifierFlags)
{
    Ref<GSMarkupTagTableView> keep(&tag);
    const uint64_t flags = modifierFlags ? modifierFlags->unsignedLongLongValue() : 0;
    const bool shift = (flags & ShiftKeyMask) != 0;
    const bool control = (flags & ControlKeyMask) != 0;
    const bool command = (flags & CommandKeyMask) != 0;
    if (!shift && !control && !command && tag.performDoubleActionConnectors())
        return;
    Ref<OVObject> object(as<OVObject>(tag.selectedObjectToOpen().get()));
    if (!object)
        return;
    if (!openObjectTool(tag, *object, shift, control, command))
        tag.openViewerThroughWindow(object.get());
}

} // namespace

DEFINE_CATEGORY(GSMarkupTagTableView, QuarivoExtension, c.method("performDoubleActionsWithFlags:", &performTableDoubleActionsWithFlags););
