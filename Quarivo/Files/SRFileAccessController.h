#pragma once

#include "Quarivo/FormWindows/SRObjectListWindow.h"

class Button;
class SRBlobServiceClient;
class Timer;

// The open-file list (form "FileAccess"): the open check-outs of stored files ("Contacts_FileAccess"
// rows whose "closed" is empty), by file name descending. "ROOT" (any case) sees every user's,
// anyone else his own. A double click opens the row's file again (the read right needed); "Release"
// ends the selected check-outs at the blob service and with them the watches of their copies.
// The list is fetched again whenever a file is checked out, and every 3 seconds while the window
// is key (the repetition ends at its first run after the window resigned key or closed).
//
// The application controller makes it on first use. Main thread only.
class SRFileAccessController : public SRObjectListWindow {
    OBJECT_CLASS(SRFileAccessController)
public:
    SRFileAccessController() = default;
    ~SRFileAccessController() override;
    // nil, logged once, without the entity (it comes with the contacts module) or the form.
    static Ref<SRFileAccessController> initWithEditingContext(OVEditingContext& context);

    void fetch() override;
    // Invalidates the listed rows, fetches, and runs again 3 seconds later while the window is key.
    void invalidateAndRefetch();
    void windowDidBecomeKey(Notification* notification) override;
    void windowDidResignKey(Notification* notification) override;
    void windowWillClose(Notification* notification) override;
    void doubleClicked();
    void releaseFiles();
    void fileAcquired(Notification* notification);
    // The blob manager of opening and releasing; the default manager unless one is set.
    void setBlobManager(SRBlobServiceClient* manager);
    bool isKey() const noexcept { return isKey_; }
    // Whether a repetition is waiting.
    bool isRepeating() const;

private:
    bool loadFileAccesses(OVEditingContext& context);
    SRBlobServiceClient& blobManager() const;

    WeakRef<Button> showAllButton_;
    Ref<SRBlobServiceClient> blobManager_;
    bool isKey_ = false;
    Ref<Timer> repetition_;
};
