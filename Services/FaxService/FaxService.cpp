/*
 * Takes PDF documents to be faxed and spools each as a pair of files in the "Outgoing" folder: the
 * document and a property list with its number, e-mail, flag and time. Both entry points reduce
 * their arguments to the same few values and meet in spool, which checks the document, picks an
 * unused job name, writes the pair and answers the name.
 */
#include "Services/FaxService/FaxService.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

DEFINE_CLASS(FaxService, Object,
    c.method("faxDocument:userInfo:", &FaxService::faxDocumentUserInfo);
    c.method("faxDocument:extension:number:email:subject:comment:company:attention:createCover:versatile:", &FaxService::faxDocument););

namespace {

constexpr char pdfSignature[] = "%PDF-";

void refuseAnythingButAPDF(const Data* document)
{
    const std::size_t signatureLength = std::strlen(pdfSignature);
    // The length is tested before the comparison, so memcmp never reads past a document shorter
    // than the 5 signature bytes.
    if (!document || document->length() < signatureLength || std::memcmp(document->bytes(), pdfSignature, signatureLength) != 0)
        throw InvalidArgumentException("The fax server takes PDF documents only.");
    // A document of exactly LongestDocument bytes still passes. The limit is spelled out in the
    // message, so the two have to change together.
    if (document->length() > FaxService::LongestDocument)
        throw InvalidArgumentException("The document is longer than the fax server takes (64 MB).");
}

std::string utcTimeText(std::time_t time, const char* format)
{
    std::tm parts {};
    gmtime_r(&time, &parts);
    // Room for 31 characters and the terminator; the longest format used here gives 25. A text
    // that does not fit makes strftime return 0, and the result is empty.
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

// Nil becomes "", so the record has its number and email entries even when the caller gave none.
Ref<String> textOrEmpty(const String* text) { return text ? Ref<String>(const_cast<String*>(text)) : ""_s; }

bool boolEntry(const Dictionary* userInfo, const char* key)
{
    // An entry that is not a Number reads as false, even a text such as "YES".
    auto* value = userInfo ? as<Number>(userInfo->objectForKey(key)) : nullptr;
    return value && value->boolValue();
}

const String* textEntry(const Dictionary* userInfo, const char* key) { return userInfo ? as<String>(userInfo->objectForKey(key)) : nullptr; }

} // namespace

FaxService::FaxService(const std::string& folder)
    : outgoing_(std::filesystem::path(folder) / "Outgoing")
{
    // Makes missing parent folders too and accepts a folder that is already there; a failure
    // throws out of the constructor.
    std::filesystem::create_directories(outgoing_);
}

Ref<String> FaxService::faxDocumentUserInfo(Ref<Data> document, Ref<Dictionary> userInfo)
{
    return spool(document.get(), textEntry(userInfo.get(), "number"), textEntry(userInfo.get(), "email"), boolEntry(userInfo.get(), "versatile"));
}

// Only the document, number, email and versatile arguments reach the job; the others are accepted
// and dropped.
Ref<String> FaxService::faxDocument(Ref<Data> document, Ref<String>, Ref<String> number, Ref<String> email, Ref<String>, Ref<String>,
    Ref<String>, Ref<String>, bool, bool versatile)
{
    return spool(document.get(), number.get(), email.get(), versatile);
}

Ref<String> FaxService::spool(const Data* document, const String* number, const String* email, bool versatile)
{
    // Checked before a name is taken, so a refused document leaves no file and uses up no job
    // number.
    refuseAnythingButAPDF(document);
    const std::string job = newJobName();
    // The stream is a temporary, closed at the end of this statement and so before the record is
    // opened.
    std::ofstream(outgoing_ / (job + ".pdf"), std::ios::binary).write(reinterpret_cast<const char*>(document->bytes()), static_cast<std::streamsize>(document->length()));
    auto record = Dictionary::withEntries({
        {"number"_s, Ref<Object>(textOrEmpty(number))},
        {"email"_s, Ref<Object>(textOrEmpty(email))},
        {"versatile"_s, Ref<Object>(Number::numberWithBool(versatile))},
        {"time"_s, Ref<Object>(String::withUTF8(utcTimeText(std::time(nullptr), "%Y-%m-%d %H:%M:%S +0000")))},
    });
    // The record last: a job whose record is there is complete.
    std::ofstream(outgoing_ / (job + ".plist")) << PropertyList::openStepText(record.get())->utf8();
    return String::withUTF8(job);
}

std::string FaxService::newJobName()
{
    const std::string stamp = utcTimeText(std::time(nullptr), "%Y%m%dT%H%M%S");
    for (;;) {
        // The counter goes up on each try, so a taken name leads to the next number: with jobs_ at
        // 4 the first try ends in "-5", the second in "-6".
        std::string job = "fax-" + stamp + "-" + std::to_string(++jobs_);
        // Either file alone makes the name count as taken, so a job left with only its document is
        // not overwritten.
        if (!std::filesystem::exists(outgoing_ / (job + ".pdf")) && !std::filesystem::exists(outgoing_ / (job + ".plist")))
            return job;
    }
}
