/*
 * Asks the change-ticket service for its whole ticket dictionary on a repeating main-thread timer
 * and turns the difference from the last answer into notifications. Each poll goes through
 * ticketsOfService, which makes one call under the shared lock and has released that lock before
 * anything is posted, so observers may take it themselves. previousAnswer_ is replaced only when
 * an answer came, so a failed poll does not make known tickets look new.
 */
#include "Entavo/ChangePropagation/OVTicketPoller.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(OVTicketPoller, Object);

namespace {

// The service's tickets with their entity names; nil when it cannot be asked.
Ref<Dictionary> ticketsOfService()
{
    auto host = settingString("UDP_SERVICE_HOST", nullptr);
    if (!host || host->length() == 0) {
        if (!OVUDPMultiThreading::dataserverSet())
            return nullptr;
        host = String::withUTF8(OVUDPMultiThreading::DefaultDataserverHost);
    }
    const int port = settingInteger("UDP_SERVICE_PORT", ZanterServiceDefaultPort);
    // Declared before the connection and proxy so that it is released after their references: the
    // lock covers opening, call and answer.
    OVSharedServiceLock lock;
    auto connection = SRConnection::initWithPort(port > 0 ? port : ZanterServiceDefaultPort, *host);
    auto proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy)
        return nullptr;
    proxy->setProtocolForProxy(&zanterServiceProtocol());
    try {
        return as<Dictionary>(proxy->forwardInvocation(Selector("entityNamesForTicketDic")));
    } catch (const Exception& exception) {
        SRLog("Polling the change-ticket service failed: %s", exception.what());
        return nullptr;
    }
}

} // namespace

OVTicketPoller::~OVTicketPoller() { stop(); }

double OVTicketPoller::pollingInterval()
{
    constexpr double DefaultPollingInterval = 5;
    auto text = settingString("UDP_POLLING_INTERVAL", nullptr);
    const double seconds = text ? text->doubleValue() : DefaultPollingInterval;
    return seconds > 0 ? seconds : DefaultPollingInterval;
}

void OVTicketPoller::start()
{
    assertMainThread();
    if (timer_)
        return;
    // A strong reference in the timer's block would form a cycle with timer_, and the destructor
    // that stops the timer would not run.
    WeakRef<OVTicketPoller> weakSelf(this);
    timer_ = make<Timer>(pollingInterval(), true, [weakSelf](Timer&) {
        if (auto* poller = weakSelf.get())
            poller->pollUDPTickets();
    });
    RunLoop::main().addTimer(*timer_);
}

void OVTicketPoller::stop()
{
    if (timer_)
        timer_->invalidate();
    // Lets start make a new timer. previousAnswer_ stays, so a restart does not announce known
    // tickets again.
    timer_ = nullptr;
}

void OVTicketPoller::pollUDPTickets()
{
    assertMainThread();
    auto answer = ticketsOfService();
    if (!answer)
        return;
    for (const auto& [ticket, entityNames] : *answer) {
        auto* names = as<Array>(entityNames.get());
        // After an answer with tickets 7 and 8, one with 8 and 9 announces 9 alone. The very first
        // answer has nothing to compare with, so its tickets all count as new.
        if (!names || (previousAnswer_ && previousAnswer_->objectForKey(*ticket)))
            continue;
        if (names->isEmpty()) {
            SRLog("The change ticket %@ names no entity", ticket.get());
            continue;
        }
        NotificationCenter::defaultCenter().postNotificationName(OVObjectsGotModifiedExternallyNotification, nullptr,
            Dictionary::withEntries({{ticket, entityNames}}).get());
    }
    // Replaced, not merged: a ticket missing from one answer and back in the next counts as new
    // again.
    previousAnswer_ = answer;
}
