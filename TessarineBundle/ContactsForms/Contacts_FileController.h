#pragma once

#include "Facetta/Controls/GSTextField.h"
#include "TessarineBundle/ContactsForms/ContactsPrivilegeController.h"

// The file form: the access switches, where a right of a class takes the lower ones of that class
// along (group delete gives group read and update too), privilege rows for an employee's user or a
// group, the review date, the renewed expiry date, the folders form, and the folder field taking a
// folder dropped on it as the file's folder.
class Contacts_FileController : public ContactsPrivilegeController, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(Contacts_FileController)
public:
    void awakeFromSleep() override;

    // Adds a read row for the selected employee's user; beeps without one or when it is listed.
    void addUser(Object* sender);
    // The review date becomes now.
    void resetContemplationDate(Object* sender);
    // The expiry date again from the category; without category one year after the date the file
    // has, or after now.
    void renew(Object* sender);
    void showFolders(Object* sender);

    Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) override;
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override;

    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setFolderField(Object* field) { folderField_ = as<GSTextField>(field); }

protected:
    OVDisplayGroup* mainDisplayGroup() const override { return fileDisplayGroup_.get(); }
    int grabbedPrivileges() const override { return switches.shownWithLowerRights(); }

private:
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<GSTextField> folderField_;
};

// The folder form: the access switches, each its own bit, and privilege rows for a user or group.
class Contacts_FileFolderController : public ContactsPrivilegeController {
    OBJECT_CLASS(Contacts_FileFolderController)
public:
    // Adds a read row for the selected user; beeps without one or when it is listed.
    void addUser(Object* sender);

    void setFolderDisplayGroup(OVDisplayGroup* group) { folderDisplayGroup_ = group; }

protected:
    OVDisplayGroup* mainDisplayGroup() const override { return folderDisplayGroup_.get(); }
    int grabbedPrivileges() const override { return switches.shown(); }

private:
    WeakRef<OVDisplayGroup> folderDisplayGroup_;
};
