#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class OVDatabaseEditingContext;
class OVModel;
class SRProxy;
class String;

// The class-level machinery with which every editing context of a process reaches the
// change-ticket service and the replicator: one shared lock, and one long-lived shared proxy to
// each service (ZanterServiceProtocol), rebuilt after more than 20 uses, when its health check
// fails and on request. Hosts are the settings UDP_SERVICE_HOST and UDP_REPLICATOR_HOST (else the
// installation's default names, when they resolve), ports UDP_SERVICE_PORT and
// UDP_REPLICATOR_PORT (default 47012).
//
// Every use of a shared proxy (getting it, the call and reading the answer) happens while the
// caller holds the shared lock; the getters take no lock themselves. The lock is not re-entrant.
// A getter may block for more than two seconds (health check and rebuild pause).
class OVUDPMultiThreading {
public:
    OVUDPMultiThreading() = delete;

    static constexpr const char* DefaultDataserverHost = "dataserver";
    static constexpr const char* DefaultReplicatorHost = "udpreplicator";
    static constexpr const char* DefaultTrackHost = "trackhost";

    static void acquireSharedLock();
    static void releaseSharedLock();

    // The proxy to the change-ticket service; nil when no host is set and the default does not
    // resolve, or when no living connection comes about.
    static Ref<SRProxy> sharedProxyToUDPService(bool recreateConnection = false);
    // The proxy to the replicator; the service proxy when no replicator host is set and the
    // default does not resolve, or when the replicator cannot be reached.
    static Ref<SRProxy> sharedProxyToUDPReplicator(bool recreateConnection = false);

    // Whether the default host names resolve, each probed once per process.
    static bool dataserverSet();
    static bool udpreplicatorSet();
    static bool trackhostSet();

    // The read-only replica that "/etc/PellonService.conf" (under the root prefix) names for the
    // database: {"hostName", "databaseName"} of the first entry under "<database>@<host>"; nil
    // when the file, the entry, its host name or its database name is missing.
    static Ref<Dictionary> readOnlyReplicaForDatabase(const String& databaseName, const String& hostName);

    // The read-only member of the database's cluster ("<database>@<host>") that the replicator
    // names: {"hostName", "databaseName", "port"} or nil. Asked only when DataserverLookup allows
    // it (unset or "YES") and a replicator is configured or the default data-server host resolves.
    static Ref<Dictionary> nextClusterMemberForDatabase(const String& databaseAtHost);

    // A new context on the track-records database (the model resource "Spurvano.eomodeld", host
    // SpurvanoHost, port SpurvanoPort or else database "Spurvano"), logged on as the settings
    // SpurvanoUserName and SpurvanoPassword say; it neither registers nor imports change tickets.
    // nil without the model, the host or the user name. The caller owns the context.
    static Ref<OVDatabaseEditingContext> createEditingContextForTrackRecords();
    // The track-records model with that host and log-on set, for a channel of its own; nil as above.
    static Ref<OVModel> trackRecordsModel();
    static Ref<OVDatabaseEditingContext> editingContextForTrackRecords();
};

// A one-shot registration of the change-registration dictionary's updated, validated and created
// rows over a connection of its own (not the shared proxy), for a thread of its own; the ticket
// goes to the context's own tickets on the main thread. Does nothing unless the default
// data-server host resolves.
void _registerUpdatedCreatedObjectsDicInBackgroundThread(OVDatabaseEditingContext& context, const Dictionary& registration);

// Holds the shared lock for a scope.
class OVSharedServiceLock {
public:
    OVSharedServiceLock() { OVUDPMultiThreading::acquireSharedLock(); }
    ~OVSharedServiceLock() { OVUDPMultiThreading::releaseSharedLock(); }
    OVSharedServiceLock(const OVSharedServiceLock&) = delete;
    OVSharedServiceLock& operator=(const OVSharedServiceLock&) = delete;
};
