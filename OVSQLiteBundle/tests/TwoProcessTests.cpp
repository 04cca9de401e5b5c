// Two processes on one SQLite file, each a client program logged on through its own database
// connection: saves wait for each other instead of failing, keys never collide, and document
// numbers stay unique and without gaps.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How long both clients insert at once, from the moment both are logged on.
constexpr int ContentionSeconds = 4;

// A database file with the object store's tables and the "TXState" row "shared" (numValue 0).
class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Shared.sqlite";
        createStore(*file);
        runInFile(*file, "INSERT INTO TXSTATE (TXSTATEID, KEY, NUMVALUE) VALUES (1, 'shared', 0)");
    }

    // A database file with the object store's tables.
    static void createStore(const String& path)
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto dictionary = connectionDictionary({{"databaseName", text("Shared").get()}, {"pathToDatabase", &path},
            {"userName", text("root").get()}, {"password", text("").get()}});
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
        ASSERT_TRUE(connection);
        endOfEvent();
    }

    // Runs the client program once per argument list, all at the same time; the lines each printed.
    std::vector<std::vector<std::string>> runClients(const std::vector<std::vector<std::string>>& argumentLists)
    {
        std::vector<Ref<Task>> clients;
        for (const auto& arguments : argumentLists) {
            auto list = MutableArray::array();
            list->addObject(file.get());
            for (const auto& argument : arguments)
                list->addObject(text(argument.c_str()).get());
            auto task = make<Task>();
            task->setLaunchPath(text(SQLITE_CLIENT_PROGRAM));
            task->setArguments(list);
            task->setCapturesStandardOutput(true);
            std::string error;
            EXPECT_TRUE(task->launch(&error)) << error;
            clients.push_back(task);
        }
        std::vector<std::vector<std::string>> printed;
        for (auto& client : clients) {
            client->waitUntilExit();
            EXPECT_EQ(client->terminationStatus(), 0);
            auto output = client->standardOutputData();
            std::istringstream lines(output ? std::string(reinterpret_cast<const char*>(output->bytes()), output->length()) : std::string());
            printed.emplace_back();
            for (std::string line; std::getline(lines, line);)
                printed.back().push_back(line);
        }
        return printed;
    }

    ScratchFolder folder;
    Ref<String> file;
    LogCapture log;
};

} // namespace

