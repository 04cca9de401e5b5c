/*
 * Keeps an editing context in step with saves and deletions of other clients. Reports arrive as
 * datagrams on a multicast receiver or through a ticket poller shared by the contexts, and both
 * paths meet in handleReceivedNotification, which queues them. The queue is worked off only while
 * the context is not editing, so the ends of transactions, saves and refetches trigger it again.
 * Modified tickets are posted as notifications, deletions are applied directly. The poller's use
 * count spans all contexts, so each must give up its use on disabling, shutdown or destruction.
 * Form contexts are tracked separately, to tell when automatic rollback may resume.
 */
#include "Entavo/ChangePropagation/OVApplicationContext.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Entavo/ChangePropagation/OVTicketPoller.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>

DEFINE_NOTIFICATION_NAME(EntavoObjectModificationNotification);

// The strings must match the selectors passed to addObserver below, as notifications reach the
// methods through these names.
DEFINE_CLASS(OVApplicationContext, OVDatabaseEditingContext,
    c.method("udpBroadCastingEnabled:", &OVApplicationContext::udpBroadCastingEnabled);
    c.method("udpBroadCastingDisabled:", &OVApplicationContext::udpBroadCastingDisabled);
    c.method("_readUDPBroadcast:", &OVApplicationContext::readUDPBroadcast);
    c.method("_handleReceivedNotification:", &OVApplicationContext::handleReceivedNotification);
    c.method("savedOrRolledBack:", &OVApplicationContext::savedOrRolledBack);
    c.method("transactionDidEnd:", &OVApplicationContext::transactionDidEnd););

namespace {

constexpr size_t ReceivedTicketsKept = 10;
constexpr int DefaultMulticastPort = 9933;
// Set while the application controller polls the change-ticket service itself.
bool applicationPollsTickets = false;
// The one poller of the contexts in polling mode (kept to the end of the process, whose exit
// tears down no timer), and how many of them use it.
Ref<OVTicketPoller>& contextsPoller()
{
    static auto* poller = new Ref<OVTicketPoller>();
    return *poller;
}
// Neither this count nor the flag above is guarded by a lock; enabling and
// setApplicationPollsTickets assert the main thread.
int contextsUsingPoller = 0;

// The contexts' poller runs while a context uses it and the application does not poll.
void adjustContextsPoller()
{
    const bool wanted = contextsUsingPoller > 0 && !applicationPollsTickets;
    Ref<OVTicketPoller>& poller = contextsPoller();
    // The poller is made on first need, so a process that never polls has none and leaves at the
    // check below.
    if (wanted && !poller)
        poller = make<OVTicketPoller>();
    if (!poller)
        return;
    if (wanted)
        poller->start();
    else
        poller->stop();
}

// The IPv4 addresses the host name resolves to.
void appendAddressesOf(const String* host, std::vector<std::string>& addresses)
{
    if (!host || host->length() == 0)
        return;
    addrinfo hints {};
    // Only IPv4 is asked for, because the results are compared as dotted text with the sender of a
    // datagram. Fixing the socket type keeps an address from being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // A host that does not resolve adds nothing, so the remaining hosts still count.
    if (getaddrinfo(host->utf8().c_str(), nullptr, &hints, &found) != 0)
        return;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof text))
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
}

std::vector<std::string> configuredServiceAddresses()
{
    std::vector<std::string> addresses;
    appendAddressesOf(settingString("UDP_SERVICE_HOST", nullptr).get(), addresses);
    appendAddressesOf(settingString("UDP_REPLICATOR_HOST", nullptr).get(), addresses);
    if (OVUDPMultiThreading::dataserverSet())
        appendAddressesOf(String::withUTF8(OVUDPMultiThreading::DefaultDataserverHost).get(), addresses);
    return addresses;
}

// A ticket report's entity names when they are all texts, sorted ascending; nil otherwise.
Ref<Array> sortedEntityNames(Object* names)
{
    auto* list = as<Array>(names);
    if (!list)
        return nullptr;
    // All elements are checked before sorting, because the comparator casts them to String without
    // a check of its own.
    for (const auto& name : *list)
        if (!as<String>(name.get()))
            return nullptr;
    return list->sortedArrayUsingComparator(
        [](Object* left, Object* right) { return static_cast<String*>(left)->compare(*static_cast<String*>(right)); });
}

} // namespace

