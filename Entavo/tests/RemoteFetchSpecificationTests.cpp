// A fetch specification sent to a server connection in this process and answered: it crosses as
// an archive to the server and back. The client calls from a thread of its own while this, the
// main, thread serves.

#include "Entavo/Fetching/OVFetchSpecification.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <future>

// Answers a fetch specification with the one it received, and keeps that one for the test.
class FetchSpecificationServer : public Object {
    OBJECT_CLASS(FetchSpecificationServer)
public:
    Ref<Object> answerFetchSpecification(Object* specification)
    {
        received = specification;
        return Ref<Object>(specification);
    }

    Ref<Object> received;
};

DEFINE_CLASS(FetchSpecificationServer, Object,
    c.method("answerFetchSpecification:", &FetchSpecificationServer::answerFetchSpecification););

namespace {

const SRProtocol& fetchSpecificationProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("FetchSpecificationServerProtocol",
        {SRProtocol::method<Ref<Object>(Ref<Object>)>("answerFetchSpecification:")});
    return protocol;
}

class RemoteFetchSpecification : public ::testing::Test {
protected:
    void TearDown() override { server = nullptr; }

    Ref<SRConnection> server;
};

TEST_F(RemoteFetchSpecification, IsSentAsAnArchiveAndAnswered)
{
    const SRProtocol& protocol = fetchSpecificationProtocol();
    auto root = make<FetchSpecificationServer>();
    server = SRConnection::initWithPort(0);
    ASSERT_TRUE(server);
    server->setRootObject(root, &protocol);
    const int port = server->port();
    ASSERT_GT(port, 0);

    auto sent = OVFetchSpecification::fetchSpecificationWithEntityName("Test_Invoice"_s.get(),
        make<OVKeyValueQualifier>("number"_s, Selector("isEqualTo:"), Number::numberWithInt(7)), nullptr, "customer"_s.get());
    auto call = std::async(std::launch::async, [&]() -> Ref<Object> {
        auto client = SRConnection::initWithPort(port, *"127.0.0.1"_s);
        auto proxy = client ? client->rootProxy() : nullptr;
        if (!proxy)
            return nullptr;
        proxy->setProtocolForProxy(&protocol);
        return proxy->forwardInvocation(Selector("answerFetchSpecification:"), {sent});
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60));
    auto answer = as<OVFetchSpecification>(call.get());

    // Each side holds a specification read from the other side's archive: entity name and detail
    // key arrive, the qualifier stays behind.
    auto arrived = as<OVFetchSpecification>(root->received);
    for (const auto& specification : {arrived, answer}) {
        ASSERT_TRUE(specification);
        EXPECT_NE(specification.get(), sent.get());
        EXPECT_EQ(specification->entityName()->utf8(), "Test_Invoice");
        EXPECT_EQ(specification->detailKey()->utf8(), "customer");
        EXPECT_FALSE(specification->originalQualifier());
    }
    EXPECT_NE(answer.get(), arrived.get());
}

} // namespace
