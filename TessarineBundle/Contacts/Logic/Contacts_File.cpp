#include "TessarineBundle/Contacts/Logic/Contacts_File.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileContentsAfterSave.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_File, OVCustomClassProtocol,
    c.derivedKey("filename", &Contacts_File::filename);
    c.derivedKey("externalName", &Contacts_File::externalName););
DEFINE_CLASS(Contacts_EMail, Contacts_File);

namespace {

ContactsExpiryQuestion* currentExpiryQuestion = nullptr;
SRBlobServiceClient* givenBlobManager = nullptr;

// Group read and update for a new file.
constexpr int32_t groupReadAndUpdate = 24;
// Files linked to something but without category are kept this long.
constexpr int linkedFileYears = 10;

Ref<String> fileText(OVObject& file, const char* key)
{
    Ref<String> text = as<String>(nilForNull(file.valueForKey(*String::withUTF8(key))));
    return text && text->length() > 0 ? text : nullptr;
}

// "<base>" or "<base>.<extension>".
Ref<String> withExtension(const String& base, OVObject& file)
{
    auto extension = fileText(file, "extension");
    return extension ? String::format("%@.%@", &base, extension.get()) : Ref<String>(const_cast<String*>(&base));
}

Ref<Number> fileKey(OVObject& file) { return as<Number>(nilForNull(file.primaryKey())); }

Ref<String> userNameOf(OVObject& file)
{
    OVEditingContext* context = file.editingContext();
    auto name = context ? context->currentUserName() : nullptr;
    return name ? name : String::string();
}

// 31 December of the year, 00:00 local time.
Ref<Date> lastDayOfYear(int year) { return Date::dateWithYear(year, 12, 31, 0, 0, 0, nullptr); }

// The years the file is kept: its category's, else ten for a linked file; none otherwise.
std::optional<int> yearsToKeep(OVObject& file, OVObject* category)
{
    if (category) {
        auto years = as<Number>(nilForNull(category->valueForKey(*"expiresAfterYears"_s)));
        if (years)
            return years->intValue();
    }
    if (contactsArrayForKey(file, "destinations")->count() > 0)
        return linkedFileYears;
    return std::nullopt;
}

// "Contacts_61" in an alert; without windows its default "No" answers.
bool askToReplaceDateOfExpiry()
{
    auto translated = [](const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); };
    return SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *contactsMessage("Contacts_61"), *translated("No"), *translated("Yes"))
        == SRAlertPanel::Answer::AlternateButton;
}

} // namespace

void ContactsExpiryQuestion::setCurrent(ContactsExpiryQuestion* question) { currentExpiryQuestion = question; }

ContactsExpiryQuestion* ContactsExpiryQuestion::current() { return currentExpiryQuestion; }

void Contacts_File::setBlobManager(SRBlobServiceClient* manager) { givenBlobManager = manager; }

SRBlobServiceClient& Contacts_File::blobManager() { return givenBlobManager ? *givenBlobManager : SRBlobServiceClient::defaultManager(); }

void Contacts_File::autoSetDateOfExpiryForFile(OVObject& file)
{
    Ref<OVObject> category = as<OVObject>(nilForNull(file.valueForKey(*"category"_s)));
    auto years = yearsToKeep(file, category.get());
    if (!years)
        return;
    auto mode = category ? as<Number>(nilForNull(category->valueForKey(*"expirationMode"_s))) : nullptr;
    int fromYear = 0;
    if (mode && mode->intValue() == 1) {
        if (contactsValueIsSet(file.valueForKey(*"dateOfExpiry"_s).get())) {
            ContactsExpiryQuestion* question = ContactsExpiryQuestion::current();
            if (!(question ? question->replaceDateOfExpiry(file) : askToReplaceDateOfExpiry()))
                return;
        }
        fromYear = ContactsClock::now()->yearOfCommonEra();
    } else {
        auto creation = file.dateForKey(*"creation"_s);
        fromYear = (creation ? creation : ContactsClock::now())->yearOfCommonEra();
    }
    file.takeValueForKey(lastDayOfYear(fromYear + *years).get(), *"dateOfExpiry"_s);
}

Ref<Object> Contacts_File::filename(OVObject& file)
{
    auto name = fileText(file, "name");
    return withExtension(name ? *name : *String::string(), file);
}

