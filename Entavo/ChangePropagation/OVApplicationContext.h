#pragma once

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include <string>
#include <vector>

class OVTicketPoller;
class SRFileHandle;

// The application-wide database editing context: the one the database connection makes at log-on
// (OVDatabaseConnection::setContextClass) and the parent of the form contexts. Besides what every
// database context does, it learns of other clients' saves, by multicast datagrams of the
// change-ticket service or, with polling configured (UDP_POLLING "YES..." and UDP_SERVICE_HOST),
// from its ticket poller (or the application's), and turns each new ticket into one OVObjectsGotModifiedNotification,
// which every database context answers with an import job. Tickets wait while the context has
// uncommitted changes of its own. It copies the defaults stored in the database into the user's
// defaults at creation, and counts its form contexts and which of them hold unsaved changes.
//
// Datagrams are taken only from the configured service hosts (UDP_SERVICE_HOST,
// UDP_REPLICATOR_HOST and the default data-server host), and only as plain values inside the
// notification the service sends; anything else is logged and dropped. Main thread only.
class OVApplicationContext : public OVDatabaseEditingContext {
    OBJECT_CLASS(OVApplicationContext)
public:
    OVApplicationContext();
    ~OVApplicationContext() override;

    // The meta entities whose rows the model import at log-on matches by "identification".
    static const Dictionary& uniqueDic();
    static bool udpPollingEnabled();
    // Whether the application polls the service itself (the application controller's polling):
    // then contexts in polling mode only take the tickets it posts, so each ticket is posted once.
    // Otherwise the contexts in polling mode share one poller of the process, which stops while
    // the application polls (also when the contexts started polling before it) and when the last
    // context stops polling. Main thread only.
    static void setApplicationPollsTickets(bool polls);

    bool initWithModel(OVModel* model, bool connect, bool createSchema = false, bool suppressUDPRequest = false) override;
    using OVDatabaseEditingContext::initWithModel;
    void shutdown() override;

    // Multicast reception, on the group's port of the setting UDP_MULTICAST_PORT (default 9933),
    // through the interface of UDP_MULTICAST_INTERFACE (loopback without a service host).
    // A port another program holds is reported once per process and port; the context then polls
    // the change-ticket service instead, where one is configured.
    void enableUDPBroadcastReception();
    void disableUDPBroadcastReception();
    bool receivesUDPBroadcasts() const noexcept { return udpBroadcastListener_ != nullptr; }
    void udpBroadCastingEnabled(Notification* notification);
    void udpBroadCastingDisabled(Notification* notification);
    // One datagram of the receiver.
    void readUDPBroadcast(Notification* notification);
    // A received or locally posted notification: a ticket report or a deletion report.
    void handleReceivedNotification(Notification* notification);
    // Posts the queued ticket items unless the context has uncommitted changes.
    void handleTicketQueue();
    void transactionDidEnd(Notification* notification) override;
    size_t queuedTicketItems() const;
    Ref<Array> receivedTickets() const;

    // Form contexts.
    void increaseNumberOfFormContexts();
    void formContextHasDeallocated();
    int32_t numberOfFormContexts() const noexcept { return numberOfFormContexts_; }
    void formContextHasBeenModified(const Object* formContext);
    void formContextHasBeenSavedOrRolledBack(const Object* formContext);
    bool shouldReallowAutorollback() const override;

private:
    void copyDefaultsFromDatabase();
    void savedOrRolledBack(Notification* notification);
    void rememberReceivedTicket(String& ticket);

    Ref<SRFileHandle> udpBroadcastListener_;
    int32_t numberOfFormContexts_ = 0;
    Ref<MutableArray> ticketQueue_;
    Ref<MutableArray> receivedTickets_;
    std::vector<const Object*> modifiedFormContexts_;
    // The addresses datagrams are taken from, resolved when reception starts.
    std::vector<std::string> serviceAddresses_;
    // Takes the tickets the process's poller (or the application's) posts.
    void pollInsteadOfReceiving();
    // This context counts among the users of the process's poller.
    void startUsingSharedPoller();
    void stopUsingSharedPoller();
    bool usesSharedPoller_ = false;
};

// Notifications of other clients that the receiver understands besides the ticket reports: a
// deletion report (user info "deletedObjectsDic": entity name → primary keys).
DECLARE_NOTIFICATION_NAME(EntavoObjectModificationNotification);