OVApplicationContext::OVApplicationContext() : ticketQueue_(MutableArray::array()), receivedTickets_(MutableArray::array()) {}

// Observers go first, so no notification reaches a half-destroyed object. Giving up the poller
// matters beyond this object: a use left in the count would keep the poller running for no
// context.
OVApplicationContext::~OVApplicationContext()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    disableUDPBroadcastReception();
    stopUsingSharedPoller();
}

const Dictionary& OVApplicationContext::uniqueDic()
{
    // Built on the first call and shared by all contexts; each listed entity maps to the same
    // attribute name, "identification".
    static const Ref<Dictionary> unique = [] {
        auto dictionary = MutableDictionary::dictionary();
        for (const char* entity : {"TXApplication", "TXBox", "TXClass", "TXForm", "TXPage", "TXJoin", "TXModule", "TXProperty",
                 "TXProperty_operands", "TXType", "TXLocalizedString", "TXLanguage", "TXFile", "TXFileShot", "TXTranslation",
                 "TXUniqueConstraint", "TXExplicitIndex", "TXDepartment"})
            dictionary->setObjectForKey("identification"_s.get(), *String::withUTF8(entity));
        return Ref<Dictionary>(dictionary);
    }();
    return *unique;
}

bool OVApplicationContext::udpPollingEnabled()
{
    auto polling = settingString("UDP_POLLING", nullptr);
    auto host = settingString("UDP_SERVICE_HOST", nullptr);
    // Both settings are needed: without a service host there is nothing to poll, and the context
    // receives datagrams instead. The prefix test also accepts longer values that begin with
    // "YES".
    return polling && polling->hasPrefix(*"YES"_s) && host && host->length() > 0;
}

bool OVApplicationContext::initWithModel(OVModel* model, bool connect, bool createSchema, bool suppressUDPRequest)
{
    // Observers are added only after the base has succeeded, so a context that failed to
    // initialise is registered for nothing.
    if (!OVDatabaseEditingContext::initWithModel(model, connect, createSchema, suppressUDPRequest))
        return false;
    auto& center = NotificationCenter::defaultCenter();
    // The switch notifications are taken from any sender, whereas the two further down are limited
    // to this context's own saves and refetches.
    center.addObserver(this, Selector("udpBroadCastingEnabled:"), &UDPBroadCastingEnabledNotification, nullptr);
    center.addObserver(this, Selector("udpBroadCastingDisabled:"), &UDPBroadCastingDisabledNotification, nullptr);
    // Tickets that waited for the end of a save or revert go out right after it.
    center.addObserver(this, Selector("savedOrRolledBack:"), &OVEditingContextDidSaveChangesNotification, this);
    center.addObserver(this, Selector("savedOrRolledBack:"), &OVEditingContextDidRefetchNotification, this);
    if (connect)
        copyDefaultsFromDatabase();
    // A context made after broadcasting was switched on has missed that notification, so it runs
    // the handler itself.
    if (classUDPBroadcastingEnabled())
        udpBroadCastingEnabled(nullptr);
    return true;
}

void OVApplicationContext::copyDefaultsFromDatabase()
{
    // Stored defaults are optional: a missing state, a value that is no data or a failing fetch
    // leaves the user defaults as they are and does not stop initialisation.
    try {
        auto states = objectsForEntityName(*"TXState"_s, &"key"_key, "defaults"_s.get());
        auto* last = states && states->count() ? as<OVObject>(states->lastObject()) : nullptr;
        auto value = last ? as<Data>(last->valueForKey("value"_key)) : nullptr;
        if (auto defaults = value ? SRUserDefaults::withData(*value) : nullptr)
            defaults->populateToUserDefaults();
    } catch (const Exception& exception) {
        SRLog("The defaults stored in %@ could not be read: %s", databaseIdentifierString(), exception.what());
    }
}

