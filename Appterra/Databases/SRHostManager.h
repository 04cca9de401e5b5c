#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class OVHostChannel;
class OVHostManager;

// A database server's status; any other value means it is not determined.
enum DatabaseStatus : int32_t {
    DatabaseStatusNotDetermined = -1,
    DatabaseStopped = 0,
    DatabaseStarting = 1,
    DatabaseRunning = 2,
    DatabaseStopping = 3,
};

// The databases of one watched host: listing, creating, starting and stopping them, by qualified
// names "[<adaptor>]::<database>". The local host ("127.0.0.1", "localhost") goes through the
// object framework's host manager (a host channel per adaptor); another host through the
// FrontBase host channel to it.
//
// A status that cannot be read (no way to the host, an exception) is -1, never 0: only a stop
// that was read makes callers close connections. Create, start and stop pause one second
// (waitForDatabaseServer) before they read the status. Main thread only.
class SRHostManager : public Object {
    OBJECT_CLASS(SRHostManager)
public:
    SRHostManager();
    ~SRHostManager() override;

    // initWithHost: — NO when the host can be reached no way.
    bool initWithHost(const String& host);
    const Ref<String>& host() const noexcept { return hostname_; }
    // Makes the FrontBase host channel to the host anew; answers whether there is one.
    bool createConnectionToHost();

    virtual Ref<Array> availableQualifiedDatabaseNames();
    // The status of the FrontBase database of that name.
    int32_t statusForDatabaseNamed(const String& name);
    virtual int32_t statusForDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    virtual bool createDatabase(const String& name, const String& adaptorName);
    virtual bool startDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    virtual bool stopDatabaseWithQualifiedDatabaseName(const String& qualifiedName);
    // Retired: logs that and answers the name unchanged.
    Ref<String> compactDatabaseName(const String& name);

private:
    // The FrontBase host channel's database of a qualified name of that adaptor; nil otherwise.
    Ref<String> frontBaseDatabaseName(const String& qualifiedName) const;
    // The status read after the one-second pause of an operation.
    int32_t statusAfterPause(const String& qualifiedName);

    Ref<String> hostname_;
    Ref<OVHostManager> hostManager_;
    Ref<OVHostChannel> frontBaseHostChannel_;
};
