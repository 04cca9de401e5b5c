// The shared proxies to the change-ticket service and the replicator: reuse, rebuilding, stand-ins,
// and the replica file.

#include "ServiceProcess.h"

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

Ref<SRProxy> serviceProxy(bool recreate = false)
{
    OVSharedServiceLock lock;
    return OVUDPMultiThreading::sharedProxyToUDPService(recreate);
}

// A proxy on a connection opened just now with its use counter at 0. A use with the recreate flag
// that finds no connection leaves the counter past the limit, so the next use reopens again.
Ref<SRProxy> freshServiceProxy()
{
    serviceProxy(true);
    return serviceProxy(true);
}

Ref<SRProxy> replicatorProxy(bool recreate = false)
{
    OVSharedServiceLock lock;
    return OVUDPMultiThreading::sharedProxyToUDPReplicator(recreate);
}

// A port that nothing listens on: bound and closed again.
int closedPort()
{
    auto probe = SRConnection::initWithPort(0);
    return probe ? probe->port() : 0;
}

class SharedServiceProxyTest : public ::testing::Test {
protected:
    SharedServiceProxyTest()
        : host_("UDP_SERVICE_HOST", "127.0.0.1"_s), port_("UDP_SERVICE_PORT", Number::numberWithInt(service_.port()))
    {
    }

    ServiceProcess service_ {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    ScopedUserDefault host_;
    ScopedUserDefault port_;
};

} // namespace

TEST_F(SharedServiceProxyTest, AConnectionServesTheUseThatOpenedItAndTwentyOneMore)
{
    ASSERT_NE(service_.port(), 0);
    // Asking with the recreate flag always reopens an existing connection.
    auto opened = freshServiceProxy();
    ASSERT_TRUE(opened);
    for (int use = 1; use <= 21; ++use)
        ASSERT_EQ(serviceProxy().get(), opened.get()) << "use " << use;
    auto reopened = serviceProxy();
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened.get(), opened.get());
    EXPECT_EQ(serviceProxy().get(), reopened.get());
}

TEST_F(SharedServiceProxyTest, ADeadConnectionIsRebuiltOnce)
{
    ASSERT_NE(service_.port(), 0);
    auto before = serviceProxy(true);
    ASSERT_TRUE(before);
    service_.restart();
    ASSERT_NE(service_.port(), 0);
    auto after = serviceProxy();
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(descriptionOf(after->forwardInvocation(Selector("isAlive")).get())->utf8(), "1");

    // With the service gone for good the getter answers nil after its one rebuild.
    service_.stop();
    EXPECT_FALSE(serviceProxy());
}

TEST_F(SharedServiceProxyTest, TheServiceStandsInForAMissingReplicator)
{
    ASSERT_NE(service_.port(), 0);
    auto service = freshServiceProxy();
    ASSERT_TRUE(service);
    if (OVUDPMultiThreading::udpreplicatorSet())
        GTEST_SKIP() << "the default replicator host name resolves on this machine";
    EXPECT_EQ(replicatorProxy().get(), service.get());

    // A replicator host that cannot be reached hands the calls to the service as well.
    ScopedUserDefault replicatorHost("UDP_REPLICATOR_HOST", "127.0.0.1"_s);
    ScopedUserDefault replicatorPort("UDP_REPLICATOR_PORT", Number::numberWithInt(closedPort()));
    auto standIn = replicatorProxy(true);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(descriptionOf(standIn->forwardInvocation(Selector("isAlive")).get())->utf8(), "1");
}

TEST_F(SharedServiceProxyTest, AReplicatorOfItsOwnGetsItsOwnProxy)
{
    ASSERT_NE(service_.port(), 0);
    ServiceProcess replicator(TICKET_SERVICE_PROGRAM, {"--multicast", "off"});
    ASSERT_NE(replicator.port(), 0);
    ScopedUserDefault replicatorHost("UDP_REPLICATOR_HOST", "127.0.0.1"_s);
    ScopedUserDefault replicatorPort("UDP_REPLICATOR_PORT", Number::numberWithInt(replicator.port()));
    auto service = serviceProxy(true);
    auto own = replicatorProxy(true);
    ASSERT_TRUE(service);
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), service.get());
    // A ticket registered with the service is unknown to the other program.
    auto ticket = service->forwardInvocation(Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:"),
        {Dictionary::dictionary(), nullptr, nullptr});
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(own->forwardInvocation(Selector("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:"),
        {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
}

TEST(SharedServiceProxyWithoutHost, NoHostAndNoResolvableDefaultMeansNoService)
{
    if (OVUDPMultiThreading::dataserverSet())
        GTEST_SKIP() << "the default data-server host name resolves on this machine";
    EXPECT_FALSE(serviceProxy());
    EXPECT_FALSE(replicatorProxy());
}

TEST(ReplicaFile, TheFirstEntryWithHostAndDatabaseNamesTheReplica)
{
    const auto root = std::filesystem::temp_directory_path() / ("ReplicaFileTest-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "etc");
    const Ref<String> savedPrefix = ProcessInfo::rootPrefix();
    ProcessInfo::setRootPrefix(*String::withUTF8(root.string()));
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s)) << "without a file";
    std::ofstream(root / "etc" / "PellonService.conf")
        << "{ \"Sales@db1\" = ( { hostName = replica1; databaseName = SalesCopy; }, { hostName = replica2; databaseName = Other; } );"
           "  \"Stock@db1\" = ( { hostName = replica1; } );"
           "  \"Empty@db1\" = ( ); }";
    auto replica = OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s);
    ASSERT_TRUE(replica);
    EXPECT_EQ(descriptionOf(replica->objectForKey("hostName"))->utf8(), "replica1");
    EXPECT_EQ(descriptionOf(replica->objectForKey("databaseName"))->utf8(), "SalesCopy");
    for (const char* database : {"Stock", "Empty", "Unknown"})
        EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*String::withUTF8(database), *"db1"_s)) << database;
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db2"_s));
    std::ofstream(root / "etc" / "PellonService.conf") << "{ unterminated";
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s));
    ProcessInfo::setRootPrefix(*savedPrefix);
    std::filesystem::remove_all(root);
}
