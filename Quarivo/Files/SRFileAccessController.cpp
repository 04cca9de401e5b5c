/*
 * Shows the open check-outs of stored files and keeps the list current while its window is key.
 * The static initializer loads the form, fetches once and registers for the file-acquired
 * notification; after that, fetch runs on each such notification and from invalidateAndRefetch.
 * That method rearms a one-shot timer as long as isKey_ is set, so the window callbacks steer the
 * repetition through this flag. Opening and releasing act on the selected rows and go through the
 * blob manager, the default one unless another was set.
 */
#include "Quarivo/Files/SRFileAccessController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/Files/StoredFileSupport.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"

DEFINE_CLASS(SRFileAccessController, SRObjectListWindow,
    c.keySetter("setShowAllButton:", &setPanelOutlet<SRFileAccessController, Button, &SRFileAccessController::showAllButton_>);
    c.method("doubleClicked", &SRFileAccessController::doubleClicked);
    c.method("releaseFiles", &SRFileAccessController::releaseFiles);
    c.method("fileAcquired:", &SRFileAccessController::fileAcquired););

namespace {

constexpr double repetitionInterval = 3.0;

// A null value is allowed and asks for rows in which the key is empty; fetch uses this for
// "closed".
Ref<OVQualifier> keyQualifier(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), std::move(value));
}

Ref<Number> numberOf(OVObject& row, const char* key) { return as<Number>(nilForNull(row.valueForKey(*String::withUTF8(key)))); }

} // namespace

SRFileAccessController::~SRFileAccessController()
{
    // The timer can outlive this reference to it, so it is invalidated rather than just dropped.
    if (repetition_)
        repetition_->invalidate();
}

Ref<SRFileAccessController> SRFileAccessController::initWithEditingContext(OVEditingContext& context)
{
    if (!storedFileEntityIsPresent(context, *"Contacts_FileAccess"_s))
        return nullptr;
    auto controller = make<SRFileAccessController>();
    return controller->loadFileAccesses(context) ? controller : nullptr;
}

bool SRFileAccessController::loadFileAccesses(OVEditingContext& context)
{
    if (!load("FileAccess", context, "Contacts_FileAccess", "file.filename", false))
        return false;
    fetch();
    // Registered only once the form is loaded, so a controller that failed to load never observes.
    // The null sender accepts the notification from any object.
    NotificationCenter::defaultCenter().addObserver(this, Selector("fileAcquired:"), &FileAcquiredNotification, nullptr);
    return true;
}

void SRFileAccessController::fetch()
{
    auto conditions = MutableArray::array();
    conditions->addObject(keyQualifier("closed", nullptr).get());
    Ref<String> user = editingContext()->currentUserName();
    // Without a user name the restriction stays in place; only a name that reads "ROOT" in upper
    // case, such as "root" or "Root", lifts it.
    if (!user || !user->uppercaseString()->isEqualToString("ROOT"_s.get()))
        conditions->addObject(keyQualifier("userId", currentUserId()).get());
    fetchWithQualifier(OVAndQualifier::qualifierWithQualifierArray(*conditions).get());
}

SRBlobServiceClient& SRFileAccessController::blobManager() const
{
    return blobManager_ ? *blobManager_ : SRBlobServiceClient::defaultManager();
}

void SRFileAccessController::setBlobManager(SRBlobServiceClient* manager) { blobManager_ = manager; }

bool SRFileAccessController::isRepeating() const { return repetition_ && repetition_->isValid(); }

void SRFileAccessController::invalidateAndRefetch()
{
    // The rows are invalidated before the fetch so that values changed in the store by others are
    // read again instead of being shown from memory.
    const auto shown = displayGroup()->displayedObjects().elements();
    for (const Ref<Object>& row : shown)
        if (auto* access = as<OVObject>(row.get()))
            access->invalidate();
    fetch();
    // The waiting timer goes before a new one is made. Otherwise a window that becomes key again
    // within 3 seconds would have two chains of refetches running.
    if (repetition_)
        repetition_->invalidate();
    repetition_ = nullptr;
    if (!isKey_)
        return;
    // The timer holds the controller weakly: a pending run neither keeps it alive nor touches it
    // after its end.
    WeakRef<SRFileAccessController> self(this);
    repetition_ = Timer::scheduledTimer(repetitionInterval, false, [self](Timer&) {
        if (Ref<SRFileAccessController> controller = self.get())
            controller->invalidateAndRefetch();
    });
}

void SRFileAccessController::windowDidBecomeKey(Notification*)
{
    isKey_ = true;
    invalidateAndRefetch();
}

void SRFileAccessController::windowDidResignKey(Notification*) { isKey_ = false; }

void SRFileAccessController::windowWillClose(Notification*)
{
    // Closing cancels the waiting run at once, while resigning key only clears the flag and lets
    // that run end the chain.
    isKey_ = false;
    if (repetition_)
        repetition_->invalidate();
    repetition_ = nullptr;
}

void SRFileAccessController::doubleClicked()
{
    auto* access = as<OVObject>(displayGroup()->selectedObject());
    Ref<OVObject> file(access ? as<OVObject>(nilForNull(access->valueForKey(*"file"_s)).get()) : nullptr);
    OVEditingContext* context = editingContext();
    Ref<OVObject> user = context->currentUser();
    // The read right is checked before the service is asked, so a refused user causes no
    // check-out.
    if (!file || !context->readAccessGranted(*file, user.get()))
        return;
    Ref<Number> fileId = storedFileIdentifier(*file);
    Ref<String> userName = context->currentUserName();
    if (!fileId || !userName)
        return;
    Ref<String> path;
    try {
        path = blobManager().acquirePathWithFileId(*fileId, *userName, *operatingSystemUserName());
    } catch (const Exception& exception) {
        // A failure at the service is shown with its own reason, and nothing is opened.
        SRErrorManager::outputMessage(exception.reason());
        return;
    }
    if (path)
        openWrittenFile(*path);
}

void SRFileAccessController::releaseFiles()
{
    // Pending changes are saved first; when that fails, no check-out is released and the rows stay
    // listed.
    if (!save())
        return;
    Ref<Array> selected = displayGroup()->selectedObjects();
    for (const Ref<Object>& row : selected->elements()) {
        auto* access = as<OVObject>(row.get());
        Ref<Number> fileId = access ? numberOf(*access, "fileId") : nullptr;
        auto* userName = access ? as<String>(nilForNull(access->valueForKeyPath(*"user.username"_s)).get()) : nullptr;
        if (fileId && userName)
            releaseFile(blobManager(), *fileId, *userName);
    }
    // The rows leave the list only after the loop, which still reads the file and user from them.
    displayGroup()->removeObjects(*selected);
}

void SRFileAccessController::fileAcquired(Notification*) { fetch(); }
