// File and e-mail objects of dropped files and mails: the questions about names, folders and what
// is stored already, and the new objects themselves.

#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Files/NSStringEMLExtension.h"
#include "Quarivo/Files/StoredFileSupport.h"
#include "Quarivo/Panels/GetObjectNameController.h"

namespace {

// Where a mail's date is read from: the header as mail programs write it, with and without weekday.
constexpr const char* mailDateFormats[] = {"%a, %d %b %Y %H:%M:%S %z ", "%d %b %Y %H:%M:%S %z "};

// The message identifier of a mail: "Message-ID", else "Message-Id"; nil when it has none.
Ref<String> messageIdentifierOf(const String& mail)
{
    // The first lookup already finds both spellings at the start of a line, because case is
    // ignored after a line feed. The second one matters where the match is exact, for instance
    // when "Message-Id:" opens the text with no line feed before it.
    Ref<String> identifier = stringValueForTag(mail, *"Message-ID"_s);
    return identifier ? identifier : stringValueForTag(mail, *"Message-Id"_s);
}

Ref<String> mailTextOf(const Data* data) { return data ? String::withData(*data, StringEncoding::UTF8) : nullptr; }

// The objects of the entity whose key holds the value (several when the store has duplicates).
Ref<Array> storedObjectsWith(OVEditingContext& context, const char* entityName, const char* key, const String& value)
{
    // The const is cast away only because the qualifier takes its value as Ref<Object>; here the
    // string serves just as the value to compare with.
    Ref<OVQualifier> qualifier = OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&value)));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), qualifier, nullptr);
    return context.objectsWithFetchSpecification(*specification);
}

// The stored files of the file name: found by the stored name, compared by the whole file name.
Ref<Array> storedFilesNamed(OVEditingContext& context, const String& filename)
{
    auto files = MutableArray::array();
    // The store keeps name and extension apart, so "report.pdf" is fetched as "report". That also
    // brings "report.txt", which the comparison of the whole file name below drops.
    const Ref<Array> candidates = storedObjectsWith(context, "Contacts_File", "name", *filename.stringByDeletingPathExtension());
    for (const auto& candidate : *candidates) {
        auto* file = as<OVObject>(candidate.get());
        Ref<String> name = file ? storedFileText(*file, "filename") : nullptr;
        if (name && name->isEqualToString(&filename))
            files->addObject(file);
    }
    return files;
}

// The person's choice when an object of that name or identifier is stored already.
enum class StoredAlready { Skip, StoreIntoIt, MakeNew };

// The buttons do what their texts say in the file and the e-mail question alike.
StoredAlready askAboutStoredObject(int question, const String& subject)
{
    // The buttons are passed in the order default, alternate, other. The alternate answers 0 and
    // the other -1; every other answer, the default included, counts as skipping, so nothing is
    // overwritten without an explicit choice.
    const long answer = SRRunAlertPanel(Quarivo::text("Attention").get(), quarivoMessageWith(question, &subject).get(),
        Quarivo::message(5).get(), Quarivo::message(22).get(), Quarivo::message(25).get());
    if (answer == 0)
        return StoredAlready::StoreIntoIt;
    if (answer == -1)
        return StoredAlready::MakeNew;
    return StoredAlready::Skip;
}

// Tells the person about a missing update right itself (message 23), so a caller only has to skip
// the object.
bool mayUpdate(OVEditingContext& context, OVObject& object, const String& name)
{
    if (context.updateAccessGranted(object, context.currentUser().get()))
        return true;
    SRErrorManager::outputMessage(*quarivoMessageWith(23, &name));
    return false;
}

// The object to store into (nil: a new one), or NO to skip the path.
bool chooseStoredObject(OVEditingContext& context, const Array& stored, int question, const String& subject, const String& name,
    Ref<OVObject>& into)
{
    // Cleared first, so that a caller which gets true and finds nil here knows to make a new
    // object.
    into = nullptr;
    // With several matches there is no telling which one is meant, so the path is skipped without
    // a question.
    if (stored.count() > 1) {
        SRErrorManager::outputMessage(*quarivoMessageWith(53, &name));
        return false;
    }
    if (stored.count() == 0)
        return true;
    auto* found = as<OVObject>(stored.objectAtIndex(0));
    const StoredAlready choice = askAboutStoredObject(question, subject);
    // Skipping is tested first: a person who chose to skip is not told about a missing update
    // right as well.
    if (choice == StoredAlready::Skip || !mayUpdate(context, *found, name))
        return false;
    if (choice == StoredAlready::StoreIntoIt)
        into = found;
    return true;
}

