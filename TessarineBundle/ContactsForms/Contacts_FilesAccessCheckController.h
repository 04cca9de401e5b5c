#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class ComboBox;
class OVDisplayGroup;
class OVObject;

// The access check form: the files the user chosen in the box may read (ContactsFileAccessCheck),
// of the selected category and linked from the selected company when they are; without a user, the
// files the person logged on may read. The default business is selected in its list as the form
// opens.
class Contacts_FilesAccessCheckController : public NativeSuperController {
    OBJECT_CLASS(Contacts_FilesAccessCheckController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void openInspector(Object* sender);
    void clear(Object* sender);

    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setUserDisplayGroup(OVDisplayGroup* group) { userDisplayGroup_ = group; }
    void setCategoryDisplayGroup(OVDisplayGroup* group) { categoryDisplayGroup_ = group; }
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setUserComboBox(ComboBox* box) { userComboBox_ = box; }

private:
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<OVDisplayGroup> userDisplayGroup_;
    WeakRef<OVDisplayGroup> categoryDisplayGroup_;
    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    WeakRef<ComboBox> userComboBox_;
};

// The access check's list: exports the listed files as CSV while one of them is selected.
class Contacts_FilesAccessCheckListController : public NativeSuperController {
    OBJECT_CLASS(Contacts_FilesAccessCheckListController)
public:
    void exportCSV(Object* sender);
    // "files": the listed files, which the export's template lists.
    Ref<Object> ownValueForKey(const String& key) override;

    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
};
