#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class OVHostChannel;
class OVHostManager;
class SRConnection;
class SRProxy;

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
// object framework's host manager (a host channel per adaptor); another host through its exec
// service (OVExecProtocol on the port of the setting ExecService_PORT, 20021) and, when that
// cannot be reached, through the FrontBase host channel to it.
//
// Reaching and calling the exec service run while the progress panel's loop goes on, and its
// Cancel ends the wait (ServiceCallWaiting.h); a call asked for meanwhile fails at once. A call
// that raises (the service went away) is logged and the way to the host is made anew; a cancelled
// one drops the exec connection. While there is no exec connection, every operation tries once to
// reach the service first, so a restarted service is used again. A connection attempt lasts at
// most a second per address of the host.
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
    // Makes the way to the host anew: the exec service, else the FrontBase host channel; answers
    // whether there is one.
    bool createConnectionToHost();
    bool hasExecConnection() const { return execProxy_ != nullptr; }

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
    // The exec service when this host is reached through it; tries once to reach it while there
    // is no connection.
    SRProxy* execService();
    bool connectToExecService();
    enum class ServiceWait { Answered, Raised, Cancelled, Busy };
    // Runs the call over the connection, cancellable (ServiceCallWaiting.h); a raise is logged.
    ServiceWait waitForService(SRConnection& connection, FunctionRef<void()> call);
    // Runs a call of the exec service; NO when it raised (logged, the way made anew), was
    // cancelled (the exec connection dropped) or another call waits.
    template <class Call>
    bool callExecService(const Call& call);
    // The FrontBase host channel's database of a qualified name of that adaptor; nil otherwise.
    Ref<String> frontBaseDatabaseName(const String& qualifiedName) const;
    // The status read after the one-second pause of an operation.
    int32_t statusAfterPause(const String& qualifiedName);

    Ref<String> hostname_;
    Ref<OVHostManager> hostManager_;
    Ref<SRConnection> execConnection_;
    Ref<SRProxy> execProxy_;
    Ref<OVHostChannel> frontBaseHostChannel_;
    bool callUnderWay_ = false;
};
