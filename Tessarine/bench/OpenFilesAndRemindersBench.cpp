// What the main thread stalls for on two timers of a log-on, on an SQLite file that holds the
// program's imported model: the open-file list's 3 s tick (rows invalidated, fetched again and the
// window drawn) with 200 open check-outs among 1,000 of two users (goal: at most 10 ms), and the
// due reminders of the user among 10,000 reminders of two users (goal: at most 20 ms). Each beside
// its anchor, the same SELECTs through the sqlite3 API on the same file. The counter "fetches" is
// the number of fetches the timed step made, "rows" what it listed.
// Run: build-bench/bin/TessarineBench --benchmark_filter=OpenFiles\|DueReminders
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Files/SRFileAccessController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ObjectTools/SRSubmissionsController.h"
#include "Tessarine/bench/ContactsBenchFile.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int storedFiles = 200;
constexpr int checkOutsPerFile = 5;
constexpr int reminders = 10000;
constexpr int remindedPersons = 100;

// Every file is checked out five times, the first four closed; the open one is ROOT's for every
// second file, the clerk's for the others. The reminders alternate between ROOT and the clerk,
// due from a year ago to a year ahead, every fourth one done.
class OpenFilesAndRemindersFile {
public:
    static OpenFilesAndRemindersFile& shared()
    {
        static OpenFilesAndRemindersFile file;
        return file;
    }

    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    // The anchors' SELECTs: the open check-outs with their files and users, and ROOT's due reminders
    // (the reminders lie whole hours apart: due a minute after the filling selects the same).
    std::string openCheckOuts;
    std::string dueRemindersOfRoot;
    size_t dueOfRoot = 0;

private:
    OpenFilesAndRemindersFile()
    {
        ensureOffscreenApplication();
        file_.addUser("CLERK");
        fill();
        file_.openForReading();
    }

    void fill()
    {
        auto connection = logOn();
        auto& context = *connection->editingContext();
        auto made = [&](const char* entity) { return contactsBenchInsertedObject(context, entity); };
        Ref<OVObject> root = context.currentUser();
        Ref<OVObject> clerk = context.userForUserName(*contactsBenchText("CLERK"));
        if (!root || !clerk)
            throw std::runtime_error("the users are missing");
        for (int number = 0; number < storedFiles; ++number) {
            auto stored = made("Contacts_File");
            stored->takeValueForKey(contactsBenchText("Bericht " + std::to_string(number)).get(), *contactsBenchText("name"));
            stored->takeValueForKey(contactsBenchText("pdf").get(), *contactsBenchText("extension"));
            for (int checkOut = 0; checkOut < checkOutsPerFile; ++checkOut) {
                auto access = made("Contacts_FileAccess");
                access->takeValueForKey(stored.get(), *contactsBenchText("file"));
                const bool open = checkOut == checkOutsPerFile - 1;
                const bool ofRoot = open ? number % 2 == 0 : checkOut % 2 == 0;
                access->takeValueForKey(ofRoot ? root.get() : clerk.get(), *contactsBenchText("user"));
                if (!open)
                    access->takeValueForKey(Number::numberWithInt(1).get(), *contactsBenchText("closed"));
            }
        }
        std::vector<Ref<OVObject>> persons;
        for (int number = 0; number < remindedPersons; ++number) {
            persons.push_back(made("Contacts_Person"));
            persons.back()->takeValueForKey(contactsBenchText("Kunde " + std::to_string(number)).get(), *contactsBenchText("name"));
        }
        context.saveChanges();

        const Ref<Date> now = Date::date();
        auto* submissions = context.model()->entityNamed(*contactsBenchText("TXSubmission")).get();
        for (int number = 0; number < reminders; ++number) {
            auto reminder = context.createObjectForEntity(submissions);
            context.insertObject(*reminder);
            reminder->takeValueForKey(persons[number % remindedPersons]->valueForKey(*contactsBenchText("txobjectId")).get(), *contactsBenchText("targetId"));
            const int hours = (number * 7919) % (2 * 365 * 24) - 365 * 24;
            reminder->takeValueForKey(now->dateByAddingYears(0, 0, 0, hours, 0, 0).get(), *contactsBenchText("due"));
            const bool ofRoot = number % 2 == 0;
            reminder->takeValueForKey(ofRoot ? root.get() : clerk.get(), *contactsBenchText("owner"));
            const bool done = number % 4 == 1;
            if (done)
                reminder->takeValueForKey(Number::numberWithInt(1).get(), *contactsBenchText("submitted"));
            if (ofRoot && !done && hours <= 0)
                ++dueOfRoot;
        }
        context.saveChanges();

        auto tableOf = [&](const char* entity) { return context.model()->entityNamed(*contactsBenchText(entity))->externalName()->utf8(); };
        auto columnOf = [&](const char* entity, const char* attribute) {
            return context.model()->entityNamed(*contactsBenchText(entity))->findAttributeNamed(*contactsBenchText(attribute))->columnName()->utf8();
        };
        const std::string accesses = tableOf("Contacts_FileAccess");
        const std::string files = tableOf("Contacts_File");
        const std::string users = tableOf("_User_");
        openCheckOuts = "SELECT A.*, F.*, U.* FROM " + accesses + " A JOIN " + files + " F ON F." + columnOf("Contacts_File", "txobjectId") + " = A."
            + columnOf("Contacts_FileAccess", "fileId") + " JOIN " + users + " U ON U." + columnOf("_User_", "userId") + " = A."
            + columnOf("Contacts_FileAccess", "userId") + " WHERE A." + columnOf("Contacts_FileAccess", "closed") + " IS NULL";
        dueRemindersOfRoot = "SELECT * FROM " + tableOf("TXSubmission") + " WHERE " + columnOf("TXSubmission", "ownerId") + " = "
            + root->valueForKey(*contactsBenchText("userId"))->description()->utf8() + " AND " + columnOf("TXSubmission", "due") + " < "
            + std::to_string(static_cast<long long>(now->timeIntervalSince1970()) + 60) + " AND " + columnOf("TXSubmission", "submitted") + " IS NULL";
    }

