/*
 * Lists, creates, starts, stops and checks databases on one host in one of three ways: the
 * in-process host manager for the local host, the exec service's proxy, or a FrontBase host
 * channel. Operations ask execService first, then try the host manager, then the channel. Calls to
 * the service pass through waitForService, which lets the user cancel and admits one call at a
 * time per object. After an exception or a cancel the connection is renewed for later operations,
 * but the failed call is not repeated. Creating, starting and stopping end with a status read
 * after a pause.
 */
#include "Appterra/Databases/SRHostManager.h"

#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/ServiceCallWaiting.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/Adaptors/OVExecProtocol.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRHostManager, Object,
    c.keyAccessor("host", &SRHostManager::host);
    c.method("availableQualifiedDatabaseNames", &SRHostManager::availableQualifiedDatabaseNames);
    c.method("statusForDatabaseWithQualifiedDatabaseName:", &SRHostManager::statusForDatabaseWithQualifiedDatabaseName););

namespace {

// Only these two spellings count as local; another name of this machine, such as "::1", goes the
// remote way.
bool isLocalHost(const String& host) { return host.isEqualToString("127.0.0.1"_s.get()) || host.isEqualToString("localhost"_s.get()); }

int execServicePort()
{
    const int port = settingInteger("ExecService_PORT", ExecServiceDefaultPort);
    // Zero and negative settings fall back to the default port, while 5000 is used as it stands.
    return port > 0 ? port : ExecServiceDefaultPort;
}

int32_t statusOf(Object* answer)
{
    auto* number = as<Number>(answer);
    // An answer that is no number, nil included, becomes an undetermined status.
    return number ? number->intValue() : DatabaseStatusNotDetermined;
}

} // namespace

SRHostManager::SRHostManager() = default;
SRHostManager::~SRHostManager() = default;

bool SRHostManager::initWithHost(const String& host)
{
    hostname_ = as<String>(host.copy());
    if (isLocalHost(host)) {
        // Once hostManager_ is set, execService answers nil, so a local host's operations go to
        // this object and not to the service.
        hostManager_ = make<OVHostManager>();
        return true;
    }
    return createConnectionToHost();
}

bool SRHostManager::createConnectionToHost()
{
    // The channel is the second choice, opened only when the service cannot be reached. Clearing
    // it first keeps a channel from an earlier attempt from lingering.
    frontBaseHostChannel_ = nullptr;
    if (connectToExecService())
        return true;
    // The class is looked up by name; if there is none, no channel is made and the host counts as
    // unreachable.
    const Class* channelClass = OVHostChannel::hostChannelClassForClassName(*"OVFrontBaseHostChannel"_s);
    Ref<OVHostChannel> channel = channelClass ? as<OVHostChannel>(channelClass->createInstance()) : nullptr;
    if (channel && channel->initWithHostName(*hostname_))
        frontBaseHostChannel_ = channel;
    return frontBaseHostChannel_ != nullptr;
}

bool SRHostManager::connectToExecService()
{
    execProxy_ = nullptr;
    execConnection_ = SRConnection::initWithPort(execServicePort(), *hostname_);
    // A service that accepts but does not answer holds the root proxy back.
    Ref<SRProxy> root;
    if (Ref<SRConnection> connection = execConnection_)
        waitForService(*connection, [&] { root = connection->rootProxy(); });
    // root is still nil when there was no connection or when the wait was refused, cancelled or
    // ended by an exception; all of these count as a failed connection.
    execProxy_ = root;
    if (!execProxy_) {
        // callExecService uses the connection unchecked when there is a proxy, so without a proxy
        // the connection is dropped too.
        execConnection_ = nullptr;
        return false;
    }
    execProxy_->setProtocolForProxy(&execServiceProtocol());
    return true;
}

SRProxy* SRHostManager::execService()
{
    if (hostManager_)
        return nullptr;
    // An operation that finds no proxy tries to connect again, so the service is picked up once it
    // runs, even on a host that has been using the FrontBase channel.
    if (!execProxy_)
        connectToExecService();
    return execProxy_.get();
}

