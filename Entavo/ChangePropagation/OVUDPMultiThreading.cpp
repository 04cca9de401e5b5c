/*
 * Keeps two process-wide links, one to the change-ticket service and one to the replicator, and
 * hands out their proxies after a health check. Both getters work out host and port, mark the link
 * when recreation is asked for, and leave counting, reopening and checking to checkedSharedProxy.
 * The replicator getter can fall back to the service getter, never the other way round, so the
 * chain ends there. The links' state has no lock of its own and relies on the one the caller
 * holds. The host probes and the replica lookup do not touch the links.
 */
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <netdb.h>

namespace {

// A connection serves the use that opened it and this many more.
constexpr uint32_t UsesBeforeRebuild = 21;
// A use with the recreate flag finds the counter past the limit.
constexpr uint32_t RecreateUses = 40;
constexpr double RebuildPauseSeconds = 2;

std::mutex& sharedServiceMutex()
{
    static std::mutex lock;
    return lock;
}

// One shared proxy with its connection and the uses since it was built.
struct SharedServiceLink {
    explicit SharedServiceLink(const char* linkName) : name(linkName) {}

    // Not copied, so the text must outlive the link; both links pass a string literal.
    const char* name;
    Ref<SRConnection> connection;
    Ref<SRProxy> proxy;
    uint32_t uses = 0;

    // Leaves uses alone: the count restarts only in the rebuild branch of checkedSharedProxy, not
    // after a failed health check.
    void drop()
    {
        if (proxy)
            proxy->clearRemoteObject();
        proxy = nullptr;
        connection = nullptr;
    }

    // Expects a link that was dropped or never opened. Without a connection the proxy is nil too,
    // which aliveAnswer treats as no answer.
    void open(const String& host, int port)
    {
        connection = SRConnection::initWithPort(port, host);
        proxy = connection ? connection->rootProxy() : nullptr;
        if (proxy)
            proxy->setProtocolForProxy(&zanterServiceProtocol());
    }
};

// The links live as long as the process and are never destroyed: at exit, a connection's
// destructor would reach parts of remote messaging that are gone already.
SharedServiceLink& serviceLink()
{
    // The language makes this initialisation thread-safe; the link's fields are guarded only by
    // the shared lock.
    static auto* link = new SharedServiceLink("change-ticket service");
    return *link;
}

SharedServiceLink& replicatorLink()
{
    static auto* link = new SharedServiceLink("replicator");
    return *link;
}

// What isAlive answered; nil when there is no proxy or the call raised (logged).
Ref<Object> aliveAnswer(const SharedServiceLink& link)
{
    if (!link.proxy)
        return nullptr;
    try {
        return link.proxy->forwardInvocation(Selector("isAlive"));
    } catch (const Exception& exception) {
        SRLog("The health check of the %s raised %s", link.name, exception.what());
        return nullptr;
    }
}

bool answersOne(const Ref<Object>& answer)
{
    auto* number = as<Number>(answer.get());
    return number && number->intValue() == 1;
}

// The use counting, health check and rebuild that both getters share. When a new connection
// cannot be opened and there is a stand-in (the service for the replicator), the stand-in answers.
Ref<SRProxy> checkedSharedProxy(SharedServiceLink& link, const String& host, int port, const std::function<Ref<SRProxy>()>& standIn = {})
{
    // The call that opens the first connection counts as 1, so call 22 finds 21 and rebuilds. That
    // rebuild sets 0 without counting itself, so the next one comes at call 44. With a connection
    // open, the recreate flag's 40 takes this branch at once.
    if (link.connection && link.uses >= UsesBeforeRebuild) {
        link.uses = 0;
        link.drop();
    } else {
        ++link.uses;
    }
    if (!link.connection) {
        link.open(host, port);
        if (!link.connection && standIn) {
            SRLog("The %s at %@:%d is not reachable", link.name, &host, port);
            return standIn();
        }
    }
    if (answersOne(aliveAnswer(link)))
        return link.proxy;
    SRLog("The connection to the %s at %@:%d is rebuilt", link.name, &host, port);
    link.drop();
    // The caller's shared lock is held during the pause, so users of the other link wait as well.
    Thread::sleepForTimeInterval(RebuildPauseSeconds);
    link.open(host, port);
    // Laxer than the first check: after a rebuild any non-nil answer will do, not just 1.
    if (aliveAnswer(link))
        return link.proxy;
    SRLog("No proxy to the %s at %@:%d could be created", link.name, &host, port);
    return nullptr;
}

int servicePort(const char* key)
{
    const int port = settingInteger(key, ZanterServiceDefaultPort);
    return port > 0 ? port : ZanterServiceDefaultPort;
}

// The host of the setting; nil when it is not set or empty.
Ref<String> hostSetting(const char* key)
{
    auto host = settingString(key, nullptr);
    return host && host->length() > 0 ? host : nullptr;
}

bool hostResolves(const char* name)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // On an error there is no list to free. Any error, even a passing one, counts as not
    // resolving, and the callers keep that result for the process.
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

// A non-empty text of the entry, else nil.
String* entryText(const Dictionary& entry, const char* key)
{
    // A borrowed pointer, valid only while the entry keeps the text alive.
    auto* text = as<String>(entry.objectForKey(key));
    return text && text->length() > 0 ? text : nullptr;
}

} // namespace