    ContactsBenchFile file_;
};

// The 3 s tick of ROOT's open-file list on screen: the listed rows invalidated, fetched again,
// and the window drawn with what it shows.
void BM_OpenFilesListTick(benchmark::State& state)
{
    auto& file = OpenFilesAndRemindersFile::shared();
    registerResourcesBundleForKey(Quarivo::projectKey());
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    auto list = SRFileAccessController::initWithEditingContext(*context);
    if (!list) {
        state.SkipWithError("the open-file list did not load");
        return;
    }
    list->showMainWin();
    View& content = *list->mainWin()->contentView();
    content.display();
    uint32_t fetches = 0;
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        list->invalidateAndRefetch();
        content.displayIfNeeded();
        fetches = context->fetchCounter() - before;
    }
    const size_t listed = list->displayGroup()->displayedObjects().count();
    if (listed != storedFiles)
        state.SkipWithError("the list does not show every open check-out");
    state.counters["fetches"] = fetches;
    state.counters["rows"] = listed;
    list->mainWin()->close();
}
BENCHMARK(BM_OpenFilesListTick)->Unit(benchmark::kMillisecond);

void BM_OpenFilesAnchorSelectOpenCheckOuts(benchmark::State& state)
{
    auto& file = OpenFilesAndRemindersFile::shared();
    for (auto _ : state)
        if (file.selectRows(file.openCheckOuts) != storedFiles)
            state.SkipWithError("the SELECT missed rows");
}
BENCHMARK(BM_OpenFilesAnchorSelectOpenCheckOuts)->Unit(benchmark::kMillisecond);

void checkDueReminders(benchmark::State& state, size_t due)
{
    const size_t expected = OpenFilesAndRemindersFile::shared().dueOfRoot;
    if (due != expected)
        state.SkipWithError(("found " + std::to_string(due) + " of ROOT's " + std::to_string(expected) + " open reminders of the past").c_str());
}

// ROOT's due reminders as the resubmissions window's 300 s check asks them of its context.
void BM_DueRemindersOf10000(benchmark::State& state)
{
    auto& file = OpenFilesAndRemindersFile::shared();
    registerResourcesBundleForKey(Quarivo::projectKey());
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    auto window = SRSubmissionsController::initWithEditingContext(*context);
    if (!window) {
        state.SkipWithError("the resubmissions window did not load");
        return;
    }
    size_t due = 0;
    uint32_t fetches = 0;
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        due = window->dueSubmissions()->count();
        fetches = context->fetchCounter() - before;
    }
    checkDueReminders(state, due);
    state.counters["fetches"] = fetches;
    state.counters["rows"] = due;
}
BENCHMARK(BM_DueRemindersOf10000)->Unit(benchmark::kMillisecond);

// The same on a fresh log-on, as at the first check after logging on: every reminder made anew.
void BM_DueRemindersOf10000FirstAsk(benchmark::State& state)
{
    auto& file = OpenFilesAndRemindersFile::shared();
    registerResourcesBundleForKey(Quarivo::projectKey());
    size_t due = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = file.logOn();
        auto window = SRSubmissionsController::initWithEditingContext(*connection->editingContext());
        if (!window) {
            state.SkipWithError("the resubmissions window did not load");
            return;
        }
        state.ResumeTiming();
        due = window->dueSubmissions()->count();
        state.PauseTiming();
        window = nullptr;
        connection = nullptr;
        state.ResumeTiming();
    }
    checkDueReminders(state, due);
    state.counters["rows"] = due;
}
BENCHMARK(BM_DueRemindersOf10000FirstAsk)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DueRemindersAnchorSelect(benchmark::State& state)
{
    auto& file = OpenFilesAndRemindersFile::shared();
    size_t due = 0;
    for (auto _ : state)
        due = file.selectRows(file.dueRemindersOfRoot);
    if (due != file.dueOfRoot)
        state.SkipWithError(("the SELECT found " + std::to_string(due) + " of " + std::to_string(file.dueOfRoot) + " reminders").c_str());
}
BENCHMARK(BM_DueRemindersAnchorSelect)->Unit(benchmark::kMillisecond);

} // namespace