SRHostManager::ServiceWait SRHostManager::waitForService(SRConnection& connection, FunctionRef<void()> call)
{
    // The panel's loop may run a timer that asks this host again: that call would wait for the
    // connection the first one holds.
    if (callUnderWay_) {
        SRLog("%@: the exec service has not answered the call before yet", hostname_);
        return ServiceWait::Busy;
    }
    callUnderWay_ = true;
    // Code run by the panel's loop may drop this host, for instance through removeMonitoredHost;
    // the two references keep the manager and the connection alive until the call is over.
    Ref<SRHostManager> keep(this);
    Ref<SRConnection> held(&connection);
    auto message = [this] {
        appterraResourcesBundle();
        return String::format(SRErrorManager::messageForErrorIdent(*"WaitingForHost"_s, appterraProjectKey())->utf8(), hostname_.get());
    };
    ServiceWait outcome = ServiceWait::Answered;
    try {
        // The last argument is the cancel action: it closes the connection being waited on, which
        // is why callExecService drops that connection after a cancel.
        if (!runCancellableServiceCall(message, call, [&] { held->closeClientConnection(); })) {
            SRLog("%@: waiting for the exec service was cancelled", hostname_);
            outcome = ServiceWait::Cancelled;
        }
    } catch (const Exception& exception) {
        SRLog("localException %@", &exception.reason());
        outcome = ServiceWait::Raised;
    }
    // Reached after an answer, a cancel or a caught exception alike; as long as the flag is set,
    // further calls are turned away as Busy.
    callUnderWay_ = false;
    return outcome;
}

// Call it only right after execService has answered a proxy, since proxy and connection are used
// unchecked. True means the call came back without exception or cancel; its result travels through
// the variables the lambda captures.
template <class Call>
bool SRHostManager::callExecService(const Call& call)
{
    Ref<SRProxy> service = execProxy_;
    switch (waitForService(*execConnection_, [&] { call(*service); })) {
    case ServiceWait::Answered:
        return true;
    case ServiceWait::Raised:
        // Reconnects for later operations, falling back to the FrontBase channel if the service is
        // gone. The current call still fails.
        createConnectionToHost();
        return false;
    case ServiceWait::Cancelled:
        // Reaching a service that does not answer again would wait once more: the next
        // operation tries.
        execProxy_ = nullptr;
        execConnection_ = nullptr;
        return false;
    // The connection belongs to the outer call that is still waiting, so proxy and connection are
    // left alone.
    case ServiceWait::Busy:
        return false;
    }
    return false;
}

Ref<Array> SRHostManager::availableQualifiedDatabaseNames()
{
    if (execService()) {
        Ref<Array> names;
        callExecService([&](SRProxy& service) { names = as<Array>(service.forwardInvocation(Selector("availableQualifiedDatabaseNames"))); });
        // nil when the call failed: the channel is not tried within the same operation, even if
        // the reconnect has just opened it.
        return names;
    }
    try {
        if (hostManager_)
            return hostManager_->availableQualifiedDatabaseNames();
        if (frontBaseHostChannel_)
            return frontBaseHostChannel_->availableQualifiedDatabaseNames();
    } catch (const Exception& exception) {
        SRLog("localException %@", &exception.reason());
        createConnectionToHost();
    }
    return nullptr;
}

int32_t SRHostManager::statusForDatabaseNamed(const String& name)
{
    // A bare name is taken for a FrontBase database: "shop" is asked for as "[FrontBase]::shop".
    return statusForDatabaseWithQualifiedDatabaseName(*OVHostManager::qualifiedDatabaseNameFromDatabase(name, *"FrontBase"_s));
}

int32_t SRHostManager::statusForDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    if (execService()) {
        Ref<String> database;
        Ref<String> adaptorName;
        // The service takes the two parts separately, so "[SQLite]::shop" is split into "shop" and
        // "SQLite".
        OVHostManager::databaseName(&database, &adaptorName, qualifiedName);
        int32_t status = DatabaseStatusNotDetermined;
        callExecService([&](SRProxy& service) {
            status = statusOf(service.forwardInvocation(Selector("statusForDatabaseNamed:adaptorName:"), {database, adaptorName}).get());
        });
        return status;
    }
    try {
        if (hostManager_)
            return hostManager_->statusForDatabaseWithQualifiedDatabaseName(qualifiedName);
        // The channel is asked about FrontBase databases only; another adaptor gives nil here and
        // an undetermined status.
        auto database = frontBaseDatabaseName(qualifiedName);
        if (frontBaseHostChannel_ && database)
            return frontBaseHostChannel_->statusForDatabaseNamed(*database);
    } catch (const Exception& exception) {
        SRLog("localException %@", &exception.reason());
        createConnectionToHost();
    }
    return DatabaseStatusNotDetermined;
}

