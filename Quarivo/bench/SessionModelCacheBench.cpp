// A session reading its model cache file of 1,000 forms and 300 boxes (goal: at most 300 ms),
// against the anchor of parsing the same file alone.

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Data.h"
#include "Quarivo/Sessions/FBSessionController.h"
#include "Quarivo/Sessions/QuarivoController.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace {

// Both counts are used twice: for what is stored and for what the session must give back after
// each read.
constexpr int StoredForms = 1000;
constexpr int StoredBoxes = 300;

// Makes a form of one box and three display groups on Customer. Groups repeat every 20 numbers, so
// form 27 lands in "Group 7"; 1,000 forms make 20 groups of 50, and 300 boxes make 20 groups of
// 15. The kind goes into the name, which keeps "Form 5" and "Box 5" apart.
Ref<UIForm> benchForm(int number, const char* kind)
{
    auto form = make<UIForm>();
    form->setName(String::withUTF8(std::string(kind) + " " + std::to_string(number)).get());
    form->setGroup(String::withUTF8("Group " + std::to_string(number % 20)).get());
    form->addControl(make<UIBoxElement>().get());
    for (int group = 0; group < 3; ++group) {
        auto displayGroup = make<UIDisplayGroup>();
        displayGroup->setEntityName(String::withUTF8("Customer").get());
        form->addControl(displayGroup.get());
    }
    form->setFormEdited(true);
    return form;
}

// A database file with the forms and boxes stored, a session on it and the cache file it wrote,
// made once per run under a process name of its own; removed at exit.
struct CachedSession {
    // Works in a fixed order: process name, store filled with classes, forms and boxes, then a
    // session whose first read leaves the cache file. A step that fails throws, so the static in
    // cachedSession() does not count as made and the next call starts over.
    CachedSession()
    {
        if (!OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite"))
            throw std::runtime_error("OVSQLiteBundle.bundle is not in the bundles folder of the root prefix");
        setLogSink([](const String&) {});
        cacheFolder = Bundle::mainBundle().resourcePath()->stringByAppendingPathComponent(*"Cache"_s);
        FileManager::defaultManager().createDirectoryAtPath(*cacheFolder, true);
        // The first argument serves as the process name, so process 4711 runs as
        // "SessionCacheBench-4711". It is set before the session is made and before the path of
        // the cache file is asked for.
        const std::string name = "SessionCacheBench-" + std::to_string(::getpid());
        const char* arguments[] = {name.c_str()};
        ProcessInfo::setArguments(1, arguments);
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"SuppressSQLAffirmation"_s);

        auto connection = MutableDictionary::dictionary();
        connection->setObjectForKey("SQLite"_s.get(), "adaptorName");
        connection->setObjectForKey("Forms"_s.get(), "databaseName");
        connection->setObjectForKey(folder->stringByAppendingPathComponent(*"Forms.sqlite"_s).get(), "pathToDatabase");
        // The store logs on as ROOT through a dictionary of its own with the user name added; the
        // session's database controller is given the entries without one.
        auto bringUp = MutableDictionary::withDictionary(*connection);
        bringUp->setObjectForKey("ROOT"_s.get(), "userName");
        auto store = make<QuarivoController>();
        if (!store->initWithConnectionDic(*bringUp, String::withUTF8("ROOT").get(), String::string().get(), nullptr))
            throw std::runtime_error("no form store");
        // The model has the one class Customer with a single attribute, which is the entity that
        // the display groups of every form name.
        auto classes = PropertyList::propertyListFromString(*String::withUTF8(
            "({name = Customer; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})"));
        store->setOBModel(*OBModel::modelWithPropertyList(*as<Array>(classes.get())), false);
        auto forms = MutableArray::array();
        for (int number = 0; number < StoredForms; ++number)
            forms->addObject(benchForm(number, "Form").get());
        store->setUIForms(*forms);
        auto boxes = MutableArray::array();
        // Boxes are built like forms and differ in the kind within their name; what makes them
        // boxes is that they are handed to setUIBoxes.
        for (int number = 0; number < StoredBoxes; ++number)
            boxes->addObject(benchForm(number, "Box").get());
        store->setUIBoxes(*boxes);

        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*connection, false);
        session = make<FBSessionController>();
        if (!session->initWithDatabaseController(*database, String::withUTF8("ROOT").get(), String::string().get(), nullptr))
            throw std::runtime_error("no session");
        session->setShowForms(true);
        // This untimed read is the one that leaves the cache file behind, so the timed reads start
        // with the file in place. The check below stops the run if none was written, as the
        // benchmark would then measure something else.
        session->readModel();
        cacheFile = FBConnectionController::modelCacheFile();
        if (!FileManager::defaultManager().fileExistsAtPath(*cacheFile))
            throw std::runtime_error("no model cache file was written");
    }
    ~CachedSession()
    {
        // The file goes before its folder, because rmdir removes an empty directory and nothing
        // more: a Cache folder that still holds the files of other processes stays. The private
        // folder with the database is removed separately.
        FileManager::defaultManager().removeItemAtPath(*cacheFile);
        ::rmdir(cacheFolder->utf8().c_str());
        FileManager::defaultManager().removeItemAtPath(*folder);
    }

    Ref<String> cacheFolder;
    Ref<String> cacheFile;
    Ref<String> folder;
    Ref<FBDatabaseController> database;
    Ref<FBSessionController> session;
};

// The function's static is made at the first call and destroyed at exit, which is when the files
// are removed. Both benchmarks call it before their loop, so storing the forms is not timed.
CachedSession& cachedSession()
{
    static CachedSession made;
    return made;
}

void BM_SessionReadsTheModelCacheFile(benchmark::State& state)
{
    auto& cached = cachedSession();
    for (auto _ : state) {
        cached.session->readModel();
        // Compares the counts after every read, so a cache that gave only part of the 1,000 forms
        // or 300 boxes could not pass as a fast one. The two counts are inside the timed part.
        if (cached.session->sortedForms().count() != StoredForms || cached.session->boxDic().count() != StoredBoxes)
            state.SkipWithError("the cache did not give every form and box");
    }
}
BENCHMARK(BM_SessionReadsTheModelCacheFile)->Unit(benchmark::kMillisecond);

void BM_AnchorParseOfTheSameFile(benchmark::State& state)
{
    auto& cached = cachedSession();
    for (auto _ : state) {
        // Reads the file anew at each turn, so the anchor covers both reading and parsing. What
        // the session takes beyond this goes into its work on the parsed list.
        auto data = FileManager::defaultManager().contentsAtPath(*cached.cacheFile);
        benchmark::DoNotOptimize(PropertyList::propertyListFromData(*data));
    }
}
BENCHMARK(BM_AnchorParseOfTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
