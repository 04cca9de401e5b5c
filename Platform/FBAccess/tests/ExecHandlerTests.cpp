/*
 * Takes databases through creation, stop, restart, kill and deletion with an exec handler,
 * checking the status after the steps that change it. The statuses seen are 2 for running, 0 for
 * stopped and -1 for a database that is unknown or whose server cannot be reached. The last test
 * needs no server and checks only how names are shortened.
 */
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/FBAccess/tests/FBAccessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FBExecHandler, DatabasesAreCreatedStoppedStartedAndDeleted)
{
    ASSERT_POSTGRES_CLUSTER();
    auto handler = FBExecHandler::handlerForHost(*utf8Text("127.0.0.1"));
    ASSERT_TRUE(handler) << FBExecHandler::errorMessage()->utf8();
    auto name = utf8Text(PostgresTestCluster::freshDatabaseName("lifecycle"));
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), -1);
    EXPECT_FALSE(handler->startDatabaseNamed(*name)) << "an unknown database is created only when asked to";
    EXPECT_FALSE(handler->deleteDatabaseNamed(*name));
    // "-create" makes the difference to the refused start above; it is recognised after another
    // option too.
    EXPECT_TRUE(handler->startDatabaseNamed(*name, utf8Text("-cache=100 -create").get()));
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), 2);
    EXPECT_TRUE(handler->availableDatabases()->objectForKey(*name));

    auto connection = connectionTo(name->utf8());
    ASSERT_TRUE(connection);
    ASSERT_FALSE(connection->createSession(nullptr, *utf8Text("_SYSTEM"), *String::string(), nullptr)->errorsFound());
    EXPECT_FALSE(handler->deleteDatabaseNamed(*name)) << "a running database is not deleted";
    // Stopping goes through the open session and also disconnects it, so the connection has to
    // reconnect once the database runs again.
    auto stopped = connection->stopDatabase();
    EXPECT_FALSE(stopped->errorsFound()) << errorsOf(*stopped);
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), 0);
    EXPECT_FALSE(FBDatabaseConnection::connectToDatabaseNamed(*name, *utf8Text("127.0.0.1"), *String::string()))
        << "a stopped database refuses sessions";
    EXPECT_FALSE(FBDatabaseConnection::errorMessage()->utf8().empty());

    EXPECT_TRUE(handler->startDatabaseNamed(*name));
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), 2);
    EXPECT_TRUE(connection->reconnect());
    // Killing leads to the same status 0 as stopping, which lets the deletion refused earlier
    // succeed.
    EXPECT_TRUE(handler->killDatabaseNamed(*name));
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), 0);
    EXPECT_TRUE(handler->deleteDatabaseNamed(*name));
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), -1);
}

TEST(FBExecHandler, UnreadableStatusIsNotDeterminedRatherThanStopped)
{
    ASSERT_POSTGRES_CLUSTER();
    auto handler = FBExecHandler::handlerForHost(*utf8Text("127.0.0.1"));
    ASSERT_TRUE(handler);
    auto name = utf8Text(createTestDatabase("unreadable"));
    ASSERT_EQ(handler->statusForDatabaseNamed(*name), 2);
    // Port 1 on the loopback answers nobody: the server is out of reach.
    std::string port = getenv("PGPORT");
    // The variable applies to the whole process, so it is put back below. The checks in between
    // are EXPECTs, which do not leave the test early and skip that. The existing handler must
    // notice the change as well.
    setenv("PGPORT", "1", 1);
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), -1);
    EXPECT_FALSE(handler->availableDatabases());
    EXPECT_FALSE(FBExecHandler::handlerForHost(*utf8Text("127.0.0.1")));
    EXPECT_FALSE(FBExecHandler::errorMessage()->utf8().empty());
    setenv("PGPORT", port.c_str(), 1);
    EXPECT_EQ(handler->statusForDatabaseNamed(*name), 2);
}

TEST(FBExecHandler, CompactNamesDropFoldersAndTheExtension)
{
    // Only the extension ".fb" is dropped; ".db" stays part of the name.
    EXPECT_EQ(FBExecHandler::compactDatabaseName(*utf8Text("/Databases/Shop.fb"))->utf8(), "Shop");
    EXPECT_EQ(FBExecHandler::compactDatabaseName(*utf8Text("Shop"))->utf8(), "Shop");
    EXPECT_EQ(FBExecHandler::compactDatabaseName(*utf8Text("Shop.db"))->utf8(), "Shop.db");
}

} // namespace
