#include "Platform/Core/Network/URLLoading.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "Platform/Core/tests/RefusingPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string local(int port, std::string_view path)
{
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

Ref<Data> load(const std::string& address, const URLLoadLimits& limits, std::string* reason)
{
    Ref<String> error;
    Ref<Data> data = dataWithContentsOfURL(*String::withUTF8(address), limits, &error);
    *reason = error ? error->utf8() : "";
    return data;
}

} // namespace

TEST(URLLoading, ReadsTheBodyOfAnHTTPAnswerByteForByte)
{
    const std::string body("\x89PNG\r\n\0\x01\xff", 9);
    FakeHTTPServer server({FakeHTTPServer::okReply(body, "image/png")});
    std::string reason;
    Ref<Data> data = load(local(server.port(), "/photo.png"), {}, &reason);
    ASSERT_NE(data, nullptr) << reason;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->bytes()), data->length()), body);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].requestLine(), "GET /photo.png HTTP/1.1");
}

TEST(URLLoading, OtherSchemesAreRefusedWithoutAConnection)
{
    FakeHTTPServer server({FakeHTTPServer::okReply("secret")});
    const std::string port = std::to_string(server.port());
    const std::string addresses[] = {"file:///etc/hostname", "ftp://127.0.0.1:" + port + "/", "gopher://127.0.0.1:" + port + "/",
        "127.0.0.1:" + port + "/photo.png", ""};
    for (const std::string& address : addresses) {
        std::string reason;
        EXPECT_EQ(load(address, {}, &reason), nullptr) << address;
        EXPECT_NE(reason.find("Only http and https addresses are read"), std::string::npos) << reason;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(URLLoading, FailuresAnswerNothingAndSayWhy)
{
    std::string body(5000, 'x');
    struct Case {
        const char* name;
        std::string reply;
        size_t largestAnswer;
        const char* reason;
    };
    const Case cases[] = {
        {"error status", FakeHTTPServer::answer("404 Not Found", "gone"), 100000, "404"},
        {"redirect to a file", FakeHTTPServer::answer("302 Found", "", "Location: file:///etc/hostname\r\n"), 100000, "cannot be read"},
        {"announced length over the limit", FakeHTTPServer::okReply(body), 4999, "is longer than 4999 bytes"},
        {"body up to the close over the limit", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 4999, "is longer than 4999 bytes"},
    };
    for (const Case& each : cases) {
        FakeHTTPServer server({each.reply});
        std::string reason;
        URLLoadLimits limits;
        limits.largestAnswer = each.largestAnswer;
        const std::string address = "http://ann:secret@127.0.0.1:" + std::to_string(server.port()) + "/";
        EXPECT_EQ(load(address, limits, &reason), nullptr) << each.name;
        EXPECT_NE(reason.find(each.reason), std::string::npos) << each.name << ": " << reason;
        EXPECT_EQ(reason.find("secret"), std::string::npos) << "the password is not shown: " << reason;
        EXPECT_NE(reason.find("http://127.0.0.1:"), std::string::npos) << reason;
    }
    FakeHTTPServer exact({FakeHTTPServer::okReply(body)});
    std::string reason;
    URLLoadLimits limits;
    limits.largestAnswer = body.size();
    Ref<Data> data = load(local(exact.port(), "/"), limits, &reason);
    ASSERT_NE(data, nullptr) << "an answer of exactly the limit: " << reason;
    EXPECT_EQ(data->length(), body.size());
}

TEST(URLLoading, AServerThatDoesNotAnswerInTimeOrRefusesAndACancelledLoadGiveNothing)
{
    std::mutex mutex;
    std::condition_variable released;
    bool testDone = false;
    LoopbackServer silent([&](int socket) {
        LoopbackServer::readThrough(socket, "\r\n\r\n");
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(10), [&] { return testDone; });
    });
    std::string reason;
    URLLoadLimits limits;
    limits.timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(load(local(silent.port(), "/slow"), limits, &reason), nullptr);
    EXPECT_NE(reason.find("did not answer within 300 ms"), std::string::npos) << reason;
    // Cancelled from another thread long before its time-out.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    limits.timeout = std::chrono::seconds(60);
    limits.cancelled = cancelled;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        *cancelled = true;
    });
    EXPECT_EQ(load(local(silent.port(), "/waits"), limits, &reason), nullptr);
    EXPECT_NE(reason.find("was cancelled"), std::string::npos) << reason;
    canceller.join();
    {
        std::lock_guard lock(mutex);
        testDone = true;
    }
    released.notify_all();

    RefusingPort refusing;
    EXPECT_EQ(load(local(refusing.port(), "/"), {}, &reason), nullptr);
    EXPECT_NE(reason.find("cannot be read"), std::string::npos) << reason;
}

