// A second client process of the tests in which two processes share one SQLite file. It logs on
// to the file as ROOT through a database connection (no schema update), as the application does,
// and saves one change at a time, ending each event with a pass of the main run loop. Each save
// prints one line:
//
//     SQLiteClient file numbers count       "number <key>": a new document numbered at its save
//                                           ("number nil" when it got none)
//     SQLiteClient file two other count     the same with a second database open, alternating:
//                                           "A number <key>" in the file, "B number <key>" in the
//                                           other; then the other is closed and one more document
//                                           is saved in the file
//     SQLiteClient file retarget key module "retargeted": the "TXLocalizedString" row of the key
//                                           now belongs to the "TXModule" of the other key
//     SQLiteClient file inserts seconds tag other-tag
//                                           "saved <key> <count>": a new "TXState" row "<tag>-<n>"
//                                           and one more on the "shared" row's numValue, which is
//                                           now count; "conflict": the save met another client's
//                                           change and discarded the work; "failed <reason>": any
//                                           other failure. The seconds count from the moment the
//                                           client of the other tag is logged on too.

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/tests/DocumentNumberingLogic.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

Ref<String> utf8(const std::string& text) { return String::withUTF8(text); }

void endOfEvent()
{
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.001); ++pass) {
    }
}

Ref<OVDatabaseConnection> logOn(const char* file)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(utf8("SQLite").get(), "adaptorName");
    dictionary->setObjectForKey(utf8("Shared").get(), "databaseName");
    dictionary->setObjectForKey(utf8(file).get(), "pathToDatabase");
    dictionary->setObjectForKey(utf8("ROOT").get(), "userName");
    dictionary->setObjectForKey(utf8("").get(), "password");
    return OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, false);
}

// One save; false when it failed. The outcome is printed: what savedLine tells, else the failure.
template <class Line>
bool save(OVDatabaseEditingContext& context, Line savedLine)
{
    try {
        context.saveChanges();
        std::printf("%s\n", savedLine().c_str());
        return true;
    } catch (const Exception& exception) {
        // A conflict discards the unsaved work; any other failure keeps it for another try.
        if (!context.hasChanges())
            std::printf("conflict\n");
        else
            std::printf("failed %s\n", exception.reason().utf8().c_str());
        context.refetch();
        return false;
    }
}

void saveNumberedDocument(OVDatabaseEditingContext& context, const std::string& prefix)
{
    auto documents = context.model()->entityNamed(*utf8("TXState"));
    documents->setCustomInstance(make<DocumentNumberingLogic>().get());
    auto document = context.createObjectForEntity(documents.get());
    context.insertObject(*document);
    save(context, [&] {
        auto key = document->valueForKey(*utf8("key"));
        return prefix + "number " + (key ? descriptionOf(key.get())->utf8() : std::string("nil"));
    });
    endOfEvent();
}

int saveNumberedDocuments(OVDatabaseEditingContext& context, int count)
{
    for (int saved = 0; saved < count; ++saved)
        saveNumberedDocument(context, "");
    return 0;
}

int saveInTwoDatabases(OVDatabaseEditingContext& context, const char* otherFile, int count)
{
    auto other = logOn(otherFile);
    if (!other) {
        std::fprintf(stderr, "no log-on to %s\n", otherFile);
        return 1;
    }
    for (int saved = 0; saved < count; ++saved) {
        saveNumberedDocument(context, "A ");
        saveNumberedDocument(*other->editingContext(), "B ");
    }
    other = nullptr;
    saveNumberedDocument(context, "A ");
    return 0;
}

int retarget(OVDatabaseEditingContext& context, int stringKey, int moduleKey)
{
    auto string = context.objectWithPrimaryKey(Number::numberWithInt(stringKey).get(), *utf8("TXLocalizedString"));
    auto module = context.objectWithPrimaryKey(Number::numberWithInt(moduleKey).get(), *utf8("TXModule"));
    if (!string || !module) {
        std::fprintf(stderr, "no string %d or module %d\n", stringKey, moduleKey);
        return 1;
    }
    string->takeValueForKey(module.get(), utf8("backTo_TXModule_localizedStrings").get());
    return save(context, [] { return std::string("retargeted"); }) ? 0 : 1;
}

// Tells that the client of the tag is logged on (a file beside the database) and waits until the
// client of the other tag is; false when it is not within a minute.
bool meetOtherClient(const char* file, const std::string& tag, const std::string& otherTag)
{
    std::ofstream(std::string(file) + "." + tag + ".ready").flush();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(std::string(file) + "." + otherTag + ".ready")) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int insertForSeconds(OVDatabaseEditingContext& context, double seconds, const std::string& tag)
{
    auto rows = context.model()->entityNamed(*utf8("TXState"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int round = 1; std::chrono::steady_clock::now() < end; ++round) {
        auto row = context.createObjectForEntity(rows.get());
        context.insertObject(*row);
        row->takeValueForKey(utf8(tag + "-" + std::to_string(round)).get(), &"key"_key);
        long long count = 1;
        if (auto shared = context.objectForEntityName(*utf8("TXState"), "key"_key, utf8("shared").get())) {
            auto counted = as<Number>(shared->valueForKey("numValue"_key));
            count = counted ? counted->longLongValue() + 1 : 1;
            shared->takeValueForKey(Number::numberWithLongLong(count).get(), &"numValue"_key);
        }
        save(context, [&] { return "saved " + descriptionOf(row->primaryKey().get())->utf8() + " " + std::to_string(count); });
        endOfEvent();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessInfo::setArguments(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s file numbers count | %s file two other count | %s file inserts seconds tag other-tag\n", argv[0], argv[0], argv[0]);
        return 2;
    }
    auto connection = logOn(argv[1]);
    if (!connection) {
        std::fprintf(stderr, "no log-on to %s\n", argv[1]);
        return 1;
    }
    auto& context = *connection->editingContext();
    const std::string command = argv[2];
    if (command == "numbers")
        return saveNumberedDocuments(context, std::atoi(argv[3]));
    if (command == "retarget" && argc == 5)
        return retarget(context, std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "two" && argc == 5)
        return saveInTwoDatabases(context, argv[3], std::atoi(argv[4]));
    if (command == "inserts" && argc == 6) {
        if (!meetOtherClient(argv[1], argv[4], argv[5])) {
            std::fprintf(stderr, "the client %s did not log on\n", argv[5]);
            return 1;
        }
        return insertForSeconds(context, std::atof(argv[3]), argv[4]);
    }
    std::fprintf(stderr, "unknown command %s\n", argv[2]);
    return 2;
}
