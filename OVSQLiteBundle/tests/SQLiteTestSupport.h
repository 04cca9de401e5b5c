#pragma once

// What the SQLite adaptor tests share: the adaptor loaded as the system loads it, a private
// folder for database files, channels opened on files there, a small article model, and reading
// a database file with SQLite directly, apart from the adaptor.

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

inline std::vector<std::string> textsOf(const Array* values)
{
    std::vector<std::string> texts;
    for (const auto& value : values ? values->elements() : Array::Elements {})
        texts.push_back(textOfValue(value.get()));
    return texts;
}

// The adaptor bundle of the build's bundles folder, loaded once.
inline void loadSQLiteAdaptor()
{
    ASSERT_TRUE(OVAdaptorManager::sharedManager().bundleDic()->objectForKey("SQLite")) << "OVSQLiteBundle.bundle is not loaded";
}

inline Ref<Dictionary> connectionDictionary(std::initializer_list<std::pair<const char*, const String*>> entries)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("SQLite"_s.get(), "adaptorName");
    for (const auto& [key, value] : entries)
        if (value)
            dictionary->setObjectForKey(const_cast<String*>(value), key);
    return dictionary;
}

// A channel on the file, for the user with the password; with createSchema the file is made when
// missing.
inline Ref<OVDatabaseChannel> openChannel(const String& file, const char* user = "root", const char* password = "",
    bool createSchema = true)
{
    return OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"databaseName", text("Shop").get()},
        {"pathToDatabase", &file}, {"userName", text(user).get()}, {"password", text(password).get()}}), createSchema);
}

// The users entity and "Test_Article", an entity of ten columns: key, texts, money, counts,
// a float, dates and data.
inline Ref<OVModel> articleModel()
{
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    typedAttribute(*user, "password", "String");
    user->setIsMetaEntity(true);
    auto article = tableEntity(*model, "Test_Article", "TEST_ARTICLE");
    typedAttribute(*article, "name", "String");
    typedAttribute(*article, "code", "ShortString");
    typedAttribute(*article, "note", "Text");
    typedAttribute(*article, "price", "Money");
    typedAttribute(*article, "stock", "Integer");
    typedAttribute(*article, "weight", "Float");
    typedAttribute(*article, "delivered", "Date");
    typedAttribute(*article, "changed", "DateTime");
    typedAttribute(*article, "picture", "Data");
    return model;
}

// The rows of a statement run on the file with SQLite directly, each value as text ("NULL" for
// NULL). Like any other connection it waits while the program's connections hold the file's lock
// (opening and closing a write-ahead log takes it for a moment).
inline std::vector<std::vector<std::string>> rowsInFile(const String& file, const char* sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.utf8().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row.emplace_back(value ? value : "NULL");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Runs the statements on the file with SQLite directly, as another program would.
inline void runInFile(const String& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.utf8().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A channel on a new database file of that name in a private folder.
class SQLiteFileTest : public ::testing::Test {
protected:
    explicit SQLiteFileTest(const char* fileName = "Shop.sqlite") : fileName_(fileName) {}

    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / fileName_;
        channel = openChannel(*file);
        ASSERT_TRUE(channel);
    }

    ScratchFolder folder;
    Ref<String> file;
    Ref<OVDatabaseChannel> channel;

private:
    const char* fileName_;
};
