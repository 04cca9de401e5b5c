// The change tickets of an editing context on the main thread: its own recent tickets, the ticket
// notifications it turns into import jobs, and the start and stop of its ticket thread.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/EditingContexts/OVTicketPhases.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

#include <chrono>

// Carries change tickets between notifications, the context and its ticket thread. A modification
// notification is queued, drained in order, checked against the model and handed to the traffic
// object as an import job. That object comes from an installed factory and is created on first
// need; without a factory, jobs and registrations are dropped with a log line. Around an import,
// begin and end post the will and did notifications, and begin also answers whether the ticket is
// one of the context's own recent ones.
DEFINE_NOTIFICATION_NAME(OVObjectsGotModifiedNotification);
DEFINE_NOTIFICATION_NAME(OVObjectsGotDeletedExternallyNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextWillImportTicketNotification);
DEFINE_NOTIFICATION_NAME(OVEditingContextDidImportTicketNotification);

DEFINE_CLASS(OVChangeTicketTraffic, Object);

namespace {

// A poll may bring any number of the context's own tickets at once, so they are kept by age, as
// long as the change-ticket service keeps their rows: a ticket coming back later finds nothing
// to import.
constexpr double OwnTicketsKeptSeconds = 3600;

// A steady clock does not jump when the system time is changed, so ticket ages stay right. Only
// differences between two readings mean anything, because the clock's zero point is unspecified.
double secondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Null until a factory is installed, which startHandleUDPTrafficInBackground takes as having no
// change propagation.
OVChangeTicketTraffic::Factory installedTrafficFactory = nullptr;

Ref<Dictionary> importAnnouncement(const OVTicketImportJob& job)
{
    // A job without a ticket or entity names leaves that key out, so observers must expect either
    // to be absent.
    auto userInfo = MutableDictionary::dictionary();
    if (job.ticket)
        userInfo->setObjectForKey(job.ticket.get(), "ticket");
    if (job.entityNames)
        userInfo->setObjectForKey(job.entityNames.get(), "entityNames");
    return userInfo;
}

} // namespace

void OVChangeTicketTraffic::setFactory(Factory factory) { installedTrafficFactory = factory; }

OVChangeTicketTraffic::Factory OVChangeTicketTraffic::factory() { return installedTrafficFactory; }

void OVEditingContext::startHandleUDPTrafficInBackground()
{
    assertMainThread();
    if (ticketTraffic_) {
        SRLog("The ticket thread of %@ is started already", databaseIdentifierString());
        return;
    }
    auto factory = OVChangeTicketTraffic::factory();
    if (!factory) {
        SRLog("No change propagation is linked in: %@ gets no ticket thread", databaseIdentifierString());
        return;
    }
    // From here on the traffic object marks the thread as started, and a second start only logs.
    ticketTraffic_ = factory(*this);
}

void OVEditingContext::stopHandleUDPTrafficInBackground()
{
    if (ticketTraffic_)
        ticketTraffic_->stop();
}

bool OVEditingContext::handleUDPTrafficInBackgroundThreadIsRunning() const
{
    // The traffic object's existence is not enough: it also has to report that it is running.
    return ticketTraffic_ && ticketTraffic_->isRunning();
}

bool OVEditingContext::ticketEqualUDPReflection() const
{
    return ticketTraffic_ && ticketTraffic_->ticketEqualUDPReflection();
}

void OVEditingContext::queueChangeRegistration(Dictionary& registration)
{
    if (!ticketTraffic_)
        startHandleUDPTrafficInBackground();
    // Tested again because the start above leaves the pointer null when no factory is installed;
    // the registration is then dropped.
    if (ticketTraffic_)
        ticketTraffic_->queueRegistration(registration);
}

void OVEditingContext::addCurrentUDPTicket(const String* ticket)
{
    assertMainThread();
    if (!ticket)
        return;
    const double now = secondsSinceStart();
    // Old tickets are dropped only here, when a new one is added. At now = 5000 those added before
    // 1400 go, and one added at exactly 1400 stays.
    std::erase_if(currentUDPTickets_, [&](const OwnTicket& own) { return own.addedAt < now - OwnTicketsKeptSeconds; });
    currentUDPTickets_.push_back({Ref<String>(const_cast<String*>(ticket)), now});
}

