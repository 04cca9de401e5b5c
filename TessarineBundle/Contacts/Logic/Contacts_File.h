#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;
class SRBlobServiceClient;

// Asked before the expiry date of a file whose category counts from the last change replaces a
// date the file has already. Without one set, the alert asks "Contacts_61"; a process without
// windows (the web host, tools) gets its default "No" and keeps the date.
class ContactsExpiryQuestion {
public:
    virtual ~ContactsExpiryQuestion() = default;
    // YES replaces the date.
    virtual bool replaceDateOfExpiry(OVObject& file) = 0;

    // nil: the alert again. The question is not owned.
    static void setCurrent(ContactsExpiryQuestion* question);
    static ContactsExpiryQuestion* current();
};

// Stored files of the depot (and e-mails, which behave as files): their derived names, owner,
// filing date and group rights on insertion, the expiry date their category or links give, and
// their contents in the blob service, renamed with the extension at the save (back when the save
// fails) and removed once the file's deletion committed (ContactsFileContentsAfterSave).
class Contacts_File : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_File)
public:
    // The category's years from now (after modification) or from the creation (after creation), to
    // 31 December of that year; without category ten years for a file with links; else unchanged.
    static void autoSetDateOfExpiryForFile(OVObject& file);
    // The blob service the contents are renamed in and removed from: the default manager unless
    // another was given (not owned; nil: the default again), such as one of a service on another
    // port than the settings' at the process's start.
    static void setBlobManager(SRBlobServiceClient* manager);
    static SRBlobServiceClient& blobManager();

    // name, "." and extension when there is one; the blob service's "F_<key>[.<extension>]".
    Ref<Object> filename(OVObject& file);
    Ref<Object> externalName(OVObject& file);

    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& file) override;
    Ref<Array> deleteObjectRules() override;
    void didChangeProperty(const String& key, OVObject& file) override;
    std::shared_ptr<Exception> validateForSave(OVObject& file) override;
    std::shared_ptr<Exception> validateForDelete(OVObject& file) override;
};

class Contacts_EMail : public Contacts_File {
    OBJECT_CLASS(Contacts_EMail)
};

// The translated "after modification" (mode 1) or "after creation".
class Contacts_FileCategory : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_FileCategory)
public:
    Ref<Object> expirationModeString(OVObject& category);
};

// The translated access level and the user or group a privilege row grants to; a file's row may
// change only where its file may.
class Contacts_FilePrivilege : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_FilePrivilege)
public:
    Ref<Object> accesslevelString(OVObject& row);
    Ref<Object> beneficiaryString(OVObject& row);
    bool shouldChangeProperty(const String& key, OVObject& row) override;
    void didChangeProperty(const String& key, OVObject& row) override;
};

class Contacts_FolderPrivilege : public Contacts_FilePrivilege {
    OBJECT_CLASS(Contacts_FolderPrivilege)
};

// Folders: "Top - Sub - Folder" as their short description; files may always be moved in and out;
// a folder holding files is not deleted.
class Contacts_FileFolder : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_FileFolder)
public:
    Ref<Object> shortDescription(OVObject& folder);
    Ref<Array> changePropertyRules() override;
    Ref<Array> deleteObjectRules() override;
};