void OVApplicationContext::shutdown()
{
    // Outside reports are cut off before the base shuts down, so none arrives at a context that is
    // being taken apart.
    disableUDPBroadcastReception();
    stopUsingSharedPoller();
    OVDatabaseEditingContext::shutdown();
}

void OVApplicationContext::udpBroadCastingEnabled(Notification*)
{
    assertMainThread();
    if (!udpPollingEnabled()) {
        enableUDPBroadcastReception();
        return;
    }
    pollInsteadOfReceiving();
}

void OVApplicationContext::pollInsteadOfReceiving()
{
    auto& center = NotificationCenter::defaultCenter();
    // Removing first keeps the registration single when this runs repeatedly; a second one would
    // handle each polled report twice.
    center.removeObserver(this, &OVObjectsGotModifiedExternallyNotification, nullptr);
    center.addObserver(this, Selector("_handleReceivedNotification:"), &OVObjectsGotModifiedExternallyNotification, nullptr);
    startUsingSharedPoller();
}

void OVApplicationContext::setApplicationPollsTickets(bool polls)
{
    assertMainThread();
    // The flag overrides the use count without changing it, so the contexts' poller resumes by
    // itself when the application stops polling.
    applicationPollsTickets = polls;
    adjustContextsPoller();
}

void OVApplicationContext::startUsingSharedPoller()
{
    // The flag makes each context count once, however often it is enabled; stopUsingSharedPoller
    // relies on it to subtract exactly that one use.
    if (!usesSharedPoller_) {
        usesSharedPoller_ = true;
        ++contextsUsingPoller;
    }
    adjustContextsPoller();
}

void OVApplicationContext::stopUsingSharedPoller()
{
    // May be called repeatedly: disabling, shutdown and the destructor all come here, and only the
    // first call lowers the count.
    if (!usesSharedPoller_)
        return;
    usesSharedPoller_ = false;
    --contextsUsingPoller;
    adjustContextsPoller();
}

void OVApplicationContext::udpBroadCastingDisabled(Notification*)
{
    // Undoes both modes without asking which is active, since a receiver that could not open its
    // port may have switched to polling.
    disableUDPBroadcastReception();
    NotificationCenter::defaultCenter().removeObserver(this, &OVObjectsGotModifiedExternallyNotification, nullptr);
    stopUsingSharedPoller();
}

void OVApplicationContext::enableUDPBroadcastReception()
{
    // Starts afresh, so enabling twice leaves one listener and picks up changed settings. The host
    // names are resolved here only: a service that moves to another address is recognised after
    // the next enabling.
    disableUDPBroadcastReception();
    serviceAddresses_ = configuredServiceAddresses();
    if (serviceAddresses_.empty())
        SRLog("No change-ticket service host is configured: datagrams of other clients are not taken");
    int port = settingInteger("UDP_MULTICAST_PORT", DefaultMulticastPort);
    // Zero and negative settings fall back to the default port.
    port = port > 0 ? port : DefaultMulticastPort;
    // Datagrams count only from a configured service host: without one, the receiver stays on the
    // loopback interface, so nothing from the network reaches it.
    auto interface = settingString("UDP_MULTICAST_INTERFACE", serviceAddresses_.empty() ? "127.0.0.1" : "0.0.0.0");
    udpBroadcastListener_ = SRFileHandle::initAsUDPReceiver(nullptr, port, interface.get());
    if (!udpBroadcastListener_) {
        // Another program holds the port: said once per process and port; the service is polled
        // instead where one is configured, so other clients' saves still arrive.
        static std::vector<int> reportedPorts;
        if (std::find(reportedPorts.begin(), reportedPorts.end(), port) == reportedPorts.end()) {
            reportedPorts.push_back(port);
            SRLog("Warning: the multicast port %d (setting UDP_MULTICAST_PORT) cannot be used; other clients' saves arrive by polling the "
                  "change-ticket service only",
                port);
        }
        if (!serviceAddresses_.empty())
            pollInsteadOfReceiving();
        return;
    }
    // Tied to this listener, so reads completed by other file handles do not arrive here, and
    // registered before the first read starts, so its completion cannot be missed.
    NotificationCenter::defaultCenter().addObserver(this, Selector("_readUDPBroadcast:"), &SRFileHandleReadCompletionNotification,
        udpBroadcastListener_.get());
    udpBroadcastListener_->readInBackgroundAndNotify();
}