bool isDroppedFolder(const String& path)
{
    bool folder = false;
    // A path at which nothing exists counts as no folder, so it raises no folder question.
    return FileManager::defaultManager().fileExistsAtPath(path, &folder) && folder;
}

// The name a dropped path is stored under; nil to skip it.
Ref<String> nameForDroppedPath(const String& path, const String* suggested, bool single, bool ask)
{
    // A suggested name would give several paths the same name, so with more than one path each
    // takes its own last component.
    Ref<String> name = suggested && single ? Ref<String>(const_cast<String*>(suggested)) : path.lastPathComponent();
    if (ask) {
        Ref<Object> answer = GetObjectNameController::controller().runWithTitle(Quarivo::text("New File").get(), name.get());
        name = Ref<String>(as<String>(nilForNull(answer).get()));
    }
    // No answer, or one that is not a string, skips the path.
    if (!name)
        return nullptr;
    Ref<String> extension = path.pathExtension();
    // The dropped file's extension is kept even when the person leaves it out: for "a.pdf" the
    // answer "plan" becomes "plan.pdf" and "plan.pdf" stays. The dot is part of the test, so
    // "mypdf" becomes "mypdf.pdf".
    if (extension->length() > 0 && !name->hasSuffix(*String::format(".%@", extension)))
        name = name->stringByAppendingPathExtension(*extension);
    return name->length() > 0 ? name : nullptr;
}

Ref<Date> mailDate(const String& mail)
{
    Ref<String> header = stringValueForTag(mail, *"Date"_s);
    if (!header)
        return nullptr;
    // The first format that reads the header wins; a header that fits none gives nil, and the mail
    // is then stored without a date.
    for (const char* format : mailDateFormats)
        if (Ref<Date> date = Date::dateWithStringCalendarFormat(*header, *String::withUTF8(format)))
            return date;
    return nullptr;
}

void setAddress(OVObject& mail, const char* key, const String& text, const char* header)
{
    Ref<String> value = stringValueForTag(text, *String::withUTF8(header));
    // A missing header sets the key to nil instead of leaving it untouched.
    mail.takeValueForKey(value ? emailAddressFromHumanReadableString(*value).get() : nullptr, String::withUTF8(key).get());
}

} // namespace

Ref<Array> createFiles(SRBlobServiceClient& manager, Pasteboard& pasteboard, OVEditingContext& context, const String* filename, bool ask)
{
    auto* paths = as<Array>(pasteboard.propertyListForType(*String::withUTF8(PasteboardType::Filenames)).get());
    Ref<Array> kept(paths);
    // A pasteboard without a file-name list, or with something other than an array there, gives an
    // empty array, never nil.
    return paths ? createFilesFromFilenamesPropertyList(manager, *paths, context, filename, ask) : Array::array();
}

Ref<Array> createFilesFromFilenamesPropertyList(SRBlobServiceClient& manager, const Array& paths, OVEditingContext& context,
    const String* filename, bool ask)
{
    auto made = MutableArray::array();
    if (!storedFileEntityIsPresent(context, *"Contacts_File"_s))
        return made;
    for (const auto& element : paths) {
        auto* path = as<String>(element.get());
        // Elements that are no strings, and paths of fewer than two characters such as "/", are
        // passed over without a message.
        if (!path || path->length() < 2)
            continue;
        // The question comes only for folders, and its default button skips, so a whole folder is
        // stored only after a deliberate "Yes".
        if (isDroppedFolder(*path)
            && SRAlertPanel::runAlertPanel(*Quarivo::text("Attention"), *quarivoMessageWith(27, path), *Quarivo::message(5), *Quarivo::text("Yes"))
                == SRAlertPanel::Answer::DefaultButton)
            continue;
        Ref<String> name = nameForDroppedPath(*path, filename, paths.count() == 1, ask);
        if (!name)
            continue;
        Ref<OVObject> into;
        // Each path is decided on its own: a skipped one ends just its own turn, and the others
        // are still stored. When into stays nil, a new object is made for the file.
        if (!chooseStoredObject(context, *storedFilesNamed(context, *name), 21, *name, *name, into))
            continue;
        if (Ref<OVObject> file = secureFileInstanceAndWriteDataToBlobServicesFromPath(manager, *path, into.get(), *name, context))
            made->addObject(file.get());
    }
    return made;
}

