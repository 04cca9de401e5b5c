// The file depot on 50,000 stored files of 200 users and 2,000 folders, in an SQLite file that holds
// the program's imported model: the access check of one user (goal: at most 500 ms), a refresh of
// the Folders form's browser (the context refetched, the browser's columns computed and drawn with
// the selection kept; goal: at most 50 ms) and the file search for "*x*". Each beside its anchor,
// the same SELECTs through the sqlite3 API on the same file. The counter "fetches" is the number
// of fetches the timed step made, "rows" what it found.
// Run: build-bench/bin/TessarineBench --benchmark_filter=FileDepot
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Tessarine/bench/ContactsBenchFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileAccessCheck.h"
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These sizes are tied together by the arithmetic below. depotUsers is a multiple of five, the
// number of guard kinds, so each owner's files all carry one guard; depotFiles must be a multiple
// of the 5,000 files that fill() saves at a time.
constexpr int depotUsers = 200;
constexpr int teamMembers = 100;
constexpr int depotFiles = 50000;
constexpr int topFolders = 400;
constexpr int subFoldersEach = 4;
// USER7 lies below teamMembers and so reads through the group "Team". Its own files are 7, 207,
// 407 and so on, which all have guard 2, and it is the grantee of 50 files of guard 4.
constexpr int checkedUser = 7;
// The names "Bericht <n>" hold no "x", so the extension alone decides whether the search for "*x*"
// finds a file: docx, xlsx and txt match, pdf does not.
const char* const extensions[] = {"pdf", "docx", "xlsx", "txt", "eml"};

// How file n is guarded: 0 no privileges (anybody reads), 1 the owner alone, 2 the owner and the
// group "Team", 3 anybody reads, 4 the owner and the user a privilege row grants reading.
int guardOf(int file) { return file % 5; }
// As 200 is divisible by five, a file's guard equals its owner's number modulo five: file 207
// belongs to user 7 and has guard 2, as 207 % 5 and 7 % 5 are both 2.
int ownerOf(int file) { return file % depotUsers; }
// File 24 gives 24 / 5 = 4, plus 3 is user 7, while its owner is user 24. Among the files of guard
// 4 the grantee is not the owner: the two numbers would have to agree modulo 200, which their
// difference, being odd there, rules out.
int granteeOf(int file) { return (file / 5 + 3) % depotUsers; }

// The expected answer, worked out from the numbers alone and without the database, so that the
// program's access check can be compared with it. It must change together with the privileges,
// group and rows that fill() writes.
bool readableBy(int file, int user)
{
    switch (guardOf(file)) {
    case 0:
    case 3:
        return true;
    case 2:
        return ownerOf(file) == user || user < teamMembers;
    case 4:
        return ownerOf(file) == user || granteeOf(file) == user;
    default:
        return ownerOf(file) == user;
    }
}

// The program's database with the users "USER<n>" (the first hundred in the group "Team"), ten
// categories, the files "Bericht <n>.<extension>" and the folders "Ordner <n>", each with four
// sub-folders: made once for the whole run.
class FileDepotFile {
public:
    // The file is made on the first call, which each benchmark makes before its timing loop, so
    // the long fill is not timed. If the constructor throws, the static stays unset and the next
    // call starts again with a new object and counts from zero.
    static FileDepotFile& shared()
    {
        static FileDepotFile file;
        return file;
    }

    // Each call gives a log-on with its own editing context. The caller must hold the connection
    // for as long as it uses the context's bare pointer.
    Ref<OVDatabaseConnection> logOn() const { return file_.logOn(); }
    size_t selectRows(const std::string& sql) const { return file_.selectRows(sql); }

    // The anchors' SELECTs: those of the access check of the checked user, of all folders, and of
    // the files an "x" lies in the name or extension of.
    std::vector<std::string> accessCheck;
    // Both SELECTs join the objects' table, so that a row brings the columns of the record and of
    // its object, as the program needs them to make the object.
    std::string folders;
    std::string filesWithX;
    // Counted by fill() while it writes the files: 10,000 each of guards 0, 2 and 3 and the 50
    // granted ones make 30,050 for USER7.
    size_t readableByChecked = 0;
    // The files whose full name holds an "x": 50,000 less the 13,333 with the extension pdf, which
    // leaves 36,667.
    size_t withX = 0;

private:
    // The application must exist before the first log-on, and the filling must be saved before the
    // file is opened for reading.
    FileDepotFile()
    {
        ensureOffscreenApplication();
        fill();
        file_.openForReading();
    }

