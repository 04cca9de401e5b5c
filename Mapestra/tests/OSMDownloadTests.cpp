/*
 * Sends requests through a VIZChannel to HTTP servers on the local machine and checks both what
 * goes over the wire and which notifications come back. Except where a missing base URL is the
 * point, a test first stores a server's address in the VIZOSMAPIBaseURL default and then makes the
 * channel. PostedOSMTexts has to be attached before the first request, or an early notification
 * would be missed. Answers arrive while the main run loop turns, so awaitIdle comes before any
 * comparison of the collected texts.
 */
#include "Mapestra/Import/VIZChannel.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Core/tests/RefusingPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The texts a channel posts, collected while the main run loop turns.
class PostedOSMTexts {
public:
    // Both handlers capture this and append to the vectors below, so the object has to stay where
    // it was built for as long as it observes the channel.
    explicit PostedOSMTexts(VIZChannel& channel)
        : token_(NotificationCenter::defaultCenter().observe(&VIZChannelGotOSMDataNotification, &channel, [this](Notification& notification) {
            texts.push_back(as<String>(notification.userInfo()->objectForKey(*"osm"_s))->utf8());
            paths.push_back(as<String>(notification.userInfo()->objectForKey(*"path"_s))->utf8());
        })),
          failureToken_(NotificationCenter::defaultCenter().observe(&VIZChannelOSMDownloadFailedNotification, &channel, [this](Notification& notification) {
              failedPaths.push_back(as<String>(notification.userInfo()->objectForKey(*"path"_s))->utf8());
          }))
    {
    }
    // Turns the main run loop until the channel has no download left (at most a minute).
    void awaitIdle(VIZChannel& channel)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The count is checked before each turn, so a channel without downloads returns at once
        // and the loop is not turned at all.
        while (channel.pendingDownloads() > 0 && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runOnce(0.05);
        EXPECT_EQ(channel.pendingDownloads(), 0U) << "downloads still pending after a minute";
    }

    std::vector<std::string> texts;
    // Filled by the same handler as texts, so equal indices belong to the same answer.
    std::vector<std::string> paths;
    std::vector<std::string> failedPaths;

private:
    // The tokens stand after the vectors on purpose: members are built in order and destroyed in
    // reverse, so the vectors exist before a handler is registered and outlive both tokens.
    ObserverToken token_;
    ObserverToken failureToken_;
};

std::string baseURLOf(int port) { return "http://127.0.0.1:" + std::to_string(port); }

TEST(OSMDownload, PostsTheWholeAnswerOfTheBoundingBoxPath)
{
    std::string osm = "<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n";
    // The nodes add up to almost 200,000 bytes, so an answer that is cut short, or loses a piece
    // between two reads, differs from the text compared below.
    for (int index = 0; index < 5000; ++index)
        osm += " <node id=\"" + std::to_string(index) + "\" lat=\"49.1\" lon=\"8.5\"/>\n";
    osm += "</osm>\n";
    FakeHTTPServer server({FakeHTTPServer::okReply(osm)});
    ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8(baseURLOf(server.port())));
    auto channel = make<VIZChannel>();
    PostedOSMTexts posted(*channel);
    channel->sendRequest(*"/api/0.6/map?bbox=8.500000,49.100000,8.600000,49.200000"_s);
    posted.awaitIdle(*channel);
    ASSERT_EQ(server.requests().size(), 1U);
    // The first 54 characters end inside the last coordinate, so the protocol version at the end
    // of the line is not part of this check.
    EXPECT_EQ(server.requests()[0].requestLine().substr(0, 54), "GET /api/0.6/map?bbox=8.500000,49.100000,8.600000,49.2");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "") << "a GET carries no credential";
    ASSERT_EQ(posted.texts.size(), 1U);
    EXPECT_EQ(posted.texts[0], osm);
    EXPECT_EQ(posted.paths, (std::vector<std::string> {"/api/0.6/map?bbox=8.500000,49.100000,8.600000,49.200000"}));
}

TEST(OSMDownload, AFailedDownloadPostsOnlyItsFailure)
{
    RefusingPort refusing;
    // The body of 5000 bytes exceeds the limit of 4000 that is set before the loop. The servers
    // live outside the loop so that their requests can still be counted after it.
    FakeHTTPServer large({FakeHTTPServer::okReply(std::string(5000, 'x'))});
    FakeHTTPServer failing({FakeHTTPServer::answer("509 Bandwidth Limit Exceeded", "too much")});
    struct Case {
        const char* what;
        std::string baseURL;
    };
    const Case cases[] = {
        {"a refused connection", baseURLOf(refusing.port())},
        {"an answer beyond the limit", baseURLOf(large.port())},
        {"an error status", baseURLOf(failing.port())},
        {"an address that is not plain HTTP", "ftp://127.0.0.1:21"},
    };
    ScopedUserDefault limit("VIZOSMAPIAnswerLimit", Number::numberWithInt(4000));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8(each.baseURL));
        auto channel = make<VIZChannel>();
        PostedOSMTexts posted(*channel);
        // The result decides what is expected: true means exactly one failure notification with
        // this path, false means none.
        const bool queued = channel->sendRequest(*"/api/0.6/map?bbox=8,49,8.1,49.1"_s);
        posted.awaitIdle(*channel);
        EXPECT_TRUE(posted.texts.empty());
        // A download that never started has nothing to report.
        EXPECT_EQ(posted.failedPaths, queued ? std::vector<std::string> {"/api/0.6/map?bbox=8,49,8.1,49.1"} : std::vector<std::string> {});
    }
    // One request each shows that these failures come from the answer, not from a request that was
    // never sent, and that the channel did not try again.
    EXPECT_EQ(large.requests().size(), 1U);
    EXPECT_EQ(failing.requests().size(), 1U);
}

