// The shared proxies to the change-ticket service and the replicator: reuse, rebuilding, stand-ins,
// and the replica file.

#include "TicketServiceFixture.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Asks for the replicator's proxy under the shared lock, which is released on return; the caller's
// reference keeps the proxy alive after that. With `recreate` an existing connection is reopened
// instead of reused.
Ref<SRProxy> replicatorProxy(bool recreate = false)
{
    OVSharedServiceLock lock;
    return OVUDPMultiThreading::sharedProxyToUDPReplicator(recreate);
}

using SharedServiceProxyTest = TicketServiceFixture;

} // namespace

// The getter counts the uses of a connection. Opening it is use 1, the loop makes uses 2 to 22,
// and the request after that is the 23rd and must get a new proxy. The count then starts again, so
// the next request gets that new proxy once more.
TEST_F(SharedServiceProxyTest, AConnectionServesTheUseThatOpenedItAndTwentyOneMore)
{
    ASSERT_NE(service_.port(), 0);
    // Asking with the recreate flag always reopens an existing connection.
    auto opened = freshServiceProxy();
    // The count has to start at the opening, hence the fresh proxy: one left from an earlier test
    // could have been used before.
    ASSERT_TRUE(opened);
    for (int use = 1; use <= 21; ++use)
        ASSERT_EQ(serviceProxy().get(), opened.get()) << "use " << use;
    auto reopened = serviceProxy();
    ASSERT_TRUE(reopened);
    // `opened` still holds its reference, so the new proxy cannot lie at the old address and the
    // comparison of pointers is meaningful.
    EXPECT_NE(reopened.get(), opened.get());
    EXPECT_EQ(serviceProxy().get(), reopened.get());
}

TEST_F(SharedServiceProxyTest, ADeadConnectionIsRebuiltOnce)
{
    ASSERT_NE(service_.port(), 0);
    auto before = serviceProxy(true);
    ASSERT_TRUE(before);
    // The proxy in `before` now belongs to a connection whose other end is gone.
    service_.restart();
    ASSERT_NE(service_.port(), 0);
    // Asked without the flag, so the getter itself has to notice the dead connection and replace
    // it.
    auto after = serviceProxy();
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get());
    // A different pointer alone would not show that the new proxy reaches the restarted program;
    // its answer does.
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
    // Without a replicator host the getter hands out the service's own proxy, not a second
    // connection to it. This has to be checked before the defaults below name a host.
    EXPECT_EQ(replicatorProxy().get(), service.get());

    // A replicator host that cannot be reached hands the calls to the service as well.
    ScopedUserDefault replicatorHost("UDP_REPLICATOR_HOST", "127.0.0.1"_s);
    ScopedUserDefault replicatorPort("UDP_REPLICATOR_PORT", Number::numberWithInt(unusedTCPPort()));
    auto standIn = replicatorProxy(true);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(descriptionOf(standIn->forwardInvocation(Selector("isAlive")).get())->utf8(), "1");
}

TEST_F(SharedServiceProxyTest, AReplicatorOfItsOwnGetsItsOwnProxy)
{
    ASSERT_NE(service_.port(), 0);
    // A second process of the same program plays the replicator. It speaks the same protocol but
    // keeps tickets of its own, which is how the two are told apart below.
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
    // Without a ticket the next query would find nothing for the wrong reason.
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(own->forwardInvocation(Selector("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:"),
        {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
}

// A plain test without the fixture, so no service of its own is running. With no service there is
// nothing to stand in for the replicator either, and both getters answer nil.
TEST(SharedServiceProxyWithoutHost, NoHostAndNoResolvableDefaultMeansNoService)
{
    if (OVUDPMultiThreading::dataserverSet())
        GTEST_SKIP() << "the default data-server host name resolves on this machine";
    OVSharedServiceLock lock;
    EXPECT_FALSE(OVUDPMultiThreading::sharedProxyToUDPService());
    EXPECT_FALSE(OVUDPMultiThreading::sharedProxyToUDPReplicator());
}

TEST(ReplicaFile, TheFirstEntryWithHostAndDatabaseNamesTheReplica)
{
    const auto root = std::filesystem::temp_directory_path() / ("ReplicaFileTest-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "etc");
    // The prefix is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const Ref<String> savedPrefix = ProcessInfo::rootPrefix();
    ProcessInfo::setRootPrefix(*String::withUTF8(root.string()));
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s)) << "without a file";
    // The stream is a temporary: it closes at the end of the statement, so the text is in the file
    // before the first lookup. The keys join the two arguments of the lookup, "Sales" and "db1",
    // with an @.
    std::ofstream(root / "etc" / "PellonService.conf")
        << "{ \"Sales@db1\" = ( { hostName = replica1; databaseName = SalesCopy; }, { hostName = replica2; databaseName = Other; } );"
           "  \"Stock@db1\" = ( { hostName = replica1; } );"
           "  \"Empty@db1\" = ( ); }";
    auto replica = OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s);
    ASSERT_TRUE(replica);
    // Both Sales entries are complete, so the order in the list decides and the first one wins.
    EXPECT_EQ(descriptionOf(replica->objectForKey("hostName"))->utf8(), "replica1");
    EXPECT_EQ(descriptionOf(replica->objectForKey("databaseName"))->utf8(), "SalesCopy");
    // Stock has an entry without a databaseName, Empty has no entries and Unknown has no key.
    for (const char* database : {"Stock", "Empty", "Unknown"})
        EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*String::withUTF8(database), *"db1"_s)) << database;
    // The second part of the key counts too: Sales is listed for db1 but not for db2.
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db2"_s));
    // Opening the file again empties it, so the good entries are gone. The lookup that found
    // replica1 before must now answer nil, which also shows that its earlier result is not kept.
    std::ofstream(root / "etc" / "PellonService.conf") << "{ unterminated";
    EXPECT_FALSE(OVUDPMultiThreading::readOnlyReplicaForDatabase(*"Sales"_s, *"db1"_s));
    ProcessInfo::setRootPrefix(*savedPrefix);
    std::filesystem::remove_all(root);
}