    // Writes in three stages, each on log-ons of its own: users, group and categories; then the
    // files in parts; then the folders. The anchors' SELECTs are put together last, from the model
    // and the key of the checked user.
    void fill()
    {
        // Kept outside the block because the keys are needed after its log-on has ended. They
        // stand in the order of the user numbers, so userKeys[checkedUser] is the key of USER7.
        std::vector<Ref<Object>> userKeys;
        {
            auto connection = logOn();
            auto& context = *connection->editingContext();
            auto team = contactsBenchInsertedObject(context, "TXGroup");
            team->takeValueForKey(contactsBenchText("Team").get(), *contactsBenchText("name"));
            std::vector<Ref<OVObject>> users;
            for (int user = 0; user < depotUsers; ++user) {
                users.push_back(contactsBenchInsertedObject(context, "_User_"));
                users.back()->takeValueForKey(contactsBenchText(fmt::format("USER{}", user)).get(), *contactsBenchText("username"));
                if (user < teamMembers) {
                    // The membership is a record of its own between group and user: it points to
                    // the user here and is joined to the group on both sides below.
                    auto membership = contactsBenchInsertedObject(context, "TXGroup_users");
                    membership->takeValueForKey(users.back().get(), *contactsBenchText("_user_"));
                    team->addObjectToBothSidesOfRelationshipWithKey(membership.get(), *contactsBenchText("txgroup_users"));
                }
            }
            for (int category = 0; category < 10; ++category)
                contactsBenchInsertedObject(context, "Contacts_FileCategory")
                    ->takeValueForKey(contactsBenchText(fmt::format("Kategorie {}", category)).get(), *contactsBenchText("denotation"));
            context.saveChanges();
            for (const auto& user : users)
                userKeys.push_back(user->primaryKey());
        }

        // Every part gets a new log-on, so no single context has to hold all 50,000 new files. The
        // inner loop runs a full part without looking at depotFiles; a total that is not a
        // multiple of 5,000 would write too many files.
        constexpr int part = 5000;
        for (int first = 0; first < depotFiles; first += part) {
            auto connection = logOn();
            auto& context = *connection->editingContext();
            // Objects belong to the context that made them, so users, categories and the group are
            // fetched again for each part.
            Ref<Array> users = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(contactsBenchText("_User_").get(), nullptr, nullptr));
            Ref<Array> categories = context.objectsWithFetchSpecification(
                *OVFetchSpecification::fetchSpecificationWithEntityName(contactsBenchText("Contacts_FileCategory").get(), nullptr, nullptr));
            // Searches by name because the fetch asks for no order, so a position in the array
            // says nothing about the user's number. The returned bare pointer stays good as long
            // as the array holds the user.
            auto userNumbered = [&](int number) -> OVObject* {
                const Ref<String> name = contactsBenchText(fmt::format("USER{}", number));
                for (const auto& user : *users)
                    if (user->valueForKey(*contactsBenchText("username"))->isEqual(name.get()))
                        return static_cast<OVObject*>(user.get());
                throw std::runtime_error("a user is missing");
            };
            Ref<OVObject> team = context.objectForEntityName(*contactsBenchText("TXGroup"), *contactsBenchText("name"), contactsBenchText("Team").get());
            for (int number = first; number < first + part; ++number) {
                auto file = contactsBenchInsertedObject(context, "Contacts_File");
                file->takeValueForKey(contactsBenchText(fmt::format("Bericht {}", number)).get(), *contactsBenchText("name"));
                // Every fifth file is a txt; the others go by the remainder of three. File 10
                // becomes txt, file 7 docx (7 % 3 = 1) and file 9 pdf (9 % 3 = 0). The name built
                // for withX below repeats this choice and must stay the same.
                file->takeValueForKey(contactsBenchText(extensions[number % 5 == 0 ? 3 : number % 3]).get(), *contactsBenchText("extension"));
                file->takeValueForKey(userNumbered(ownerOf(number)), *contactsBenchText("owner"));
                file->takeValueForKey(categories->objectAtIndex(static_cast<size_t>(number % 10)), *contactsBenchText("category"));
                const int guard = guardOf(number);
                // Indexed by the guard. The first entry is not used, since guard 0 stores null
                // instead. Guards 1 and 4 share one value: only the privilege row added below
                // tells them apart.
                const int privileges[] = {0, 448, 456, 449, 448};
                file->takeValueForKey(guard == 0 ? nullptr : Number::numberWithInt(privileges[guard]).get(), *contactsBenchText("privileges"));
                // The group is set for guard 2 alone and cleared for the others, so that
                // membership in "Team" opens no further files.
                file->takeValueForKey(guard == 2 ? team.get() : nullptr, *contactsBenchText("group"));
                if (guard == 4) {
                    auto row = contactsBenchInsertedObject(context, "Contacts_FilePrivilege");
                    row->takeValueForKey(userNumbered(granteeOf(number)), *contactsBenchText("user"));
                    row->takeValueForKey(Number::numberWithInt(0).get(), *contactsBenchText("accesslevel"));
                    file->addObjectToBothSidesOfRelationshipWithKey(row.get(), *contactsBenchText("filePrivileges"));
                }
                // Both expected counts are taken in the loop that writes the files, so they cover
                // exactly the files written.
                readableByChecked += readableBy(number, checkedUser) ? 1 : 0;
                const std::string filename = fmt::format("Bericht {}.{}", number, extensions[number % 5 == 0 ? 3 : number % 3]);
                withX += filename.find('x') != std::string::npos ? 1 : 0;
            }
            context.saveChanges();
        }

