#pragma once

#include "Webbara/Pages/WOPage.h"

class OVObject;

// The file depot on the web: the stored files found by a text in their file name and by category,
// the selected one downloaded, and a file uploaded as the new contents of the stored file it names
// ("F_<key>.<extension>", as downloads are named, or its file name) or as a new file of the
// visitor's alone. Rights, owners and the file service act as the session's database user; a
// session without one (a shop customer) reads a message.
class Contacts_FileDepotPage : public WOPage {
    OBJECT_CLASS(Contacts_FileDepotPage)
public:
    Ref<String> resourceName() const override;

    // The buttons' actions: each only notes what the request asks.
    void fetch() { fetch_ = true; }
    void download() { download_ = true; }
    void upload() { upload_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

    // The name a download of the file gets: "F_<key>" and its extension when that holds letters
    // and digits only.
    static Ref<String> downloadNameOfFile(OVObject& file);

private:
    Ref<Dictionary> fetchFiles(const Dictionary* sessionInfo, Object* userInfo);
    Ref<Dictionary> downloadSelectedFile(const Dictionary* sessionInfo);
    Ref<Dictionary> uploadFile(const Dictionary* sessionInfo, const Ref<Dictionary>& response);
    Ref<Dictionary> message(const char* ident, const String& name, const Dictionary* sessionInfo);

    bool fetch_ = false;
    bool download_ = false;
    bool upload_ = false;
};