void OVApplicationContext::disableUDPBroadcastReception()
{
    if (!udpBroadcastListener_)
        return;
    // The member is emptied before anything else, so a read notification still under way fails the
    // check in readUDPBroadcast; the local reference keeps the handle alive until it is closed.
    auto listener = std::move(udpBroadcastListener_);
    NotificationCenter::defaultCenter().removeObserver(this, &SRFileHandleReadCompletionNotification, listener.get());
    listener->closeFile();
}

void OVApplicationContext::readUDPBroadcast(Notification* notification)
{
    assertMainThread();
    // Drops a late notification of a listener that has since been closed or replaced.
    if (!udpBroadcastListener_ || !notification || notification->object().get() != udpBroadcastListener_.get())
        return;
    // One read brings one notification, so the next read is requested before this datagram is
    // looked at. The early returns below then cannot end the reception.
    udpBroadcastListener_->readInBackgroundAndNotify();
    auto* userInfo = notification->userInfo().get();
    auto* data = userInfo ? as<Data>(userInfo->objectForKey(*SRFileHandleNotificationDataItem)) : nullptr;
    auto* sender = userInfo ? as<String>(userInfo->objectForKey(*SRFileHandleNotificationSenderItem)) : nullptr;
    if (!data || data->length() == 0)
        return;
    // The sender is checked before the content is deserialised, so bytes from other hosts are not
    // parsed. With no configured address every datagram ends here.
    if (!sender || std::find(serviceAddresses_.begin(), serviceAddresses_.end(), sender->utf8()) == serviceAddresses_.end()) {
        SRLog("A datagram from %@, which is no configured service host, is dropped", sender);
        return;
    }
    Ref<Object> received;
    try {
        received = SRDeserializer::deserializedPlainObjectFromData(*data, true);
    } catch (const Exception& exception) {
        SRLog("Deserialization failed! %s", exception.what());
        return;
    }
    if (auto* report = as<Notification>(received.get()))
        handleReceivedNotification(report);
    else
        SRLog("A datagram from %@ holds no notification: dropped", sender);
}

// Entered from readUDPBroadcast with a deserialised report, and through the notification center
// when tickets are polled. Malformed parts are skipped and exceptions logged, so neither caller
// has to deal with a bad report.
void OVApplicationContext::handleReceivedNotification(Notification* notification)
{
    assertMainThread();
    if (!notification || !notification->name())
        return;
    auto* userInfo = notification->userInfo().get();
    try {
        if (notification->name()->isEqual(&EntavoObjectModificationNotification)) {
            auto* deleted = userInfo ? as<Dictionary>(userInfo->objectForKey("deletedObjectsDic")) : nullptr;
            if (!deleted)
                return;
            // Queues one item per entity. Deletion reports carry no ticket, so unlike
            // modifications they are not checked for repeats.
            for (const auto& [entityName, keys] : *deleted)
                if (as<String>(entityName.get()) && as<Array>(keys.get()))
                    ticketQueue_->addObject(Dictionary::withEntries(
                        {{"action"_s, "Deleted"_s}, {"entityName"_s, entityName}, {"primaryKeys"_s, keys}}).get());
            handleTicketQueue();
        } else if (notification->name()->isEqual(&OVObjectsGotModifiedExternallyNotification) && userInfo) {
            for (const auto& [ticket, names] : *userInfo) {
                auto* text = as<String>(ticket.get());
                auto sorted = sortedEntityNames(names.get());
                // A ticket already seen is skipped, since the same save can be reported more than
                // once; so is one whose key is no text or whose names are not all texts.
                if (!text || !sorted || receivedTickets_->containsObject(text))
                    continue;
                ticketQueue_->addObject(Dictionary::withEntries(
                    {{"action"_s, "Modified"_s}, {"ticket"_s, ticket}, {"entityNames"_s, sorted}}).get());
                handleTicketQueue();
                // Remembered even when the context is editing and the item merely waits in the
                // queue; otherwise a repeated report would queue it a second time.
                rememberReceivedTicket(*text);
            }
        }
    } catch (const Exception& exception) {
        SRLog("A notification of other clients could not be handled: %s", exception.what());
    }
}