TEST(OSMDownload, WithoutABaseURLNothingIsSent)
{
    FakeHTTPServer server({FakeHTTPServer::okReply("<osm/>")});
    auto channel = make<VIZChannel>();
    PostedOSMTexts posted(*channel);
    // Has to exist before sendRequest, which writes the message while it refuses the request.
    LogCapture log;
    EXPECT_FALSE(channel->sendRequest(*"/api/0.6/map?bbox=8,49,8.1,49.1"_s));
    EXPECT_EQ(channel->pendingDownloads(), 0U);
    posted.awaitIdle(*channel);
    EXPECT_TRUE(posted.texts.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log.containsText("No OSM API server is set"));
}

TEST(OSMDownload, RequestsThatWouldNotBeOneRequestLineAreRefused)
{
    FakeHTTPServer server({FakeHTTPServer::okReply("<osm/>")});
    ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8(baseURLOf(server.port())));
    auto channel = make<VIZChannel>();
    PostedOSMTexts posted(*channel);
    // Copied as it stands, this path would end the request line early and start a header line of
    // its own.
    channel->sendRequest(*"/api/0.6/map?bbox=1,1,2,2 HTTP/1.0\r\nX-Injected: 1"_s);
    // The base URL ends in the port number, so without a leading slash the path would run into the
    // port.
    channel->sendRequest(*"api/0.6/map"_s);
    // Here the method holds the spaces and the line break, so checking the path alone would not be
    // enough.
    channel->sendRequest(*"/api/0.6/map"_s, "GET /x HTTP/1.0\r\n"_s.get(), nullptr);
    posted.awaitIdle(*channel);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(posted.texts.empty());
}

TEST(OSMDownload, ASecondRequestWaitsForTheFirst)
{
    // Two different answers, so that the order of the posted texts shows which request each
    // belongs to.
    FakeHTTPServer server({FakeHTTPServer::okReply("<osm>first</osm>"), FakeHTTPServer::okReply("<osm>second</osm>")});
    ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8(baseURLOf(server.port())));
    auto channel = make<VIZChannel>();
    PostedOSMTexts posted(*channel);
    channel->sendRequest(*"/api/0.6/map?bbox=1,1,2,2"_s);
    channel->sendRequest(*"/api/0.6/map?bbox=3,3,4,4"_s);
    // The first is answered only once the main run loop turns, so the second is still queued.
    EXPECT_EQ(channel->pendingDownloads(), 2U);
    posted.awaitIdle(*channel);
    ASSERT_EQ(server.requests().size(), 2U);
    // 26 characters reach just past the first two coordinates, enough to tell the two boxes apart.
    EXPECT_EQ(server.requests()[0].requestLine().substr(0, 26), "GET /api/0.6/map?bbox=1,1,");
    EXPECT_EQ(server.requests()[1].requestLine().substr(0, 26), "GET /api/0.6/map?bbox=3,3,");
    EXPECT_EQ(posted.texts, (std::vector<std::string> {"<osm>first</osm>", "<osm>second</osm>"}));
}

TEST(OSMDownload, ACallWithAMethodCarriesTheCredentialToALoopbackHostOnly)
{
    FakeHTTPServer server({FakeHTTPServer::okReply("7")});
    ScopedUserDefault base("VIZOSMAPIBaseURL", String::withUTF8(baseURLOf(server.port())));
    // Long enough for the encoding to break its line.
    const std::string longUser = "mapper.with.a.rather.long.address.for.the.encoding@example.org";
    ScopedUserDefault user("VIZOSMAPIUser", String::withUTF8(longUser));
    // The Base64 text of the user, ":" and the password.
    const std::string encoded = "bWFwcGVyLndpdGguYS5yYXRoZXIubG9uZy5hZGRyZXNzLmZvci50aGUuZW5jb2RpbmdAZXhhbXBsZS5vcmc6R2VoZWltNDI=";
    ScopedUserDefault password("VIZOSMAPIPassword", "Geheim42"_s);
    auto channel = make<VIZChannel>();
    PostedOSMTexts posted(*channel);
    LogCapture log;
    channel->sendRequest(*"/api/0.6/changeset/create"_s, "PUT"_s.get(), "<osm><changeset/></osm>"_s.get());
    posted.awaitIdle(*channel);
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].requestLine(), "PUT /api/0.6/changeset/create HTTP/1.0");
    // User, colon and password are 71 bytes, which make 96 Base64 characters. That is more than
    // the 76 at which MIME encoders break a line, and a break would cut the header in two.
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Basic " + encoded) << "on one header line";
    EXPECT_EQ(server.requests()[0].body, "<osm><changeset/></osm>");
    EXPECT_EQ(posted.texts, (std::vector<std::string> {"7"}));
    EXPECT_FALSE(log.containsText("Geheim42"));
    // The encoded form is looked for as well, because anyone can turn Base64 back into the
    // password.
    EXPECT_FALSE(log.containsText(encoded.c_str()));
}

} // namespace
