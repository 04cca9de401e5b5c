#include "Appterra/Databases/SRHostManager.h"

#include "Appterra/Databases/DatabaseWaiting.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

DEFINE_CLASS(SRHostManager, Object,
    c.keyAccessor("host", &SRHostManager::host);
    c.method("availableQualifiedDatabaseNames", &SRHostManager::availableQualifiedDatabaseNames);
    c.method("statusForDatabaseWithQualifiedDatabaseName:", &SRHostManager::statusForDatabaseWithQualifiedDatabaseName););

namespace {

bool isLocalHost(const String& host) { return host.isEqualToString("127.0.0.1"_s.get()) || host.isEqualToString("localhost"_s.get()); }

} // namespace

SRHostManager::SRHostManager() = default;
SRHostManager::~SRHostManager() = default;

bool SRHostManager::initWithHost(const String& host)
{
    hostname_ = as<String>(host.copy());
    if (isLocalHost(host)) {
        hostManager_ = make<OVHostManager>();
        return true;
    }
    return createConnectionToHost();
}

bool SRHostManager::createConnectionToHost()
{
    frontBaseHostChannel_ = nullptr;
    const Class* channelClass = OVHostChannel::hostChannelClassForClassName(*"OVFrontBaseHostChannel"_s);
    Ref<OVHostChannel> channel = channelClass ? as<OVHostChannel>(channelClass->createInstance()) : nullptr;
    if (channel && channel->initWithHostName(*hostname_))
        frontBaseHostChannel_ = channel;
    return frontBaseHostChannel_ != nullptr;
}

Ref<Array> SRHostManager::availableQualifiedDatabaseNames()
{
    try {
        if (hostManager_)
            return hostManager_->availableQualifiedDatabaseNames();
        if (frontBaseHostChannel_)
            return frontBaseHostChannel_->availableQualifiedDatabaseNames();
    } catch (const Exception& exception) {
        SRLog("localException %@", String::withUTF8(exception.reason()).get());
        createConnectionToHost();
    }
    return nullptr;
}

int32_t SRHostManager::statusForDatabaseNamed(const String& name)
{
    return statusForDatabaseWithQualifiedDatabaseName(*OVHostManager::qualifiedDatabaseNameFromDatabase(name, *"FrontBase"_s));
}

int32_t SRHostManager::statusForDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    try {
        if (hostManager_)
            return hostManager_->statusForDatabaseWithQualifiedDatabaseName(qualifiedName);
        auto database = frontBaseDatabaseName(qualifiedName);
        if (frontBaseHostChannel_ && database)
            return frontBaseHostChannel_->statusForDatabaseNamed(*database);
    } catch (const Exception& exception) {
        SRLog("localException %@", String::withUTF8(exception.reason()).get());
        createConnectionToHost();
    }
    return DatabaseStatusNotDetermined;
}

bool SRHostManager::createDatabase(const String& name, const String& adaptorName)
{
    auto qualifiedName = OVHostManager::qualifiedDatabaseNameFromDatabase(name, adaptorName);
    if (hostManager_)
        hostManager_->createDatabaseNamed(name, adaptorName);
    else if (!frontBaseHostChannel_ || !adaptorName.isEqualToString("FrontBase"_s.get()) || !frontBaseHostChannel_->createDatabaseNamed(name))
        return false;
    return statusAfterPause(*qualifiedName) == DatabaseRunning;
}

bool SRHostManager::startDatabaseWithQualifiedDatabaseName(const String& qualifiedName)
{
    if (hostManager_) {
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
    if (hostManager_) {
        hostManager_->stopDatabaseWithQualifiedDatabaseName(qualifiedName);
    } else {
        auto database = frontBaseDatabaseName(qualifiedName);
        if (!frontBaseHostChannel_ || !database || !frontBaseHostChannel_->stopDatabaseNamed(*database))
            return false;
    }
    return statusAfterPause(qualifiedName) != DatabaseRunning;
}

Ref<String> SRHostManager::compactDatabaseName(const String& name)
{
    SRLog("%@ is deprecated!", "compactDatabaseName:"_s.get());
    return Ref<String>(const_cast<String*>(&name));
}

Ref<String> SRHostManager::frontBaseDatabaseName(const String& qualifiedName) const
{
    Ref<String> database;
    Ref<String> adaptorName;
    OVHostManager::databaseName(&database, &adaptorName, qualifiedName);
    return adaptorName && adaptorName->isEqualToString("FrontBase"_s.get()) ? database : nullptr;
}

int32_t SRHostManager::statusAfterPause(const String& qualifiedName)
{
    waitForDatabaseServer(1.0);
    return statusForDatabaseWithQualifiedDatabaseName(qualifiedName);
}
