/*
 * Turns relations requests into one shared editor window. A request arrives as a notification, is
 * reduced to a context and an object identity, and passes the checks on shutdown, object and user
 * before the editor is touched.
 */
#include "Quarivo/ObjectTools/SRRelationsOpener.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"

DEFINE_CLASS(SRRelationsOpener, Object, c.method("openRelations:", &SRRelationsOpener::openRelations););

namespace {

SRRelationsOpener* sharedRelationsOpener = nullptr;

} // namespace

SRRelationsOpener::SRRelationsOpener()
{
    // The null object filter lets requests from every context through; the sender then tells which
    // context is meant.
    NotificationCenter::defaultCenter().addObserver(this, Selector("openRelations:"), &ObjectBrowserViewOpenRelationsNotification, nullptr);
}

SRRelationsOpener& SRRelationsOpener::shared()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedRelationsOpener)
        sharedRelationsOpener = new SRRelationsOpener();
    return *sharedRelationsOpener;
}

void SRRelationsOpener::openRelations(Notification* notification)
{
    // The sender must be an editing context and the entry an object identity; a request lacking
    // either is dropped silently.
    Ref<OVEditingContext> context = notification ? as<OVEditingContext>(notification->object()) : nullptr;
    const Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* objectID = userInfo ? as<OVObjectID>(userInfo->objectForKey("objectID")) : nullptr;
    if (context && objectID)
        openRelationsForObjectID(*context, *objectID);
}

void SRRelationsOpener::openRelationsForObjectID(OVEditingContext& requested, const OVObjectID& objectID)
{
    if (requested.hasBeenShutdown())
        return;
    Ref<OVObject> object = requested.objectForObjectID(objectID);
    // From here on the object's own context is used, for the user check as well as for the editor.
    OVEditingContext* context = object ? object->editingContext() : nullptr;
    if (!context)
        return;
    Ref<String> user = context->currentUserName();
    if (!user || !context->isAdvancedUser(*user)) {
        SRLog("The relations of %@ are shown only to advanced users", &objectID);
        return;
    }
    // Made by the first request that passes the checks; if that fails, the next one tries again.
    if (!relationsEditor_)
        relationsEditor_ = EnterpriseObjectRelationsController::initWithEditingContext(*context);
    if (!relationsEditor_)
        return;
    // The editor may still hold an earlier request's context, so it is switched before it gets the
    // object.
    relationsEditor_->setEditingContext(*context);
    relationsEditor_->setObject(object.get());
    relationsEditor_->showMainWin();
}
