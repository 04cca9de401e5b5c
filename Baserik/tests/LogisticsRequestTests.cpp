/*
 * Runs a request object against a loopback server that hands out canned chunked replies, and
 * checks both the text it returns and the bytes it sent. A test points the host and port defaults
 * at its server through useService, then executes a fresh request. Those defaults outlive a single
 * test, so the fixture removes them afterwards.
 */
#include "Baserik/Internet/SRCSSGeckoRequest.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

// Each chunk goes out as its length in hexadecimal, CRLF, the bytes and CRLF; 26 bytes are
// announced as "1a". The zero chunk ends the body, so an empty list still gives a complete reply.
std::string chunkedAnswer(std::initializer_list<std::string_view> chunks)
{
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::string_view chunk : chunks) {
        char length[16];
        std::snprintf(length, sizeof length, "%zx\r\n", chunk.size());
        answer += length + std::string(chunk) + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

class LogisticsRequest : public ::testing::Test {
protected:
    void useService(int port)
    {
        UserDefaults::standardUserDefaults().setObjectForKey("127.0.0.1"_s.get(), *"SRCSSGeckoHost"_s);
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(port).get(), *"SRCSSGeckoPort"_s);
    }
    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRCSSGeckoHost"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRCSSGeckoPort"_s);
    }

    LogCapture log;
};

TEST_F(LogisticsRequest, PostsTheFilledTemplateAndUnescapesTheReply)
{
    FakeHTTPServer server({chunkedAnswer({"<soap:Envelope><Result>&lt;Order&gt;4711 &amp; 4712&lt;/Order&gt;", "</Result></soap:Envelope>"})});
    useService(server.port());
    Ref<String> reply = make<SRCSSGeckoRequest>()->executeRequest();
    ASSERT_TRUE(reply);
    // The angle brackets are unescaped, the ampersand is not: &lt;Order&gt; becomes <Order> while
    // &amp; stays.
    EXPECT_EQ(reply->utf8(), "<soap:Envelope><Result><Order>4711 &amp; 4712</Order></Result></soap:Envelope>");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.requestLine(), "POST /egecko/egeckointerface HTTP/1.1");
    EXPECT_EQ(request.header("Host"), "127.0.0.1");
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_NE(request.body.find("<Customer></Customer>"), std::string::npos) << request.body;
    EXPECT_EQ(request.body.find("CKEY"), std::string::npos);
}

TEST_F(LogisticsRequest, NoHostNoServiceOrAnEmptyReplyGiveNil)
{
    // Must come first, since useService sets the host that this case needs to be missing.
    EXPECT_EQ(make<SRCSSGeckoRequest>()->executeRequest(), nullptr);
    {
        FakeHTTPServer server({chunkedAnswer({})});
        useService(server.port());
        EXPECT_EQ(make<SRCSSGeckoRequest>()->executeRequest(), nullptr);
        // Shows that nil came from the empty reply and not from a request that was never sent.
        EXPECT_EQ(server.requests().size(), 1u);
    }
    RefusingPort refusing;
    useService(refusing.port());
    EXPECT_EQ(make<SRCSSGeckoRequest>()->executeRequest(), nullptr);
}

} // namespace
