/*
 * Reads and writes a file descriptor so that callers see blocking behaviour whatever mode it is
 * in: interrupted calls are repeated and a would-block result waits in poll. A background read is
 * a one-shot callback on the main run loop that unregisters itself, reads through availableData
 * and posts the result. The destructor and explicit closing share closeFile.
 */
#include "Platform/Core/Files/FileHandle.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/RunLoop/RunLoop.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

DEFINE_NOTIFICATION_NAME_TEXT(FileHandleReadCompletionNotification, "NSFileHandleReadCompletionNotification");
const Ref<String> FileHandleNotificationDataItem = "NSFileHandleNotificationDataItem"_s;

DEFINE_CLASS(FileHandle, Object);

namespace {

constexpr size_t ReadLength = 16384;

// Takes the error by value, so building the message cannot disturb the errno being reported.
[[noreturn]] void raiseFailure(const char* operation, int fileDescriptor, int error)
{
    throw FileHandleOperationException(std::string(operation) + " on descriptor " + std::to_string(fileDescriptor) + " failed: " + std::strerror(error));
}

// Waits without a time limit and restarts after a signal. Any other outcome just returns, and the
// caller's loop tries its read or write again.
void waitFor(int fileDescriptor, short events)
{
    pollfd waiting {fileDescriptor, events, 0};
    while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {
    }
}

} // namespace

Ref<FileHandle> FileHandle::initWithFileDescriptor(int fileDescriptor, bool closeOnDealloc)
{
    if (fileDescriptor < 0)
        return nullptr;
    return adopt(new FileHandle(fileDescriptor, closeOnDealloc));
}

FileHandle::~FileHandle() { closeFile(); }

Ref<Data> FileHandle::availableData()
{
    std::vector<uint8_t> buffer(ReadLength);
    for (;;) {
        ssize_t received = ::read(fileDescriptor_, buffer.data(), buffer.size());
        if (received >= 0) {
            buffer.resize(static_cast<size_t>(received));
            return Data::withBytes(std::move(buffer));
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(fileDescriptor_, POLLIN);
        else if (errno != EINTR)
            raiseFailure("read", fileDescriptor_, errno);
    }
}

void FileHandle::writeData(const Data& data)
{
    // A write may accept only part of the data: if 4096 of 10000 bytes go out, the next call
    // starts at offset 4096 with 5904 left. Empty data makes no system call.
    size_t written = 0;
    while (written < data.length()) {
        ssize_t sent = ::write(fileDescriptor_, data.bytes() + written, data.length() - written);
        if (sent >= 0)
            written += static_cast<size_t>(sent);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(fileDescriptor_, POLLOUT);
        else if (errno != EINTR)
            raiseFailure("write", fileDescriptor_, errno);
    }
}

void FileHandle::readInBackgroundAndNotify()
{
    if (readingInBackground_ || fileDescriptor_ < 0)
        return;
    readingInBackground_ = true;
    Ref<FileHandle> self(this);
    RunLoop::main().addFileDescriptor(fileDescriptor_, [self] {
        // Unregistering and clearing the flag come before posting, so an observer can ask for the
        // next read from inside its notification handler.
        self->stopBackgroundRead();
        Ref<Data> bytes;
        try {
            bytes = self->availableData();
        } catch (const FileHandleOperationException&) {
            bytes = Data::withBytes(std::vector<uint8_t> {});
        }
        auto userInfo = Dictionary::withEntries({{FileHandleNotificationDataItem, bytes}});
        NotificationCenter::defaultCenter().postNotificationName(FileHandleReadCompletionNotification, self.get(), userInfo.get());
    });
}

void FileHandle::stopBackgroundRead()
{
    if (!readingInBackground_)
        return;
    readingInBackground_ = false;
    RunLoop::main().removeFileDescriptor(fileDescriptor_);
}

void FileHandle::closeFile()
{
    if (fileDescriptor_ < 0)
        return;
    // Needs the descriptor number to unregister, so it must precede both the close and the reset
    // to -1. That reset makes a later call, including the destructor's, return at once.
    stopBackgroundRead();
    if (closeOnDealloc_)
        ::close(fileDescriptor_);
    fileDescriptor_ = -1;
}