Ref<Array> createFilesFromPathToEMLDataDic(SRBlobServiceClient& manager, const Dictionary& pathToData, OVEditingContext& context)
{
    auto made = MutableArray::array();
    if (!storedFileEntityIsPresent(context, *"Contacts_EMail"_s))
        return made;
    const Ref<Array> paths = pathToData.allKeys();
    for (const auto& key : *paths) {
        auto* path = as<String>(key.get());
        auto* data = as<Data>(pathToData.objectForKey(*key));
        Ref<String> mail = mailTextOf(data);
        // A key that is no path, an entry without data and a mail without identifier all end as
        // nil here and are skipped together.
        Ref<String> identifier = path && mail ? messageIdentifierOf(*mail) : nullptr;
        if (!identifier)
            continue;
        Ref<String> folder = path->stringByDeletingLastPathComponent();
        // Only the folder part is tested; a space in the mail's own file name is allowed.
        if (folder->rangeOfString(*" "_s).location != NotFound) {
            SRErrorManager::outputMessage(*quarivoMessageWith(28, folder.get()));
            continue;
        }
        Ref<String> name = path->lastPathComponent();
        Ref<String> extension = path->pathExtension();
        if (extension->length() > 0 && !name->hasSuffix(*String::format(".%@", extension)))
            name = name->stringByAppendingPathExtension(*extension);
        if (name->length() == 0)
            continue;
        Ref<OVObject> into;
        // A mail is recognized by its identifier, not its file name: the same mail under another
        // name raises the question, while two different mails with one name do not. The question
        // shows the identifier, the other messages the file name.
        if (!chooseStoredObject(context, *storedObjectsWith(context, "Contacts_EMail", "messageID", *identifier), 54, *identifier, *name, into))
            continue;
        if (Ref<OVObject> stored = secureFileInstanceAndWriteDataToBlobServices(manager, data, into.get(), *name, context))
            made->addObject(stored.get());
    }
    return made;
}

Ref<OVObject> newFileForFilename(SRBlobServiceClient&, const String& filename, OVEditingContext& context, const Data* data)
{
    Ref<String> extension = filename.pathExtension();
    // The extension alone decides between mail and plain file, and the checks below depend on that
    // choice.
    Ref<String> entityName = SRBlobServiceClient::entityNameForExtension(*extension);
    const bool isMail = entityName->isEqualToASCII("Contacts_EMail");
    if (!storedFileEntityIsPresent(context, *entityName))
        return nullptr;
    Ref<String> mail = isMail ? mailTextOf(data) : nullptr;
    Ref<String> identifier = mail ? messageIdentifierOf(*mail) : nullptr;
    // Refused before anything is created, so no half-made object is left in the context.
    if (isMail && !identifier)
        return nullptr;
    Ref<OVObject> file = context.createObjectForEntity(context.model()->entityNamed(*entityName).get());
    if (!file || !context.insertObject(*file))
        return nullptr;
    // Only the owner sees a new file until someone grants more.
    file->withDrawPrivileges(63);
    // Name and extension are stored separately, "report.pdf" as "report" and "pdf";
    // storedFilesNamed relies on this when it looks for a name.
    Ref<String> name = filename.stringByDeletingPathExtension();
    // A mail whose file name has nothing before the extension takes its subject as name. The text
    // is present here, since a mail without identifier has already been turned away.
    if (isMail && name->length() == 0)
        name = stringValueForTag(*mail, *"Subject"_s);
    file->takeValueForKey(name.get(), String::withUTF8("name").get());
    file->takeValueForKey(extension.get(), String::withUTF8("extension").get());
    if (isMail) {
        // This is the value by which createFilesFromPathToEMLDataDic later recognizes the mail as
        // stored already.
        file->takeValueForKey(identifier.get(), String::withUTF8("messageID").get());
        setAddress(*file, "from", *mail, "From");
        setAddress(*file, "to", *mail, "To");
        file->takeValueForKey(mailDate(*mail).get(), String::withUTF8("date").get());
    }
    return file;
}
