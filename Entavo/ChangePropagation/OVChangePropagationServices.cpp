// What the editing contexts ask of the change-ticket service and the replicator outside the ticket
// thread: the read-only cluster member at start-up, the one-shot registration, and the context
// for track records.

#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"

namespace {

// A key that is present but holds an empty value counts as not configured.
bool hasSetting(const char* key)
{
    auto value = settingString(key, nullptr);
    return value && value->length() > 0;
}

// Two conditions must hold. DataserverLookup may be absent or YES in any letter case, so "yes"
// passes while "NO" or "1" refuses. Then a replicator host, a service host or a set data server
// must exist to be asked.
bool clusterLookupAllowed()
{
    auto allowed = settingString("DataserverLookup", nullptr);
    if (allowed && !allowed->uppercaseString()->isEqualToASCII("YES"))
        return false;
    return hasSetting("UDP_REPLICATOR_HOST") || hasSetting("UDP_SERVICE_HOST") || OVUDPMultiThreading::dataserverSet();
}

Ref<Dictionary> lookUpClusterMember(const String& databaseAtHost) { return OVUDPMultiThreading::nextClusterMemberForDatabase(databaseAtHost); }


// The comma expression makes the call for its side effect and yields true, so the hook is
// installed during static initialisation and the constant itself is never read.
[[maybe_unused]] const bool clusterLookupInstalled = (OVDatabaseEditingContext::setClusterMemberLookup(&lookUpClusterMember), true);

} // namespace

// Null stands for several outcomes alike: lookup not allowed, no proxy, or a failed call.
// Exceptions end here, so a caller needs only a null check.
Ref<Dictionary> OVUDPMultiThreading::nextClusterMemberForDatabase(const String& databaseAtHost)
{
    if (!clusterLookupAllowed())
        return nullptr;
    try {
        // Taken before the shared proxy is fetched and held until the answer is in, as the ticket
        // thread does for its own calls on that proxy. On an exception it is released before the
        // handler logs.
        OVSharedServiceLock lock;
        auto proxy = sharedProxyToUDPReplicator();
        return proxy ? as<Dictionary>(proxy->forwardInvocation(Selector("nextClusterMemberForDatabase:"), {Ref<Object>(const_cast<String*>(&databaseAtHost))}))
                     : nullptr;
    } catch (const Exception& exception) {
        SRLog("The replicator named no cluster member of %@: %s", &databaseAtHost, exception.what());
        return nullptr;
    }
}

Ref<OVDatabaseEditingContext> OVUDPMultiThreading::editingContextForTrackRecords() { return createEditingContextForTrackRecords(); }

Ref<OVModel> OVUDPMultiThreading::trackRecordsModel()
{
    // The model directory in the main bundle, a loaded bundle or a registered resources bundle.
    auto path = pathForResource(*"Spurvano"_s, "eomodeld"_s.get());
    auto host = settingString("SpurvanoHost", nullptr);
    auto user = settingString("SpurvanoUserName", nullptr);
    // A missing model directory or host ends quietly, whereas a host without a user is logged
    // below.
    if (!path || !host || host->length() == 0)
        return nullptr;
    if (!user || user->length() == 0) {
        SRLog("SpurvanoUserName is not set: no context for track records");
        return nullptr;
    }
    auto model = OVModel::modelWithPath(*path);
    if (!model)
        return nullptr;
    auto password = settingString("SpurvanoPassword", "");
    const int port = settingInteger("SpurvanoPort", 0);
    // A positive port, say 5000, is passed as a number with no second argument. Zero, negative or
    // unset passes the name "Spurvano" and no port.
    if (port > 0)
        model->setHost(host.get(), nullptr, Number::numberWithInt(port).get(), user.get(), password.get());
    else
        model->setHost(host.get(), "Spurvano"_s.get(), nullptr, user.get(), password.get());
    return model;
}

Ref<OVDatabaseEditingContext> OVUDPMultiThreading::createEditingContextForTrackRecords()
{
    auto model = trackRecordsModel();
    if (!model)
        return nullptr;
    auto context = make<OVDatabaseEditingContext>();
    // The flags connect at once, leave the schema uncreated and suppress the UDP request.
    if (!context->initWithModel(model.get(), true, false, true)) {
        // A context that failed to initialise is still shut down before its reference is dropped.
        context->shutdown();
        return nullptr;
    }
    context->setUDPBroadCastingExplicitlyDisabled(true);
    return context;
}

// Opens its own connection instead of using the shared proxy, so it does not take the shared
// service lock. It sends neither deletions nor a transaction version, and a failed call is logged
// and not retried, unlike the ticket thread's queue.
void _registerUpdatedCreatedObjectsDicInBackgroundThread(OVDatabaseEditingContext& context, const Dictionary& registration)
{
    if (!OVUDPMultiThreading::dataserverSet())
        return;
    auto host = settingString("UDP_SERVICE_HOST", nullptr);
    if (!host || host->length() == 0)
        host = String::withUTF8(OVUDPMultiThreading::DefaultDataserverHost);
    const int port = settingInteger("UDP_SERVICE_PORT", ZanterServiceDefaultPort);
    // The second check covers a port configured as zero or negative, which the default for an
    // unset key does not catch.
    auto connection = SRConnection::initWithPort(port > 0 ? port : ZanterServiceDefaultPort, *host);
    auto proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy)
        return;
    proxy->setProtocolForProxy(&zanterServiceProtocol());
    Ref<String> ticket;
    try {
        ticket = as<String>(proxy->forwardInvocation(Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:"),
            {Ref<Object>(registration.objectForKey("updatedObjectsDic")), Ref<Object>(registration.objectForKey("validatedObjectsDic")),
                Ref<Object>(registration.objectForKey("createdObjectsDic"))}));
    } catch (const Exception& exception) {
        SRLog("The one-shot registration failed: %s", exception.what());
        return;
    }
    if (!ticket)
        return;
    // The context is looked up again on the main thread, and the ticket is discarded if it has
    // gone by then. The final true makes the calling thread wait until the block has run.
    WeakRef<OVEditingContext> weakContext(&context);
    RunLoop::performOnMainThread([weakContext, ticket] {
        if (auto* target = weakContext.get())
            target->addCurrentUDPTicket(ticket.get());
    }, true);
}