        auto connection = logOn();
        auto& context = *connection->editingContext();
        for (int top = 0; top < topFolders; ++top) {
            auto folder = contactsBenchInsertedObject(context, "Contacts_FileFolder");
            folder->takeValueForKey(contactsBenchText(fmt::format("Ordner {}", top)).get(), *contactsBenchText("name"));
            for (int sub = 0; sub < subFoldersEach; ++sub) {
                auto child = contactsBenchInsertedObject(context, "Contacts_FileFolder");
                child->takeValueForKey(contactsBenchText(fmt::format("Unterordner {}.{}", top, sub)).get(), *contactsBenchText("name"));
                folder->addObjectToBothSidesOfRelationshipWithKey(child.get(), *contactsBenchText("subFolders"));
            }
        }
        context.saveChanges();

        // Table and column names are taken from the model, so the SELECTs follow its mapping. The
        // lambdas use the context of the last log-on, which lives until fill() returns.
        auto entity = [&](const char* name) { return context.model()->entityNamed(*contactsBenchText(name)); };
        auto tableOf = [&](const char* name) { return entity(name)->externalName()->utf8(); };
        auto columnOf = [&](const char* name, const char* attribute) {
            auto* found = entity(name)->findAttributeNamed(*contactsBenchText(attribute)).get();
            if (!found)
                throw std::runtime_error(std::string(name) + " has no attribute " + attribute);
            return found->columnName()->utf8();
        };
        // The rights of every object (owner, group, privileges) lie in the objects' table, joined
        // by the object's key.
        const std::string objectKey = columnOf("TXObject", "txobjectId");
        // The join is by the object's key on both sides, so each record gives one row.
        auto withRights = [&](const char* entityName) {
            return tableOf(entityName) + " T JOIN " + tableOf("TXObject") + " O ON O." + objectKey + " = T." + columnOf(entityName, "txobjectId");
        };
        // Ends in the middle of the condition, at "O.", so whatever is appended must begin with a
        // column of the objects' table.
        const std::string files = "SELECT T.*, O.* FROM " + withRights("Contacts_File") + " WHERE O.";
        const std::string user = userKeys[checkedUser]->description()->utf8();
        const std::string privilegesColumn = columnOf("TXObject", "privileges");
        // Three questions: the user's own files together with those without privileges, the
        // privilege rows granted to the user, and the files that have privileges. UNION drops a
        // row that both halves of the first would give.
        accessCheck = {
            files + columnOf("TXObject", "ownerId") + " = " + user + " UNION " + files + privilegesColumn + " IS NULL",
            "SELECT T.*, O.* FROM " + withRights("Contacts_FilePrivilege") + " WHERE T." + columnOf("Contacts_FilePrivilege", "userId") + " = " + user,
            files + privilegesColumn + " IS NOT NULL",
        };
        folders = "SELECT T.*, O.* FROM " + withRights("Contacts_FileFolder");
        // Asking name and extension apart is enough, since a single letter cannot span the dot
        // between them. A file matching in both still gives one row. SQLite's LIKE ignores the
        // case of ASCII letters, which changes nothing here as the names hold no capital "X".
        filesWithX = "SELECT T.*, O.* FROM " + withRights("Contacts_File") + " WHERE T." + columnOf("Contacts_File", "name") + " LIKE '%x%' OR T."
            + columnOf("Contacts_File", "extension") + " LIKE '%x%'";
    }

    ContactsBenchFile file_;
};