TEST_F(TwoProcessTest, InsertingIntoOneTableAtOnceEverySaveSucceedsOrMeetsAConflictAndNoKeyCollides)
{
    const auto seconds = std::to_string(ContentionSeconds);
    auto printed = runClients({{"inserts", seconds, "a", "b"}, {"inserts", seconds, "b", "a"}});
    std::set<std::string> keys;
    // The shared row's count each save left, and which client saved it.
    std::map<long long, size_t> counters;
    size_t saves = 0;
    for (size_t client = 0; client < printed.size(); ++client) {
        size_t saved = 0;
        for (const auto& line : printed[client]) {
            std::istringstream words(line);
            std::string word, key;
            long long count = 0;
            if (words >> word >> key >> count && word == "saved") {
                ++saved;
                EXPECT_TRUE(keys.insert(key).second) << "the key " << key << " was saved twice";
                EXPECT_TRUE(counters.emplace(count, client).second) << "two saves left the shared row at " << count;
            } else {
                EXPECT_EQ(line, "conflict") << "a save failed otherwise";
            }
        }
        EXPECT_GT(saved, 0u) << "each client saved";
        saves += saved;
    }
    const auto count = std::to_string(saves);
    EXPECT_EQ(rowsInFile(*file, "SELECT count(*) FROM TXSTATE WHERE KEY LIKE 'a-%' OR KEY LIKE 'b-%'"),
        (std::vector<std::vector<std::string>> {{count}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT NUMVALUE FROM TXSTATE WHERE KEY = 'shared'"), (std::vector<std::vector<std::string>> {{count}}))
        << "every save counted once on the shared row: no change was lost";
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters.begin()->first, 1);
    EXPECT_EQ(counters.rbegin()->first, static_cast<long long>(counters.size())) << "the counts saved run from 1 without gaps";
    size_t turns = 0;
    for (auto at = counters.begin(); std::next(at) != counters.end(); ++at)
        turns += at->second != std::next(at)->second;
    EXPECT_GE(turns, 2u) << "the clients' saves alternated: both saved while the other did";
}

TEST_F(TwoProcessTest, DocumentsSavedByTwoProcessesAreNumberedOneToNWithoutGapOrRepetition)
{
    constexpr int PerProcess = 100;
    auto printed = runClients({{"numbers", std::to_string(PerProcess)}, {"numbers", std::to_string(PerProcess)}});
    std::vector<int> numbers;
    for (const auto& lines : printed)
        for (const auto& line : lines) {
            ASSERT_TRUE(line.starts_with("number ") && line != "number nil") << line;
            numbers.push_back(std::stoi(line.substr(7)));
        }
    ASSERT_EQ(numbers.size(), 2u * PerProcess);
    std::sort(numbers.begin(), numbers.end());
    for (size_t index = 0; index < numbers.size(); ++index)
        ASSERT_EQ(numbers[index], static_cast<int>(index) + 1);
    EXPECT_EQ(rowsInFile(*file, "SELECT count(DISTINCT KEY) FROM TXSTATE WHERE KEY <> 'shared'"),
        (std::vector<std::vector<std::string>> {{std::to_string(2 * PerProcess)}})) << "every number is saved with its document";
}

// Each process has two databases open; every document is numbered by its own database's counter,
// so both files count from 1 without gap or repetition, also after one process closed the second.
TEST_F(TwoProcessTest, TwoOpenDatabasesNumberTheirDocumentsEachFromItsOwnCounter)
{
    constexpr int PerProcess = 20;
    auto other = folder / "Other.sqlite";
    createStore(*other);
    auto printed = runClients({{"two", other->utf8(), std::to_string(PerProcess)}, {"two", other->utf8(), std::to_string(PerProcess)}});
    std::map<std::string, std::vector<int>> numbers;
    for (const auto& lines : printed)
        for (const auto& line : lines) {
            ASSERT_TRUE(line.size() > 9 && line.substr(1, 8) == " number " && line.substr(9) != "nil") << line;
            numbers[line.substr(0, 1)].push_back(std::stoi(line.substr(9)));
        }
    const std::map<std::string, size_t> expectedCounts {{"A", 2 * PerProcess + 2}, {"B", 2 * PerProcess}};
    for (auto& [database, drawn] : numbers) {
        ASSERT_EQ(drawn.size(), expectedCounts.at(database)) << database;
        std::sort(drawn.begin(), drawn.end());
        for (size_t index = 0; index < drawn.size(); ++index)
            ASSERT_EQ(drawn[index], static_cast<int>(index) + 1) << database;
    }
    EXPECT_EQ(rowsInFile(*other, "SELECT count(DISTINCT KEY) FROM TXSTATE"), (std::vector<std::vector<std::string>> {{std::to_string(2 * PerProcess)}}));
}

// Another process moves a string to another module; a refetch here, and a fetch that reads the
// row again, lead the string's to-one relationship to the new module.
TEST_F(TwoProcessTest, AToOneKeyChangedByAnotherProcessLeadsToTheNewDestinationAfterARefetch)
{
    runInFile(*file, "INSERT INTO TXMODULE (TXMODULEID, NAME) VALUES (1, 'First'), (2, 'Second')");
    runInFile(*file, "INSERT INTO TXLOCALIZEDSTRING (TXLOCALIZEDSTRINGID, KEY, LANGUAGEID, BACKTOTXMODULELOCALIZEDSTRINGSID) VALUES (1, 'greeting', 1, 1)");
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*connectionDictionary({{"databaseName", text("Shared").get()},
        {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}), false);
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    auto string = context.objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("TXLocalizedString"));
    ASSERT_TRUE(string);
    auto moduleName = [&] { return textOfValue(string->valueForKeyPath(*text("backTo_TXModule_localizedStrings.name")).get()); };
    ASSERT_EQ(moduleName(), "First");
    endOfEvent();

    EXPECT_EQ(runClients({{"retarget", "1", "2"}}), (std::vector<std::vector<std::string>> {{"retargeted"}}));
    context.refetch();
    EXPECT_EQ(moduleName(), "Second") << "after a refetch";
    endOfEvent();

    EXPECT_EQ(runClients({{"retarget", "1", "1"}}), (std::vector<std::vector<std::string>> {{"retargeted"}}));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("TXLocalizedString").get(), nullptr, nullptr);
    ASSERT_EQ(context.objectsWithFetchSpecification(*specification, true, 2)->count(), 1u);
    EXPECT_EQ(moduleName(), "First") << "after a fetch read the row again";
    endOfEvent();
}