Ref<Object> Contacts_File::externalName(OVObject& file)
{
    auto key = fileKey(file);
    return key ? withExtension(*String::format("F_%@", key.get()), file) : nullptr;
}

void Contacts_File::awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& file)
{
    file.takeValueForKey(context.currentUser().get(), *"owner"_s);
    file.takeValueForKey(ContactsClock::now().get(), *"date"_s);
    file.grantPrivileges(groupReadAndUpdate);
}

Ref<Array> Contacts_File::deleteObjectRules() { return Array::array(); }

void Contacts_File::didChangeProperty(const String& key, OVObject& file)
{
    if (key.isEqualToString(&*"category"_s))
        autoSetDateOfExpiryForFile(file);
}

namespace {

// The extension in the file's row, "" for none; nil when the row cannot be read.
Ref<String> storedExtension(OVObject& file)
{
    OVEditingContext* context = file.editingContext();
    auto row = context ? context->valueDicForKeys(*Array::withObjects({"extension"_s}), file) : nullptr;
    if (!row)
        return nullptr;
    auto extension = as<String>(nilForNull(row->objectForKey("extension")));
    return extension ? extension : String::string();
}

// The contents take the extension; a save that fails afterwards gives them the one of the row
// back. NO when they could not be renamed.
bool renameContents(OVObject& file, const String& extension)
{
    auto key = fileKey(file);
    auto former = storedExtension(file);
    if (!key || !former)
        return false;
    if (former->isEqualToString(&extension))
        return true;
    auto& manager = Contacts_File::blobManager();
    auto user = userNameOf(file);
    if (manager.changePathExtensionOfFileWithFileId(*key, extension, *user)) {
        ContactsFileContentsAfterSave::renameBackWhenSaveFails(file, *former, *user);
        return true;
    }
    // Contents that never reached the service have no name to change.
    return manager.isReachable() && !manager.modificationTimestampForFileWithFileId(*key);
}

} // namespace

std::shared_ptr<Exception> Contacts_File::validateForSave(OVObject& file)
{
    // A saved file whose save writes a new extension; a form's stand-in leaves it to the save of
    // its real object.
    if (!file.isObjectProxy() && !file.isInsertedObject() && file.propertyHasBeenModifiedSinceLastSave(*"extension"_s)) {
        auto extension = fileText(file, "extension");
        if (!renameContents(file, extension ? *extension : *String::string()))
            return std::make_shared<InternalInconsistencyException>(contactsMessage("Contacts_19", {extension.get()})->utf8());
    }
    if (!contactsValueIsSet(file.valueForKey(*"dateOfExpiry"_s).get()))
        autoSetDateOfExpiryForFile(file);
    return nullptr;
}

std::shared_ptr<Exception> Contacts_File::validateForDelete(OVObject& file)
{
    auto key = fileKey(file);
    OVEditingContext* context = file.editingContext();
    if (contactsValueIsSet(file.valueForKey(*"data"_s).get())) {
        if (!key || !context)
            return nullptr;
        auto sameFile = OVKeyValueQualifier::qualifierWithKey(*"fileId"_s, Selector("isEqualTo:"), key);
        auto accesses = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_FileAccess"_s, sameFile, nullptr));
        for (const auto& access : accesses->elements())
            context->deleteObject(static_cast<OVObject&>(*access));
        return nullptr;
    }
    // A form context's stand-in: the deletion of the real object removes the contents.
    if (file.isObjectProxy() || !key)
        return nullptr;
    // A file never saved leaves no row behind: contents written for it go at once, as far as the
    // service can be reached.
    if (file.isInsertedObject() || (context && context->isInsertedObject(file))) {
        blobManager().removeFileWithFileId(*key, *userNameOf(file));
        return nullptr;
    }
    // The contents go once the deletion committed; without the service they could not.
    if (!blobManager().isReachable()) {
        auto name = as<String>(filename(file));
        return std::make_shared<InternalInconsistencyException>(contactsMessage("Contacts_18", {name.get()})->utf8());
    }
    ContactsFileContentsAfterSave::removeOnceDeletionCommitted(file, *userNameOf(file));
    return nullptr;
}