// Lets the run loop do what is waiting and stops as soon as a pass reports nothing done. The limit
// of 20 passes keeps work that renews itself from holding the benchmark forever.
void runEndOfEvent()
{
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.0); ++pass) {
    }
}

// Looks the user up in the given context, so it must be asked again after each log-on. The callers
// check for a null answer.
Ref<OVObject> checkedUserIn(OVEditingContext& context)
{
    return context.objectForEntityName(*contactsBenchText("_User_"), *contactsBenchText("username"), contactsBenchText(fmt::format("USER{}", checkedUser)).get());
}

// The access check of USER7 over every file, as Access Check runs it without a category.
void BM_FileDepotAccessCheckOf50000(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    // One log-on serves all iterations, so later ones can meet files that the context already
    // holds; the benchmark after this one measures the first ask instead.
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    Ref<OVObject> user = checkedUserIn(*context);
    if (!user) {
        state.SkipWithError("the checked user is missing");
        return;
    }
    size_t found = 0;
    uint32_t fetches = 0;
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        found = contactsFilesReadableByUser(*context, *user, nullptr)->count();
        // Set anew in each iteration, so the counter reports the fetches of the last one, not a
        // sum.
        fetches = context->fetchCounter() - before;
    }
    // An answer with the wrong count makes the benchmark fail, so a fast but incomplete check does
    // not pass as a good time.
    if (found != file.readableByChecked)
        state.SkipWithError(fmt::format("found {} of {} readable files", found, file.readableByChecked).c_str());
    state.counters["fetches"] = fetches;
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_FileDepotAccessCheckOf50000)->Unit(benchmark::kMillisecond);

