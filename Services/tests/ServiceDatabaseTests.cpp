/*
 * Runs prepared statements and transactions against a SQLite file that the fixture creates anew
 * for each test, with the rows a, b and c under the ids 1 to 3. The tests repeat one and the same
 * SELECT text, directly and through the helper, so that a later use meets whatever an earlier one
 * left behind. Transactions are judged by reading the table again after their block has ended.
 */
#include "Services/Support/ServiceDatabase.h"

#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ServiceDatabaseTest : public ::testing::Test {
protected:
    ServiceDatabaseTest()
    {
        database.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)");
        for (const char* name : {"a", "b", "c"}) {
            ServiceDatabase::Statement(database, "INSERT INTO items (name) VALUES (?1)").bind(1, std::string_view(name)).step();
        }
    }
    ~ServiceDatabaseTest() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> namesAbove(int64_t id)
    {
        std::vector<std::string> names;
        ServiceDatabase::Statement select(database, "SELECT name FROM items WHERE id > ?1 ORDER BY id");
        select.bind(1, id);
        while (select.step())
            names.push_back(select.text(0));
        return names;
    }

    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so the destructor has to remove the folder: CREATE TABLE would fail on a
    // file that already has the table.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ServiceDatabase-" + std::to_string(getpid()));
    // The comma expression creates the folder before the path is handed on, and it needs `folder`
    // to be declared first, as members are initialised in order of declaration.
    ServiceDatabase database {(std::filesystem::create_directories(folder), folder / "Items.sqlite").string()};
};

// A statement is prepared once and used again: each use starts from its first row without the
// former bindings, also after an iteration that stopped early, and a use of the same statement
// inside another is a statement of its own.
TEST_F(ServiceDatabaseTest, AStatementUsedAgainStartsAfreshAndNestedUsesDoNotMeet)
{
    {
        ServiceDatabase::Statement select(database, "SELECT name FROM items WHERE id > ?1 ORDER BY id");
        select.bind(1, int64_t(0));
        // One step of three, so the block ends in the middle of the iteration with 0 still bound.
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.text(0), "a");
    }
    {
        ServiceDatabase::Statement select(database, "SELECT name FROM items WHERE id > ?1 ORDER BY id");
        // A binding kept from the block above would make this step find "a".
        ASSERT_FALSE(select.step()) << "an unbound parameter is NULL, so no row is above it";
    }
    EXPECT_EQ(namesAbove(1), (std::vector<std::string> {"b", "c"}));

    std::vector<std::string> pairs;
    ServiceDatabase::Statement outer(database, "SELECT name FROM items WHERE id > ?1 ORDER BY id");
    outer.bind(1, int64_t(1));
    while (outer.step()) {
        // The outer loop stands on b, then c, while the inner query for ids above 2 finds just c,
        // which gives "bc" and "cc".
        for (const auto& inner : namesAbove(2))
            pairs.push_back(outer.text(0) + inner);
    }
    EXPECT_EQ(pairs, (std::vector<std::string> {"bc", "cc"}));
    EXPECT_EQ(namesAbove(0), (std::vector<std::string> {"a", "b", "c"})) << "the nested use left the kept statement free";
}

// Begin and commit are kept statements too; a failed preparation keeps nothing.
TEST_F(ServiceDatabaseTest, ATransactionEndsWithItsCommitOrIsRolledBack)
{
    {
        ServiceDatabase::Transaction transaction(database);
        ServiceDatabase::Statement(database, "INSERT INTO items (name) VALUES ('d')").step();
    }
    EXPECT_EQ(namesAbove(0), (std::vector<std::string> {"a", "b", "c"})) << "rolled back without a commit";
    EXPECT_THROW(ServiceDatabase::Statement(database, "SELECT nothing FROM nowhere"), Exception);
    {
        ServiceDatabase::Transaction transaction(database);
        ServiceDatabase::Statement(database, "INSERT INTO items (name) VALUES ('d')").step();
        transaction.commit();
    }
    // The committed d gets id 4, the highest id plus one; a d surviving from the first block would
    // appear here as a second one.
    EXPECT_EQ(namesAbove(2), (std::vector<std::string> {"c", "d"}));
}

} // namespace