bool SRHostManager::createDatabase(const String& name, const String& adaptorName)
{
    auto qualifiedName = OVHostManager::qualifiedDatabaseNameFromDatabase(name, adaptorName);
    if (execService()) {
        Ref<String> database = as<String>(name.copy());
        Ref<String> adaptor = as<String>(adaptorName.copy());
        if (!callExecService([&](SRProxy& service) { service.forwardInvocation(Selector("createDatabaseNamed:adaptorName:"), {database, adaptor}); }))
            return false;
    } else if (hostManager_) {
        hostManager_->createDatabaseNamed(name, adaptorName);
    } else if (!frontBaseHostChannel_ || !adaptorName.isEqualToString("FrontBase"_s.get()) || !frontBaseHostChannel_->createDatabaseNamed(name)) {
        return false;
    }
    // A database that is not running by the end of the pause counts as a failure, even if it comes
    // up later.
    return statusAfterPause(*qualifiedName) == DatabaseRunning;
}

bool SRHostManager::startDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    if (execService()) {
        Ref<String> name = as<String>(qualifiedName.copy());
        if (!callExecService([&](SRProxy& service) { service.forwardInvocation(Selector("startDatabaseWithQualifiedDatabaseName:"), {name}); }))
            return false;
    } else if (hostManager_) {
        hostManager_->startDatabaseWithQualifiedDatabaseName(qualifiedName);
    } else {
        // The channel's create starts a known stopped database and creates an unknown one.
        auto database = frontBaseDatabaseName(qualifiedName);
        if (!frontBaseHostChannel_ || !database || !frontBaseHostChannel_->createDatabaseNamed(*database))
            return false;
    }
    return statusAfterPause(qualifiedName) == DatabaseRunning;
}

bool SRHostManager::stopDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    if (execService()) {
        Ref<String> name = as<String>(qualifiedName.copy());
        if (!callExecService([&](SRProxy& service) { service.forwardInvocation(Selector("stopDatabaseWithQualifiedDatabaseName:"), {name}); }))
            return false;
    } else if (hostManager_) {
        hostManager_->stopDatabaseWithQualifiedDatabaseName(qualifiedName);
    } else {
        auto database = frontBaseDatabaseName(qualifiedName);
        if (!frontBaseHostChannel_ || !database || !frontBaseHostChannel_->stopDatabaseNamed(*database))
            return false;
    }
    // Any status but running counts as stopped, DatabaseStatusNotDetermined included.
    return statusAfterPause(qualifiedName) != DatabaseRunning;
}

Ref<String> SRHostManager::compactDatabaseName(const String& name)
{
    SRLog("%@ is deprecated!", "compactDatabaseName:"_s.get());
    // Answers the caller's own string, not a copy; the cast is there because the Ref holds a
    // non-const String.
    return Ref<String>(const_cast<String*>(&name));
}

Ref<String> SRHostManager::frontBaseDatabaseName(const String& qualifiedName) const
{
    Ref<String> database;
    Ref<String> adaptorName;
    OVHostManager::databaseName(&database, &adaptorName, qualifiedName);
    // Gives "shop" for "[FrontBase]::shop" and nil for "[SQLite]::shop", which keeps other
    // adaptors' databases away from the channel.
    return adaptorName && adaptorName->isEqualToString("FrontBase"_s.get()) ? database : nullptr;
}

int32_t SRHostManager::statusAfterPause(const String& qualifiedName)
{
    // Asked at once, the status could still be the one from before the request.
    waitForDatabaseServer(1.0);
    return statusForDatabaseWithQualifiedDatabaseName(qualifiedName);
}
