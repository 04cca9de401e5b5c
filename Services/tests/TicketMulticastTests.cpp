// The change-ticket service multicasts each registered save.

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr const char* NoMulticastOnThisHost = "multicast datagrams to 224.1.2.3 do not come back to this host; add a route with: ip route add 224.0.0.0/4 dev lo";

// The next datagram within two seconds; nil when none came.
Ref<Data> nextDatagram(SRFileHandle& receiver)
{
    // A wait that ends without data arrives as an exception; turned into nil, it lets the caller
    // choose between skipping and failing.
    try {
        return receiver.readDataOfLength(16384, 2);
    } catch (const Exception&) {
        return nullptr;
    }
}

} // namespace

TEST(TicketMulticast, EachRegisteredSaveIsAnnouncedWithItsEntityNames)
{
    const int udpPort = freeDatagramPort();
    // The receiver has to listen before anything is sent, since a datagram without a listener is
    // lost and not repeated.
    auto receiver = SRFileHandle::initAsUDPReceiver(nullptr, udpPort);
    ASSERT_TRUE(receiver);
    {
        // A datagram of the test's own shows whether multicast comes back to this host at all. If
        // not, the test is skipped, because the service's silence would prove nothing. Reading the
        // probe also takes it out of the queue, so the next datagram read can be the service's.
        auto probe = SRFileHandle::initAsUDPSender(nullptr, udpPort);
        if (!probe)
            GTEST_SKIP() << NoMulticastOnThisHost;
        probe->writeString(*"probe"_s);
        if (!nextDatagram(*receiver))
            GTEST_SKIP() << NoMulticastOnThisHost;
    }
    // The service sends to the port that the receiver listens on.
    ServiceProcess service(TICKET_SERVICE_PROGRAM, {"--multicast", "224.1.2.3:" + std::to_string(udpPort)});
    ASSERT_NE(service.port(), 0);
    auto connection = SRConnection::initWithPort(service.port(), *"127.0.0.1"_s);
    ASSERT_TRUE(connection);
    auto proxy = connection->rootProxy();
    ASSERT_TRUE(proxy);
    proxy->setProtocolForProxy(&zanterServiceProtocol());
    // The same row serves as an updated invoice and as a created person, as the rows play no part
    // in the checks below. Validated and deleted objects are nil, and the transaction version is
    // 3.
    auto rows = Array::withObjects({Dictionary::withEntries({{"txobjectId"_s, Number::numberWithInt(1)}})});
    auto ticket = proxy->forwardInvocation(Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
        {Dictionary::withEntries({{"CRM_Invoice"_s, rows}}), nullptr, Dictionary::withEntries({{"Contacts_Person"_s, rows}}), nullptr,
            Number::numberWithInt(3)});
    ASSERT_TRUE(as<String>(ticket));

    auto datagram = nextDatagram(*receiver);
    ASSERT_TRUE(datagram) << "no datagram within two seconds";
    // The cast gives nil for an object of another class, which the next line turns into a failure.
    auto notification = as<Notification>(SRDeserializer::deserializedObjectFromData(*datagram));
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->name()->utf8(), "OVObjectsGotModifiedExternallyNotification");
    EXPECT_FALSE(notification->object());
    ASSERT_TRUE(notification->userInfo());
    // One entry, with the ticket as its key and the entity names as its value.
    EXPECT_EQ(notification->userInfo()->count(), 1u);
    // The arrays are compared by their descriptions, so the order matters: CRM_Invoice from the
    // updated objects comes before Contacts_Person from the created ones.
    EXPECT_EQ(descriptionOf(notification->userInfo()->objectForKey(*ticket))->utf8(),
        descriptionOf(Array::withObjects({"CRM_Invoice"_s, "Contacts_Person"_s}).get())->utf8());
}
