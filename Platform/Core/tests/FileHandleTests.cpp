/*
 * Drives FileHandle over real descriptors: a pipe for reading, end of data and background
 * notification, and /dev/null for failures. The pipe tests write through one handle and watch the
 * other. Background reads are observed by turning the main run loop, so those tests must pump it
 * before they look at what arrived.
 */
#include "Platform/Core/Files/FileHandle.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both ends of a pipe, the reading one in non-blocking mode as devices are opened.
class FileHandlePipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        reader = FileHandle::initWithFileDescriptor(ends[0], true);
        writer = FileHandle::initWithFileDescriptor(ends[1], true);
    }

    // Runs the main loop until the condition holds, at most five seconds.
    static bool runUntil(const std::function<bool()>& done)
    {
        // The steady clock keeps the limit independent of changes to the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runOnce(0.05);
        // Asked once more, so a condition met during the last turn of the loop still counts.
        return done();
    }

    Ref<FileHandle> reader;
    Ref<FileHandle> writer;
};

TEST_F(FileHandlePipe, AvailableDataWaitsForBytesAndEndsWithEmptyData)
{
    writer->writeData(*Data::withString("first"));
    EXPECT_EQ(std::string(reader->availableData()->view()), "first");
    writer->closeFile();
    // With the pipe's write end closed a read meets end of file, which comes back as empty data
    // instead of a wait.
    EXPECT_EQ(reader->availableData()->length(), 0u);
    EXPECT_EQ(writer->fileDescriptor(), -1);
}

TEST_F(FileHandlePipe, BackgroundReadNotifiesOnTheMainThreadOnce)
{
    std::vector<std::string> received;
    Ref<Object> token = NotificationCenter::defaultCenter().addObserverForName(&FileHandleReadCompletionNotification, reader.get(),
        [&](Notification& notification) {
            EXPECT_TRUE(RunLoop::isMainThread());
            // A notification without data is recorded as "(none)", which keeps it apart from an
            // empty read.
            auto* bytes = as<Data>(notification.userInfo()->objectForKey(*FileHandleNotificationDataItem));
            received.push_back(bytes ? std::string(bytes->view()) : "(none)");
        });
    reader->readInBackgroundAndNotify();
    // Asking twice before any byte arrives must still give a single "ping". The later "unread"
    // stays in the pipe, because each delivery needs a new request.
    reader->readInBackgroundAndNotify();
    writer->writeData(*Data::withString("ping"));
    EXPECT_TRUE(runUntil([&] { return !received.empty(); }));
    writer->writeData(*Data::withString("unread"));
    RunLoop::main().runOnce(0.1);
    EXPECT_EQ(received, std::vector<std::string> {"ping"});

    // Closing stops a pending read: nothing more arrives.
    reader->readInBackgroundAndNotify();
    // "unread" is still waiting in the pipe here, so the read had something to deliver; the count
    // staying at 1 shows that closing cancelled it.
    reader->closeFile();
    RunLoop::main().runOnce(0.1);
    EXPECT_EQ(received.size(), 1u);
    // The block holds a reference to the local `received`, so it must be unregistered before the
    // test returns.
    NotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST(FileHandle, FailuresRaiseWithTheSystemsReason)
{
    // A descriptor opened with O_RDONLY refuses writes whatever the user's rights, so the failure
    // also occurs for root.
    auto readOnly = FileHandle::initWithFileDescriptor(::open("/dev/null", O_RDONLY), true);
    ASSERT_TRUE(readOnly);
    try {
        readOnly->writeData(*Data::withString("x"));
        FAIL() << "writing to a read-only descriptor raised nothing";
    } catch (const FileHandleOperationException& failure) {
        EXPECT_NE(failure.reason().utf8().find("write on descriptor"), std::string::npos) << failure.reason().utf8();
    }
    EXPECT_EQ(FileHandle::initWithFileDescriptor(-1, true), nullptr);
}

} // namespace
