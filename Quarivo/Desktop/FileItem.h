#pragma once

#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

// The desktop item of a stored file ("Contacts_File"): the desktop's icon of the file's type, and a
// double click that opens the file (checked out through the blob service, else its inline data
// written into a private folder). Control and Shift open the viewer, Command a read-only copy.
// Form windows and the desktop's viewer road make such items without showing them, to open files.
//
// Ownership: its private folder (an opened-item folder of the user, 0700), removed with the item.
class FileItem : public EnterpriseObject, public FormDesktopItem {
    OBJECT_CLASS(FileItem)
public:
    FileItem();
    ~FileItem() override;

    void setServiceProvider(Object* provider) override { setItemServiceProvider(provider); }
    void shutdown() override;

    // The desktop's icon of the file's type; the icon of a folder for a name without extension.
    Ref<Image> image() override;
    void doubleClicked() override;
    void controlShiftDoubleClicked() override;
    void commandDoubleClicked() override;

    // The private folder, made on first need; nil (error 11) when it cannot be.
    Ref<String> directory();
    // The file's path in the folder: the last component of its "filename"; nil for an unusable
    // name.
    Ref<String> pathForItem();
    // Writes the inline data ("data", else "blob"); a file there counts as written.
    bool writeItemToDisk();

private:
    Ref<String> directory_;
};
