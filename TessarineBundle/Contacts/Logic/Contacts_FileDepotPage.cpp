/*
 * Answers the web depot's requests to search, download and upload stored files. A button's action
 * only sets a flag; processSessionInfo lets WOPage run the actions, turns away a session without a
 * database user, and hands the flagged request to fetchFiles, downloadSelectedFile or uploadFile.
 * Each of these clears its flag first, so that a later pass over the same page does not repeat the
 * request. Uploads lean on the download names: partsOf and keyOfDownloadName take apart what
 * downloadNameOfFile puts together, so the three must agree on the form of the name.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_FileDepotPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

#include <string>

DEFINE_CLASS(Contacts_FileDepotPage, WOPage,
    c.method("fetch", &Contacts_FileDepotPage::fetch);
    c.method("download", &Contacts_FileDepotPage::download);
    c.method("upload", &Contacts_FileDepotPage::upload););

namespace {

// The group and others lose every right: only the owner's bits remain.
constexpr int32_t allButOwnerRights = 63;

// False for an empty text, so a name ending in a dot has no extension. The bytes are read as
// unsigned char because std::isalnum is undefined for negative values.
bool isLettersAndDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!std::isalnum(c))
            return false;
    return true;
}

// A name as an upload gives it: its last part, without control characters.
std::string uploadedName(const String* posted)
{
    // Bytes from 0x80 up are kept, so names in UTF-8 survive. A missing name gives an empty one.
    std::string name;
    for (unsigned char c : posted ? posted->utf8() : std::string())
        if (c >= 0x20 && c != 0x7f)
            name += static_cast<char>(c);
    // Both separators count, since a posted name may be a whole path: "C:\docs\a.pdf" becomes
    // "a.pdf".
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name without and with its extension, which counts only when it holds letters and digits.
struct NameParts {
    std::string stem;
    std::string extension;
};

NameParts partsOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // Splits at the last dot: "report.v2.pdf" gives "report.v2" and "pdf". A leading dot or an odd
    // ending splits nothing, so ".profile" and "a.b-c" stay whole as the stem.
    if (dot == std::string::npos || dot == 0 || !isLettersAndDigits(name.substr(dot + 1)))
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The primary key "F_<key>" names, 0 for any other name.
long long keyOfDownloadName(const NameParts& parts)
{
    // Twenty characters leave at most 18 digits after "F_", which fit a long long, so std::stoll
    // below cannot go out of range and throw. "F_42" gives 42; "F_" and "F_42a" give 0.
    if (!parts.stem.starts_with("F_") || parts.stem.size() > 20)
        return 0;
    const std::string digits = parts.stem.substr(2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(digits);
}

Ref<OVQualifier> equalTo(const char* key, const std::string& value)
{
    // An upload without extension is stored with a nil extension, so an empty value has to be
    // searched as null; comparing with "" would ask for something else.
    if (value.empty())
        return OVKeyIsNullQualifier::qualifierWithKey(*String::withUTF8(key));
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), String::withUTF8(value));
}

} // namespace

Ref<String> Contacts_FileDepotPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::fileDepotPage); }

// Key 42 with extension "pdf" gives "F_42.pdf", which uploadFile reads back to find the same file.
// An extension with other characters is dropped from the name, because partsOf would not split it
// off again.
Ref<String> Contacts_FileDepotPage::downloadNameOfFile(OVObject& file)
{
    Ref<Object> key = file.primaryKey();
    auto extension = as<String>(nilForNull(file.valueForKey(*"extension"_s)));
    std::string name = "F_" + (key ? descriptionOf(key.get())->utf8() : std::string());
    if (extension && isLettersAndDigits(extension->utf8()))
        name += "." + extension->utf8();
    return String::withUTF8(name);
}

Ref<Dictionary> Contacts_FileDepotPage::message(const char* ident, const String& name, const Dictionary* sessionInfo)
{
    return pageWithMessage(*contactsMessage(ident, {&name}), sessionInfo, nullptr);
}

Ref<Dictionary> Contacts_FileDepotPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    // The base class must come first: it performs the buttons' actions, and only they set the
    // flags tested next. Without a flag its response is the answer.
    Ref<Dictionary> response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    if (!fetch_ && !download_ && !upload_)
        return response;
    // Checked once for all three requests; downloadSelectedFile dereferences the database user
    // without asking again. The flags are cleared here because no helper runs to do it.
    if (!databaseUserOfPage(*this)) {
        fetch_ = download_ = upload_ = false;
        return pageWithMessage(*contactsMessage("Contacts_FileDepotStaffOnly"), sessionInfo, nullptr);
    }
    if (fetch_)
        return fetchFiles(sessionInfo, userInfo);
    if (download_)
        return downloadSelectedFile(sessionInfo);
    // The response already made goes along, as uploadFile answers with it when no new file can be
    // created.
    return uploadFile(sessionInfo, response);
}

Ref<Dictionary> Contacts_FileDepotPage::fetchFiles(const Dictionary* sessionInfo, Object* userInfo)
{
    fetch_ = false;
    auto seekIdent = identForOutlet(*"seekField"_s);
    auto* text = sessionInfo && seekIdent ? as<String>(sessionInfo->objectForKey(*seekIdent)) : nullptr;
    OVDisplayGroup* categories = displayGroupOfOutlet(*this, "categoryDisplayGroup");
    OVDisplayGroup* files = displayGroupOfOutlet(*this, "fileDisplayGroup");
    auto* category = categories ? as<OVObject>(categories->selectedObject()) : nullptr;
    const bool hasText = text && text->length() > 0;
    // Without a category and a text nothing is fetched, and the list stays as it was rather than
    // loading the whole depot.
    if (files && files->dataSource() && (category || hasText)) {
        // The file name is derived: the search asks the database by name and extension.
        ContactsFileSearch search;
        const Ref<String> pattern = hasText ? String::format("*%@*", text) : nullptr;
        search.text = pattern.get();
        Ref<Object> categoryKey = category ? category->primaryKey() : nullptr;
        search.categoryKey = categoryKey.get();
        // Two passes: the qualifier narrows what the database returns, then matching goes over the
        // fetched files and its result replaces the list. The qualifier has to be set before the
        // fetch to have an effect on it.
        files->dataSource()->setAuxiliaryQualifier(search.qualifier().get());
        files->fetch();
        files->setObjectArray(search.matching(files->allObjects()).get());
    }
    // Built with false, so that the posted values and actions are not processed a second time
    // after the list has changed.
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}

Ref<Dictionary> Contacts_FileDepotPage::downloadSelectedFile(const Dictionary* sessionInfo)
{
    download_ = false;
    OVDisplayGroup* files = displayGroupOfOutlet(*this, "fileDisplayGroup");
    auto* file = files ? as<OVObject>(files->selectedObject()) : nullptr;
    if (!file)
        return WOPage::processSessionInfo(sessionInfo, nullptr, false);
    Ref<Number> key = as<Number>(nilForNull(file->primaryKey()));
    auto username = as<String>(nilForNull(databaseUserOfPage(*this)->valueForKey(*"username"_s)));
    Ref<Data> contents;
    try {
        // A missing key or username, a nil answer and an exception all end with nil contents, and
        // so with the one message below.
        contents = key && username ? Contacts_File::blobManager().getContentsWithFileId(*key, *username) : nullptr;
    } catch (const Exception& exception) {
        SRLog("The file service did not deliver F_%@: %@", key.get(), &exception.reason());
    }
    auto name = as<String>(nilForNull(file->valueForKey(*"filename"_s)));
    if (!contents)
        return message("Contacts_60", name ? *name : *String::string(), sessionInfo);
    return downloadWithData(contents.get(), downloadNameOfFile(*file).get(), sessionInfo);
}

Ref<Dictionary> Contacts_FileDepotPage::uploadFile(const Dictionary* sessionInfo, const Ref<Dictionary>& response)
{
    upload_ = false;
    OVDisplayGroup* files = displayGroupOfOutlet(*this, "fileDisplayGroup");
    OVEditingContext* context = contactsContextOf(files);
    auto uploadIdent = identForOutlet(*"uploadFileField"_s);
    auto* posted = sessionInfo && uploadIdent ? as<Dictionary>(sessionInfo->objectForKey(*uploadIdent)) : nullptr;
    auto* data = posted ? as<Data>(posted->objectForKey("mimeData")) : nullptr;
    const std::string uploaded = uploadedName(posted ? as<String>(posted->objectForKey("filename")) : nullptr);
    const Ref<String> name = String::withUTF8(uploaded);
    if (!context || !data || data->length() == 0)
        return message("Contacts_53", *name, sessionInfo);
    OVObject* user = databaseUserOfPage(*this);
    SRBlobServiceClient& service = Contacts_File::blobManager();
    // Writes the posted data under the file's externalName and answers whether that worked.
    // Exceptions are logged and become false, so the callers have only one kind of failure to
    // handle.
    auto write = [&](OVObject& file) {
        auto externalName = as<String>(nilForNull(file.valueForKey(*"externalName"_s)));
        try {
            return externalName && service.writeContents(*data, *externalName) != nullptr;
        } catch (const Exception& exception) {
            SRLog("The file service did not take %@: %@", externalName.get(), &exception.reason());
            return false;
        }
    };

    const NameParts parts = partsOf(uploaded);
    // A name in the download form goes by key before any search by name. Only the stem decides:
    // "F_42.txt" still replaces the contents of file 42, under that file's own externalName. When
    // no file has the key, the upload goes on as an ordinary name.
    if (const long long key = keyOfDownloadName(parts); key != 0) {
        if (Ref<OVObject> file = context->objectWithPrimaryKey(Number::numberWithLongLong(key).get(), *"Contacts_File"_s)) {
            if (!context->updateAccessGranted(*file, user))
                return message("Contacts_49", *name, sessionInfo);
            return message(write(*file) ? "Contacts_46" : "Contacts_48", *name, sessionInfo);
        }
    }

    auto sameName = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({equalTo("name", parts.stem), equalTo("extension", parts.extension)}));
    Ref<Array> named = context->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_File"_s, sameName, nullptr));
    // With two or more files of this name it is unclear which one is meant, so none is written.
    if (named && named->count() >= 2)
        return message("Contacts_50", *name, sessionInfo);
    if (named && named->count() == 1) {
        auto& file = static_cast<OVObject&>(*named->objectAtIndex(0));
        return message(context->updateAccessGranted(file, user) && write(file) ? "Contacts_46" : "Contacts_49", *name, sessionInfo);
    }

    Ref<OVObject> file;
    try {
        file = context->createObjectForEntity(context->entityNamed(*"Contacts_File"_s, false).get());
        if (file)
            context->insertObject(*file);
    } catch (const Exception& exception) {
        SRLog("No new file for an upload: %@", &exception.reason());
        return response;
    }
    if (!file)
        return response;
    // Done after the insertion, since that is where a new file gets its owner and group rights;
    // withdrawn earlier, they would be given again.
    file->withDrawPrivileges(allButOwnerRights);
    file->takeValueForKey(String::withUTF8(parts.stem).get(), *"name"_s);
    // Set before the write, because externalName is built from the extension.
    file->takeValueForKey(parts.extension.empty() ? nullptr : String::withUTF8(parts.extension).get(), *"extension"_s);
    const bool written = write(*file);
    // A file without contents must not stay in the depot, so it is deleted again. The save runs in
    // both cases, and a failed write is reported as Contacts_52 even when the save succeeds.
    if (!written)
        context->deleteObject(*file);
    try {
        context->saveChanges();
    } catch (const Exception& exception) {
        SRLog("The uploaded file was not saved: %@", &exception.reason());
        return message("Contacts_52", *name, sessionInfo);
    }
    return message(written ? "Contacts_51" : "Contacts_52", *name, sessionInfo);
}
