#pragma once

// What the fuzz targets of the contacts imports share: once per process an SQLite file in a
// private temporary folder with the application's and the contacts module's models imported as at
// the program's first start, and a log-on to it whose context has loaded the application, as a
// form's has. An input's import runs in that context; its unsaved work is thrown away after each
// input, and nothing of it may have reached the file.

#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Tessarine/LogOn/LogOnImport.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ContactsFuzzDatabase {
public:
    // The database of the process, made at the first call.
    static ContactsFuzzDatabase& shared()
    {
        static ContactsFuzzDatabase* database = new ContactsFuzzDatabase;
        return *database;
    }

    // The private folder of the process, for the files an import reads.
    const std::string& folder() const { return folder_; }

    OVDatabaseEditingContext& context() { return *connection_->editingContext(); }

    // A new object of the entity, inserted, with the values; saved only by saveFixtures.
    Ref<OVObject> insert(const char* entityName, std::initializer_list<std::pair<const char*, Ref<Object>>> values)
    {
        auto row = context().createObjectForEntity(context().entityNamed(*String::withUTF8(entityName), false).get());
        if (!row || !context().insertObject(*row))
            fuzzFault(std::string("the contacts model makes no ") + entityName);
        for (const auto& [key, value] : values)
            row->takeValueForKey(value.get(), *String::withUTF8(key));
        return row;
    }

    // The fixtures inserted so far, saved: what every input finds stored.
    void saveFixtures()
    {
        context().saveChanges();
        if (context().hasChanges())
            fuzzFault("the fixtures were not saved");
    }

    // The objects of the entity in the context, stored and unsaved.
    Ref<Array> objectsInContext(const char* entityName)
    {
        auto all = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), nullptr, nullptr);
        return context().objectsInContextWithFetchSpecification(*all);
    }

    // The number of stored objects of the entity, read from the file.
    unsigned long storedCount(const char* entityName)
    {
        auto all = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), nullptr, nullptr);
        return context().objectsWithFetchSpecification(*all, false)->count();
    }

    // Throws away what the input's import did to the context.
    void discardUnsavedWork()
    {
        context().refetch();
        if (context().hasChanges())
            fuzzFault("the context kept changes after a refetch");
    }

private:
    ContactsFuzzDatabase()
    {
        std::string folderTemplate = (std::filesystem::temp_directory_path() / "ContactsImportFuzzer-XXXXXX").string();
        if (!mkdtemp(folderTemplate.data()))
            fuzzFault("no temporary folder");
        folder_ = folderTemplate;
        std::atexit([] { std::filesystem::remove_all(shared().folder_); });
        file_ = String::withUTF8(folder_ + "/Contacts.sqlite");
        importModels();
        connection_ = logOn(false);
        if (!connection_)
            fuzzFault("no log-on to " + file_->utf8());
        context().loadApplication(String::withUTF8("Tessarine").get());
    }

    Ref<OVDatabaseConnection> logOn(bool updateSchema)
    {
        auto dictionary = MutableDictionary::dictionary();
        for (auto [key, value] : {std::pair {"adaptorName", "SQLite"}, {"databaseName", "Tessarine"}, {"userName", "ROOT"}, {"password", ""}})
            dictionary->setObjectForKey(String::withUTF8(value).get(), key);
        dictionary->setObjectForKey(file_.get(), "pathToDatabase");
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8("YES").get(), *String::withUTF8("SuppressSQLAffirmation"));
        OVDatabaseConnection::setContextClass(OVApplicationContext::staticClass());
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, updateSchema);
        OVDatabaseConnection::setContextClass(OVDatabaseEditingContext::staticClass());
        return connection;
    }

    // The models of the application and of the business bundle, as the first ROOT log-on imports
    // them, and their tables.
    void importModels()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *String::withUTF8("forceUpdate"));
        auto connection = logOn(true);
        if (!connection)
            fuzzFault("no ROOT log-on making " + file_->utf8());
        auto result = LogOnImport::importResources(*connection->editingContext(),
            {{String::withUTF8(TESSARINE_RESOURCES_DIR "/Model.xml"), nullptr, nullptr},
                {String::withUTF8(TESSARINE_BUNDLE_RESOURCES_DIR "/Model.xml"), nullptr, nullptr}});
        if (!result.applicationImported)
            fuzzFault("the models were not imported");
        Ref<OVModel> model = connection->editingContext()->model();
        connection = nullptr;
        // What the log-on's context scheduled for the end of the event.
        for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.05); ++pass) {
        }
        LogOnImport::synchronizeSchema(*model);
        LogOnImport::forgetForceUpdate();
    }

    std::string folder_;
    Ref<String> file_;
    Ref<OVDatabaseConnection> connection_;
};

inline Ref<String> fuzzText(const char* text) { return String::withUTF8(text); }

// The value at the key as UTF-8 text; empty for no text.
inline std::string textAt(OVObject& object, const char* key)
{
    auto value = object.valueForKey(*String::withUTF8(key));
    auto* text = as<String>(value.get());
    return text ? text->utf8() : std::string();
}

// The parts of the text between the separators (one part for a text without separator).
inline std::vector<std::string_view> partsBetween(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string_view::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The fields of each line of a tab-separated file: a UTF-8 byte-order mark dropped, lines ending at
// a line feed, a carriage return before it dropped.
inline std::vector<std::vector<std::string_view>> tabSeparatedLines(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::vector<std::string_view>> lines;
    for (std::string_view line : partsBetween(text, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(partsBetween(line, '\t'));
    }
    return lines;
}
