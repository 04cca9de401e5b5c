/*
 * Runs a request's exchange on a detached thread and posts the outcome as a notification from the
 * main thread. The name starts as the disconnect one and changes only when executeRequest returns
 * a response, so a null result and an exception both end as a disconnect.
 */
#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Threads/Thread.h"

namespace {

void executeRequestInBackgroundThread(const Ref<SRMapRequest>& request)
{
    SRLog("executeRequestInBackgroundThread A");
    const Key* name = &SRMapRequestServerDidDisconnectNotificationName;
    Ref<Dictionary> userInfo;
    try {
        if (request->executeRequest()) {
            SRLog("executeRequestInBackgroundThread B");
            name = &SRMapRequestResponseAvailableNotificationName;
        }
    } catch (const Exception& exception) {
        SRLog("%@", &exception.reason());
        userInfo = Dictionary::withEntries({{"exception"_s, ExceptionObject::withException(exception)}});
    }
    SRLog("executeRequestInBackgroundThread C");
    // The block reads these locals by reference, so this frame must stay until the block has run.
    RunLoop::performOnMainThread([&] {
        NotificationCenter::defaultCenter().postNotificationName(*name, request.get(), userInfo.get());
    }, true);
}

} // namespace

bool SRMapRequest::sendRequestInBackgroundThread()
{
    // The captured reference keeps the request alive until the thread body ends.
    Ref<SRMapRequest> request(this);
    Thread::detachNewThread([request] { executeRequestInBackgroundThread(request); });
    return true;
}