Ref<Array> OVEditingContext::currentUDPTickets() const
{
    // Builds a new array on each call, so callers may keep or change it without touching the
    // context's list.
    auto tickets = MutableArray::array();
    for (const auto& own : currentUDPTickets_)
        tickets->addObject(own.ticket.get());
    return tickets;
}

void OVEditingContext::objectsGotModified(Notification* notification)
{
    assertMainThread();
    if (udpBroadCastingExplicitlyDisabled_ || contextWasShutDown_ || !notification || !notification->userInfo())
        return;
    if (!tickets_)
        tickets_ = MutableArray::array();
    // Only the user info is queued; handleTickets later reads its "ticket" and "entityNames"
    // entries.
    tickets_->addObject(notification->userInfo().get());
    handleTickets();
}

void OVEditingContext::handleTickets()
{
    while (tickets_ && !tickets_->isEmpty()) {
        // The reference keeps the item alive once it has left the queue. It is removed before the
        // import, so a nested call cannot import it twice, and an element that is not a dictionary
        // is simply skipped.
        Ref<Dictionary> item = as<Dictionary>(tickets_->firstObject());
        tickets_->removeObjectAtIndex(0);
        if (item)
            importUDPDataForTicket(as<String>(item->objectForKey("ticket")), as<Array>(item->objectForKey("entityNames")));
    }
}

void OVEditingContext::importUDPDataForTicket(const String* ticket, const Array* entityNames)
{
    // Jobs nobody would run are not queued (web sessions run no imports).
    if (!ticket || !entityNames || updImpoprtDisabled_)
        return;
    // The two lists run in parallel: the key name at an index belongs to the entity name at the
    // same index. Both are appended together or not at all, so a skipped entity cannot shift them.
    auto names = MutableArray::array();
    auto keyNames = MutableArray::array();
    for (const auto& element : *entityNames) {
        auto* name = as<String>(element.get());
        auto entity = name && model_ ? model_->entityNamed(*name) : nullptr;
        auto keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
        if (!keyName) {
            SRLog("Ticket %@ names %@, which the model of %@ lacks (or has no primary key): skipped", ticket, element.get(),
                databaseIdentifierString());
            continue;
        }
        names->addObject(name);
        keyNames->addObject(keyName.get());
    }
    if (names->isEmpty())
        return;
    if (!ticketTraffic_)
        startHandleUDPTrafficInBackground();
    if (ticketTraffic_)
        ticketTraffic_->queueImport({Ref<String>(const_cast<String*>(ticket)), names, keyNames});
}

bool OVEditingContext::beginTicketImport(const OVTicketImportJob& job)
{
    assertMainThread();
    // Collects the table entity names that the editors show and the job also touches, each once
    // even if several editors show the same table.
    auto shown = MutableArray::array();
    for (const Ref<Array> editors = liveEditors(); const auto& editor : *editors) {
        OVEntity* entity = dynamic_cast<OVEditingContextEditor&>(*editor).displayedEntity();
        auto* tableEntity = entity ? entity->tableEntity() : nullptr;
        auto name = tableEntity ? tableEntity->name() : nullptr;
        if (name && job.entityNames && job.entityNames->containsObject(name.get()) && !shown->containsObject(name.get()))
            shown->addObject(name.get());
    }
    // Set before the notification, so its observers already find the names of this import.
    entityNamesCurrentlyBeingImported_ = shown;
    NotificationCenter::defaultCenter().postNotificationName(OVEditingContextWillImportTicketNotification, this, importAnnouncement(job).get());
    return job.ticket && currentUDPTickets()->containsObject(job.ticket.get());
}

void OVEditingContext::endTicketImport(const OVTicketImportJob& job)
{
    assertMainThread();
    NotificationCenter::defaultCenter().postNotificationName(OVEditingContextDidImportTicketNotification, this, importAnnouncement(job).get());
}
