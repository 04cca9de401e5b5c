#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The file search form: the name searched anywhere in the file names (Return or Search), only the
// person's own files with "My files only", files outside every folder unless "Also outside
// folders" is off, and only the selected category's. Its outlets are connected by the form's
// markup.
class Contacts_FilesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_FilesController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);

    void setCategoryDisplayGroup(OVDisplayGroup* group) { categoryDisplayGroup_ = group; }
    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setNameField(TextField* field) { nameField_ = field; }
    void setMyOnlySwitch(Button* button) { myOnlySwitch_ = button; }
    void setWithoutFolderSwitch(Button* button) { withoutFolderSwitch_ = button; }

private:
    WeakRef<OVDisplayGroup> categoryDisplayGroup_;
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<TextField> nameField_;
    WeakRef<Button> myOnlySwitch_;
    WeakRef<Button> withoutFolderSwitch_;
};
