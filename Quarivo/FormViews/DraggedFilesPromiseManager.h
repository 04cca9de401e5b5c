#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"

#include <memory>

class Array;
class Dictionary;
class DraggingInfo;
class Notification;
class ObserverToken;
class Pasteboard;
class String;
class Timer;

// Receives the files another program promises in a drag (mails dragged out of a mail program): the
// drop has them written into a new private folder, and when the drag has ended the manager looks
// for them and posts them, path to data. Files not there yet are looked for again once a second,
// five looks in all; then the manager gives up without posting.
//
// Ownership: the view that took the drop owns the manager; the pending retry refers to it weakly,
// so a manager let go stops looking. The files stay in the temporary directory. Main thread only.
class DraggedFilesPromiseManager : public Object {
    OBJECT_CLASS(DraggedFilesPromiseManager)
public:
    static constexpr int MaximumChecks = 5;
    static constexpr double CheckInterval = 1.0;

    DraggedFilesPromiseManager();
    ~DraggedFilesPromiseManager() override;

    // Makes the folder and asks the drag's source for the promised files there; NO when the folder
    // cannot be made.
    bool performDragOperation(DraggingInfo* info);
    void concludeDragOperation(DraggingInfo*) {}
    // Looks for the promised files (the first look; later ones follow by themselves).
    void draggingEnded();
    // Forgets the folder.
    void cleanup();

    String* dropDirectory() const { return dropDirectory_.get(); }
    Array* droppedFileNames() const { return droppedFileNames_.get(); }
    // How many looks found nothing since the drop.
    int checkReceptionCounter() const { return checkReceptionCounter_; }
    // Whether another look is due.
    bool isLookingForFiles() const { return retry_ != nullptr; }

private:
    // Path to data: the promised names in the folder; when one is missing, every file found by
    // walking the folder, up to the first entry that cannot be read.
    Ref<Dictionary> receivedFiles() const;
    void cancelRetry();

    Ref<String> dropDirectory_;
    Ref<Array> droppedFileNames_;
    int checkReceptionCounter_ = 0;
    Ref<Timer> retry_;
};

// Object: the manager; user info: file path to file data.
DECLARE_NOTIFICATION_NAME(DraggedFilesPromiseManagerReceivedSendDicNotificationName);

// What a view that takes drops of promised files is told when promised mails arrived.
class PromisedMailsReceiver {
public:
    virtual ~PromisedMailsReceiver() = default;
    // Path to data of the mails; told only when some arrived.
    virtual void promisedMailsReceived(Dictionary& mails) {}
};

// A view's side of drops of promised files: the manager made for a drop and, when the promised
// files are mails, the wait for them until they reach the receiver. The view that is the receiver
// holds it; main thread only.
class PromisedFilesDrop {
public:
    explicit PromisedFilesDrop(PromisedMailsReceiver& receiver);
    ~PromisedFilesDrop();

    // Whether the drag promises files instead of carrying them.
    static bool promisesFiles(const Pasteboard& pasteboard);
    // Makes the manager on first use and lets it take the drop.
    bool performDragOperation(DraggingInfo* info);
    // When the promised files are mails, waits for the manager to find them.
    void concludeDragOperation(Pasteboard& pasteboard);
    void draggingEnded();
    // The manager found the files: the receiver gets them (when there are any), then the manager
    // forgets its folder and goes.
    void filesReceived(Notification* notification);

    DraggedFilesPromiseManager* manager() const { return manager_.get(); }

private:
    PromisedMailsReceiver& receiver_;
    Ref<DraggedFilesPromiseManager> manager_;
    std::unique_ptr<ObserverToken> observation_;
};