// The same on a fresh log-on: every file made anew.
void BM_FileDepotAccessCheckOf50000FirstAsk(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = file.logOn();
        auto* context = connection->editingContext();
        Ref<OVObject> user = checkedUserIn(*context);
        state.ResumeTiming();
        // A missing user counts as zero files, which the comparison after the loop then reports.
        found = user ? contactsFilesReadableByUser(*context, *user, nullptr)->count() : 0;
        state.PauseTiming();
        // The user is let go before the connection whose context it came from. Both go while the
        // timer is paused, so taking down the log-on is not measured.
        user = nullptr;
        connection = nullptr;
        state.ResumeTiming();
    }
    if (found != file.readableByChecked)
        state.SkipWithError(fmt::format("found {} of {} readable files", found, file.readableByChecked).c_str());
    state.counters["rows"] = static_cast<double>(found);
}
// The count is fixed because the library would otherwise choose it by the timed part alone, while
// each iteration also costs an untimed log-on.
BENCHMARK(BM_FileDepotAccessCheckOf50000FirstAsk)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FileDepotAnchorAccessCheckSelects(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    size_t rows = 0;
    for (auto _ : state) {
        // Starts from zero in each iteration, so "rows" is the sum of the three SELECTs of one
        // pass. It includes files the user may not read and is therefore not compared with
        // readableByChecked.
        rows = 0;
        for (const std::string& select : file.accessCheck)
            rows += file.selectRows(select);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FileDepotAnchorAccessCheckSelects)->Unit(benchmark::kMillisecond);

// Searches depth first, the view itself before its subviews, and returns the first browser met, or
// null if the tree has none.
Browser* browserIn(View& view)
{
    if (auto* browser = dynamic_cast<Browser*>(&view))
        return browser;
    for (const auto& subview : view.subviews())
        if (Browser* browser = browserIn(*subview))
            return browser;
    return nullptr;
}

// Forms → Files → Folders with a sub-folder selected: the context refetched (as a revert does),
// the browser's columns computed again with the selection kept, and the window drawn.
void BM_FileDepotFolderBrowserRefreshOf2000(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    auto connection = file.logOn();
    auto* application = as<OVApplicationContext>(connection->editingContext());
    if (!application) {
        state.SkipWithError("the log-on made no application context");
        return;
    }
    // Each step down to the browser is taken only if the one before gave something, so a missing
    // row, form, window or browser all end in the one error below.
    Ref<OVObject> row = application->objectForEntityName(*contactsBenchText("TXForm"), *contactsBenchText("identifier"), contactsBenchText("CONTACTS-FILE-FOLDERS").get());
    Ref<UIForm> form = row ? menuFormFromRow(*row, nullptr) : nullptr;
    auto context = OVFormContext::formContextWithApplicationContext(*application);
    auto controller = form ? FBMarkupController::initWithEditingContext(context.get(), *form) : nullptr;
    Browser* browser = controller && controller->mainWin() ? browserIn(*controller->mainWin()->contentView()) : nullptr;
    if (!browser) {
        state.SkipWithError("the Folders form has no browser");
        return;
    }
    controller->showMainWin();
    runEndOfEvent();
    View& content = *controller->mainWin()->contentView();
    content.display();
    // The order matters: a row can be selected only in a loaded column, and the second column
    // shows the sub-folders of the row selected in the first. Row 200 of the first column is
    // chosen, then the third of its four sub-folders.
    browser->loadColumnZero();
    browser->selectRowInColumn(topFolders / 2, 0);
    browser->addColumn();
    browser->selectRowInColumn(2, 1);
    content.display();
    Cell* chosen = browser->loadedCellAtRowColumn(2, 1);
    if (!chosen) {
        // Counts the loaded cells of the first column for the message, to show whether the top
        // folders or only the sub-folders are missing.
        long rows = 0;
        while (browser->loadedCellAtRowColumn(rows, 0))
            ++rows;
        state.SkipWithError(fmt::format("no sub-folder to select: {} columns, {} rows in the first", browser->numberOfColumns(), rows).c_str());
        return;
    }
    // The text is copied because the refetch may replace the browser's cells; after the loop it is
    // compared by value and the old cell is not touched.
    const std::string selected = chosen->stringValue()->utf8();
    uint32_t fetches = 0;
    for (auto _ : state) {
        const uint32_t before = context->fetchCounter();
        // The refetch alone does not complete a refresh: the run loop has to carry out the work
        // left for the end of the event before drawing. All three steps are timed.
        context->refetch();
        runEndOfEvent();
        content.displayIfNeeded();
        fetches = context->fetchCounter() - before;
    }
    // If the refresh lost the second column or its selection, no cell is found and "(none)" is
    // compared, which fails the benchmark.
    Cell* cell = browser->numberOfColumns() < 2 ? nullptr : browser->loadedCellAtRowColumn(browser->selectedRowInColumn(1), 1);
    const std::string shown = cell ? cell->stringValue()->utf8() : "(none)";
    if (shown != selected)
        state.SkipWithError(fmt::format("the browser shows {} selected, not {}", shown, selected).c_str());
    state.counters["fetches"] = fetches;
    state.counters["rows"] = topFolders;
    // The controller is shut down and the remaining events are run while window, context and
    // connection still exist; the locals then go in reverse order, the connection last.
    controller->shutdown();
    runEndOfEvent();
}
BENCHMARK(BM_FileDepotFolderBrowserRefreshOf2000)->Unit(benchmark::kMillisecond);

void BM_FileDepotAnchorSelectFolders(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    // Expects 400 * (4 + 1) = 2,000 rows, the top folders and their sub-folders, and checks this
    // in every iteration.
    for (auto _ : state)
        if (file.selectRows(file.folders) != topFolders * (subFoldersEach + 1))
            state.SkipWithError("the SELECT missed folders");
}
BENCHMARK(BM_FileDepotAnchorSelectFolders)->Unit(benchmark::kMillisecond);

// Files' search for "*x*" over every file: the database asked by name and extension, the answer
// checked by the whole file name.
void BM_FileDepotSearchAnywhereOf50000(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    auto connection = file.logOn();
    auto* context = connection->editingContext();
    const Ref<String> text = contactsBenchText("*x*");
    size_t found = 0;
    for (auto _ : state) {
        // A new search for each iteration, so building the qualifier is timed too. The qualifier
        // narrows what the database returns, and matching() makes the final choice from it.
        ContactsFileSearch search;
        search.text = text.get();
        Ref<Array> answered = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(contactsBenchText("Contacts_File").get(), search.qualifier(), nullptr));
        found = search.matching(*answered)->count();
    }
    if (found != file.withX)
        state.SkipWithError(fmt::format("found {} of {} files", found, file.withX).c_str());
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_FileDepotSearchAnywhereOf50000)->Unit(benchmark::kMillisecond);

void BM_FileDepotAnchorSelectLikeX(benchmark::State& state)
{
    auto& file = FileDepotFile::shared();
    size_t rows = 0;
    for (auto _ : state)
        rows = file.selectRows(file.filesWithX);
    // The same expected count as for the program's search, which shows that both benchmarks find
    // the same number of files.
    if (rows != file.withX)
        state.SkipWithError(fmt::format("the SELECT found {} of {} files", rows, file.withX).c_str());
}
BENCHMARK(BM_FileDepotAnchorSelectLikeX)->Unit(benchmark::kMillisecond);

} // namespace
