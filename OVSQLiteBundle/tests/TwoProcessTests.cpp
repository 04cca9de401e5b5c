// Two processes on one SQLite file, each a client program logged on through its own database
// connection: saves wait for each other instead of failing, keys never collide, and document
// numbers stay unique and without gaps.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How long both clients insert at once.
constexpr int ContentionSeconds = 30;

// A database file with the object store's tables and the "TXState" row "shared" (numValue 0).
class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Shared.sqlite";
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto dictionary = connectionDictionary({{"databaseName", text("Shared").get()}, {"pathToDatabase", file.get()},
            {"userName", text("root").get()}, {"password", text("").get()}});
        auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(*dictionary, true);
        ASSERT_TRUE(connection);
        endOfEvent();
        runInFile(*file, "INSERT INTO TXSTATE (TXSTATEID, KEY, NUMVALUE) VALUES (1, 'shared', 0)");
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
    auto printed = runClients({{"inserts", seconds, "a"}, {"inserts", seconds, "b"}});
    std::set<std::string> keys;
    size_t saves = 0;
    for (const auto& lines : printed) {
        size_t saved = 0;
        for (const auto& line : lines) {
            if (line.starts_with("saved ")) {
                ++saved;
                EXPECT_TRUE(keys.insert(line.substr(6)).second) << "the key " << line.substr(6) << " was saved twice";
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
