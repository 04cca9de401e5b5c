#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstddef>
#include <filesystem>
#include <string>

class Data;
class Dictionary;
class String;

// The root object of the fax service program, the fax server's stand-in: every document it takes
// goes into its folder "Outgoing" as "<job>.pdf" beside "<job>.plist" (number, email, versatile
// and the time taken, UTC), and the answer is the job's name. It never dials and never sends
// mail. A document that is no PDF file ("%PDF-") or longer than 64 MB raises
// InvalidArgumentException and is not kept.
class FaxService : public Object {
    OBJECT_CLASS(FaxService)
public:
    static constexpr std::size_t LongestDocument = 64u * 1024 * 1024;

    explicit FaxService(const std::string& folder);

    Ref<String> faxDocumentUserInfo(Ref<Data> document, Ref<Dictionary> userInfo);
    Ref<String> faxDocument(Ref<Data> document, Ref<String> extension, Ref<String> number, Ref<String> email, Ref<String> subject,
        Ref<String> comment, Ref<String> company, Ref<String> attention, bool createCover, bool versatile);

private:
    Ref<String> spool(const Data* document, const String* number, const String* email, bool versatile);
    // A job name no file of the folder has yet.
    std::string newJobName();

    std::filesystem::path outgoing_;
    unsigned long jobs_ = 0;
};