void OVUDPMultiThreading::acquireSharedLock() { sharedServiceMutex().lock(); }

// The thread that took the lock must be the one to release it, as std::mutex demands.
void OVUDPMultiThreading::releaseSharedLock() { sharedServiceMutex().unlock(); }

Ref<SRProxy> OVUDPMultiThreading::sharedProxyToUDPService(bool recreateConnection)
{
    auto host = hostSetting("UDP_SERVICE_HOST");
    if (!host) {
        if (!dataserverSet())
            return nullptr;
        SRLog("UDP_SERVICE_HOST is not set; the change-ticket service is looked for at %s", DefaultDataserverHost);
        host = String::withUTF8(DefaultDataserverHost);
    }
    auto& link = serviceLink();
    if (recreateConnection)
        link.uses = RecreateUses;
    // Host and port matter only when the link is opened: after a change of settings, an open
    // connection stays with its old host until the next rebuild.
    return checkedSharedProxy(link, *host, servicePort("UDP_SERVICE_PORT"));
}

Ref<SRProxy> OVUDPMultiThreading::sharedProxyToUDPReplicator(bool recreateConnection)
{
    auto host = hostSetting("UDP_REPLICATOR_HOST");
    if (!host && !udpreplicatorSet())
        return sharedProxyToUDPService(recreateConnection);
    if (!host)
        host = String::withUTF8(DefaultReplicatorHost);
    auto& link = replicatorLink();
    if (recreateConnection)
        link.uses = RecreateUses;
    return checkedSharedProxy(link, *host, servicePort("UDP_REPLICATOR_PORT"),
        [recreateConnection] { return sharedProxyToUDPService(recreateConnection); });
}

bool OVUDPMultiThreading::dataserverSet()
{
    static const bool resolves = hostResolves(DefaultDataserverHost);
    return resolves;
}

bool OVUDPMultiThreading::udpreplicatorSet()
{
    static const bool resolves = hostResolves(DefaultReplicatorHost);
    return resolves;
}

bool OVUDPMultiThreading::trackhostSet()
{
    static const bool resolves = hostResolves(DefaultTrackHost);
    return resolves;
}

Ref<Dictionary> OVUDPMultiThreading::readOnlyReplicaForDatabase(const String& databaseName, const String& hostName)
{
    auto path = ProcessInfo::pathUnderRoot(*"/etc/PellonService.conf"_s);
    auto contents = Data::withContentsOfFile(*path);
    if (!contents)
        return nullptr;
    Ref<Dictionary> replicas;
    try {
        replicas = as<Dictionary>(PropertyList::propertyListFromData(*contents));
    } catch (const Exception& exception) {
        SRLog("%@ holds no property list: %s", path, exception.what());
        return nullptr;
    }
    // Database "Sales" on host "db1" gives the key "Sales@db1"; the middle @ of the format is
    // literal. Only the first entry is looked at, even when a later one would be complete.
    auto* entries = replicas ? as<Array>(replicas->objectForKey(*String::format("%@@%@", &databaseName, &hostName))) : nullptr;
    auto* first = entries && entries->count() > 0 ? as<Dictionary>(entries->objectAtIndex(0)) : nullptr;
    if (!first)
        return nullptr;
    auto* replicaHost = entryText(*first, "hostName");
    auto* replicaDatabase = entryText(*first, "databaseName");
    if (!replicaHost || !replicaDatabase)
        return nullptr;
    // The new references keep both texts alive after replicas is released.
    return Dictionary::withEntries({{"hostName"_s, Ref<Object>(replicaHost)}, {"databaseName"_s, Ref<Object>(replicaDatabase)}});
}
