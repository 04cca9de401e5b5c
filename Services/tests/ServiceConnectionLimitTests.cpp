// Idle and silent clients cannot shut real clients out of a service: a new client at the limit is
// served by closing an idle one, and a connection without a complete request is dropped soon.

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// A TCP connection to the port on 127.0.0.1 that sends nothing; -1 when it could not connect.
int silentConnection(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Whether the peer closed the connection within the limit, the main loop running meanwhile.
bool closedByPeer(int socket, double seconds)
{
    return runMainLoopUntil(
        [socket] {
            pollfd watched {socket, POLLIN, 0};
            char byte = 0;
            return poll(&watched, 1, 0) == 1 && recv(socket, &byte, 1, MSG_DONTWAIT) == 0;
        },
        seconds);
}

int isAliveAnswer(int port)
{
    auto connection = SRConnection::initWithPort(port, *"127.0.0.1"_s);
    auto proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy)
        return -1;
    proxy->setProtocolForProxy(&zanterServiceProtocol());
    return intOf(proxy->forwardInvocation(Selector("isAlive")));
}

class ConnectionLimitObject : public Object {
    OBJECT_CLASS(ConnectionLimitObject)
public:
    int isAlive() { return 1; }
};

} // namespace

DEFINE_CLASS(ConnectionLimitObject, Object, c.method("isAlive", &ConnectionLimitObject::isAlive););

TEST(ServiceConnectionLimits, ThreeHundredIdleConnectionsDoNotShutOutARealClient)
{
    ServiceProcess service(TICKET_SERVICE_PROGRAM, {"--multicast", "off"});
    ASSERT_NE(service.port(), 0);
    std::vector<int> idle;
    for (int opened = 0; opened < 300; ++opened)
        if (int socket = silentConnection(service.port()); socket >= 0)
            idle.push_back(socket);
    EXPECT_EQ(idle.size(), 300u) << "the system accepts the connections into its backlog";
    EXPECT_EQ(isAliveAnswer(service.port()), 1) << "the real client is served";
    for (int socket : idle)
        close(socket);
}

TEST(ServiceConnectionLimits, AConnectionWithoutACompleteRequestIsDroppedAfterTheRequestTimeOut)
{
    ScopedUserDefault requestTimeout("SRRequestTimeout", "0.3"_s);
    LoopbackRootServer server(make<ConnectionLimitObject>(), zanterServiceProtocol());
    ASSERT_NE(server.port(), 0);

    const int silent = silentConnection(server.port());
    const int halfFrame = silentConnection(server.port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfFrame, 0);
    const unsigned char header[2] = {0, 0};
    ASSERT_EQ(send(halfFrame, header, sizeof header, MSG_NOSIGNAL), 2);
    EXPECT_TRUE(closedByPeer(silent, 5)) << "a client that sends nothing";
    EXPECT_TRUE(closedByPeer(halfFrame, 5)) << "a client that stops inside its first message";
    close(silent);
    close(halfFrame);

    // A client that has asked once may then be silent for the idle time-out.
    auto connection = SRConnection::initWithPort(server.port(), *"127.0.0.1"_s);
    Ref<SRProxy> proxy;
    runClient([&] { proxy = connection->rootProxy(); });
    ASSERT_TRUE(proxy);
    proxy->setProtocolForProxy(&zanterServiceProtocol());
    runMainLoopUntil([] { return false; }, 0.6);
    int answer = 0;
    runClient([&] { answer = intOf(proxy->forwardInvocation(Selector("isAlive"))); });
    EXPECT_EQ(answer, 1);
}
