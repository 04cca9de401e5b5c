#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The file search form: the name searched anywhere in the file names (Return or Search), the
// selected employee's files, else only the person's own files with "My files only", files outside
// every folder unless "Also outside folders" is off, only the selected category's and only those
// linked from the selected company; the selected files export as CSV. A double click and
// Properties open the selected file's viewer, Clear empties the list. The default business is
// selected in its list as the form opens. Its outlets are connected by the form's markup.
class Contacts_FilesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_FilesController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    // The selected file's viewer; a beep without one.
    void openInspector(Object* sender);
    void clear(Object* sender);
    // The selected files as CSV at the path the panel chooses, opened by the desktop once written;
    // a failed write says which file it could not write.
    void exportCSV(Object* sender);
    // "files": the selected files, which the export's template lists.
    Ref<Object> ownValueForKey(const String& key) override;

    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setCategoryDisplayGroup(OVDisplayGroup* group) { categoryDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setNameField(TextField* field) { nameField_ = field; }
    void setMyOnlySwitch(Button* button) { myOnlySwitch_ = button; }
    void setWithoutFolderSwitch(Button* button) { withoutFolderSwitch_ = button; }

private:
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> categoryDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<TextField> nameField_;
    WeakRef<Button> myOnlySwitch_;
    WeakRef<Button> withoutFolderSwitch_;
};
