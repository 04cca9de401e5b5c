#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// A read or write on the descriptor failed; the reason names the system error.
DECLARE_EXCEPTION(FileHandleOperationException);

// A background read finished: posted on the main thread with the handle as object and the bytes
// (empty at the end of the file or after an error) under FileHandleNotificationDataItem.
DECLARE_NOTIFICATION_NAME(FileHandleReadCompletionNotification);
extern const Ref<String> FileHandleNotificationDataItem;

// An open file descriptor (a device, a pipe, a file) read and written as bytes. Reads and writes
// wait for the descriptor also when it is in non-blocking mode.
class FileHandle : public Object {
    OBJECT_CLASS(FileHandle)
public:
    // With closeOnDealloc the handle owns the descriptor and closes it when released.
    static Ref<FileHandle> initWithFileDescriptor(int fileDescriptor, bool closeOnDealloc);
    ~FileHandle() override;

    // -1 after closeFile.
    int fileDescriptor() const noexcept { return fileDescriptor_; }

    // Waits until bytes can be read and answers what is there (at most 16384 bytes); empty at the
    // end of the file. Raises FileHandleOperationException.
    Ref<Data> availableData();
    // Writes every byte. Raises FileHandleOperationException.
    void writeData(const Data& data);
    // Reads once, as soon as bytes arrive, from the main run loop, and posts
    // FileHandleReadCompletionNotification. Another call before the notification does nothing.
    // The pending read keeps the handle alive until it completes or closeFile stops it.
    void readInBackgroundAndNotify();
    // Stops a background read; closes the descriptor when the handle owns it.
    void closeFile();

private:
    FileHandle(int fileDescriptor, bool closeOnDealloc) : fileDescriptor_(fileDescriptor), closeOnDealloc_(closeOnDealloc) {}

    void stopBackgroundRead();

    int fileDescriptor_;
    bool closeOnDealloc_;
    bool readingInBackground_ = false;
};