void OVApplicationContext::rememberReceivedTicket(String& ticket)
{
    receivedTickets_->addObject(&ticket);
    // The oldest goes first: the eleventh ticket pushes out the first, and that one would be taken
    // as new if it came again.
    while (receivedTickets_->count() > ReceivedTicketsKept)
        receivedTickets_->removeObjectAtIndex(0);
}

void OVApplicationContext::handleTicketQueue()
{
    // While the context is editing, items stay in the queue for transactionDidEnd or
    // savedOrRolledBack to pick up. After shutdown they are not handled any more.
    if (isEditing() || contextWasShutDown())
        return;
    // Every item leaves the queue: tickets are posted, deletion reports applied, so the queue
    // never grows while the context is not editing.
    while (!ticketQueue_->isEmpty()) {
        // The local reference must be taken before the removal, which drops the queue's own.
        // Removing the item before it is handled means that a nested call goes on with the next
        // one and that a failing item is not tried again.
        Ref<Dictionary> item = as<Dictionary>(ticketQueue_->firstObject());
        ticketQueue_->removeObjectAtIndex(0);
        auto* action = item ? as<String>(item->objectForKey("action")) : nullptr;
        try {
            if (action && action->isEqualToASCII("Modified"))
                NotificationCenter::defaultCenter().postNotificationName(OVObjectsGotModifiedNotification, this, item.get());
            else if (action && action->isEqualToASCII("Deleted"))
                objectsGotDeletedExternallyWithUserInfo(item.get());
        } catch (const Exception& exception) {
            // Caught per item, so one failing observer or deletion does not hold back the items
            // behind it.
            SRLog("Ticket item %@ failed: %s", item.get(), exception.what());
        }
    }
}

void OVApplicationContext::transactionDidEnd(Notification* notification)
{
    // The base goes first, so its end-of-transaction work is done before isEditing is asked and
    // waiting items are handled.
    OVDatabaseEditingContext::transactionDidEnd(notification);
    handleTicketQueue();
}

void OVApplicationContext::savedOrRolledBack(Notification*) { handleTicketQueue(); }

size_t OVApplicationContext::queuedTicketItems() const { return ticketQueue_->count(); }

// Gives a separate array, so tickets received later do not change what the caller holds.
Ref<Array> OVApplicationContext::receivedTickets() const { return Array::withElements(receivedTickets_->elements()); }

void OVApplicationContext::increaseNumberOfFormContexts()
{
    ++numberOfFormContexts_;
    SRLog("numberOfFormContexts %d", numberOfFormContexts_);
}

void OVApplicationContext::formContextHasDeallocated()
{
    // Stops at zero, so a surplus call cannot make the count negative.
    if (numberOfFormContexts_ > 0)
        --numberOfFormContexts_;
    SRLog("numberOfFormContexts %d", numberOfFormContexts_);
}

void OVApplicationContext::formContextHasBeenModified(const Object* formContext)
{
    // Each context is listed once however often it reports changes, so a single save or rollback
    // clears it. The pointers serve for comparison only: they are not retained and not
    // dereferenced here.
    if (formContext && std::find(modifiedFormContexts_.begin(), modifiedFormContexts_.end(), formContext) == modifiedFormContexts_.end())
        modifiedFormContexts_.push_back(formContext);
}

void OVApplicationContext::formContextHasBeenSavedOrRolledBack(const Object* formContext)
{
    std::erase(modifiedFormContexts_, formContext);
}

// YES once no form context has unsaved changes: with two modified, saving one still gives NO.
bool OVApplicationContext::shouldReallowAutorollback() const { return modifiedFormContexts_.empty(); }
