#pragma once

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// The int value of a number answer; -999 for anything else.
inline int intOf(const Ref<Object>& object)
{
    auto value = as<Number>(object);
    return value ? value->intValue() : -999;
}

// Runs the main run loop until the condition holds; false when it still does not after the limit.
inline bool runMainLoopUntil(const std::function<bool()>& done, double seconds = 5)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        RunLoop::main().runOnce(0.05);
    }
    return true;
}

// Runs the client's steps on a thread of their own while this, the main, thread serves.
inline void runClient(const std::function<void()>& steps)
{
    std::atomic<bool> done {false};
    std::exception_ptr failure;
    std::thread client([&] {
        try {
            steps();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    if (!runMainLoopUntil([&] { return done.load(); }, 60)) {
        ADD_FAILURE() << "the client did not finish within a minute";
        runMainLoopUntil([&] { return done.load(); }, 1000);
    }
    client.join();
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        ADD_FAILURE() << "the client raised " << exception.what();
    }
}

// A server connection on the loopback address (where servers listen by default) and a port the
// system chooses, offering the root object under the protocol; the main run loop serves it.
class LoopbackRootServer {
public:
    LoopbackRootServer(Ref<Object> root, const SRProtocol& protocol)
    {
        connection = SRConnection::initWithPort(0);
        if (connection)
            connection->setRootObject(std::move(root), &protocol);
        else
            ADD_FAILURE() << "no server connection on 127.0.0.1";
    }

    int port() const { return connection ? connection->port() : 0; }

    Ref<SRConnection> connection;
};

// Waits for work on another thread without running the main loop, as a main thread does that
// waits for that thread or for a lock it holds; true when the work ended within the limit. Then
// runs the loop until the work ended, so that work waiting for the main thread cannot hang the tests.
template <class T>
bool endsWithoutTheMainLoop(const std::future<T>& work, double seconds = 5)
{
    bool ended = work.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    runMainLoopUntil([&] { return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60);
    return ended;
}

// Records the notifications of the names that a handle posts, and on which thread they came.
class NotificationRecorder {
public:
    struct Received {
        std::string name;
        Ref<Dictionary> userInfo;
        bool onMainThread;
    };

    NotificationRecorder(SRFileHandle& handle, std::initializer_list<const Key*> names)
    {
        for (const Key* name : names) {
            tokens_.push_back(NotificationCenter::defaultCenter().observe(name, &handle, [this](Notification& notification) {
                received.push_back({notification.name()->utf8(), notification.userInfo(), RunLoop::isMainThread()});
            }));
        }
    }
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    bool waitFor(size_t count) { return runMainLoopUntil([&] { return received.size() >= count; }); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& notification : received)
            result.push_back(notification.name);
        return result;
    }

    std::vector<Received> received;

private:
    std::vector<ObserverToken> tokens_;
};

// The root prefix of the tests' build tree, where the compression bundle is laid out, while it lives.
class TestRootPrefix {
public:
    TestRootPrefix() : saved_(ProcessInfo::rootPrefix())
    {
        ProcessInfo::setRootPrefix(*String::withUTF8(TEST_BINARY_DIR "/testroot"));
    }
    ~TestRootPrefix() { ProcessInfo::setRootPrefix(*saved_); }
    TestRootPrefix(const TestRootPrefix&) = delete;
    TestRootPrefix& operator=(const TestRootPrefix&) = delete;

private:
    Ref<String> saved_;
};
