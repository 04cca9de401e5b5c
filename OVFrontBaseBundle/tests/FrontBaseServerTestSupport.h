#pragma once

// What the tests of the FrontBase channels on a server share: the throwaway cluster, channels
// opened as the system opens them, and databases made ready for ROOT through the client library.

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"
#include "Platform/FBAccess/tests/FBAccessTestSupport.h"

// The connection dictionary of the adaptor for the database of the test cluster.
inline Ref<Dictionary> frontBaseConnectionDictionary(const std::string& database, const char* user, const char* password)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("FrontBase"_s.get(), "adaptorName");
    dictionary->setObjectForKey(text(database.c_str()).get(), "databaseName");
    dictionary->setObjectForKey(text(user).get(), "userName");
    dictionary->setObjectForKey(text(password).get(), "password");
    return dictionary;
}

// A channel of the adaptor on the database of the test cluster.
inline Ref<OVDatabaseChannel> frontBaseChannel(const std::string& database, const char* user, const char* password,
    bool createSchema = false, int32_t mode = OVDatabaseChannel::OptimisticMode)
{
    return OVDatabaseChannel::createChannelWithConnectionDic(*frontBaseConnectionDictionary(database, user, password), createSchema, mode);
}

// A fresh database with ROOT (without password) and its schema, and ROOT's channel on it.
inline Ref<OVDatabaseChannel> rootChannelOnFreshDatabase(const char* stem, std::string* databaseName = nullptr,
    int32_t mode = OVDatabaseChannel::OptimisticMode)
{
    std::string database;
    auto prepared = rootSessionOnFreshDatabase(stem, &database);
    if (databaseName)
        *databaseName = database;
    return prepared ? frontBaseChannel(database, "ROOT", "", false, mode) : nullptr;
}

// The rows of a query run through the channel, each value's description; empty when it fails.
inline std::vector<std::vector<std::string>> rowsOfChannel(OVDatabaseChannel& channel, const char* query)
{
    auto expression = OVSQLExpression::expressionForString(*text(query));
    Ref<String> error;
    EXPECT_TRUE(channel.executeSQLExpression(*expression, &error)) << query << ": " << textOfValue(error.get());
    std::vector<std::vector<std::string>> rows;
    auto fetched = channel.fetchRowsWithSQLExpression(*expression);
    for (const auto& row : fetched ? fetched->elements() : Array::Elements {}) {
        rows.emplace_back();
        for (const auto& value : *static_cast<Array*>(row.get()))
            rows.back().push_back(value->description()->utf8());
    }
    channel.finalizeFetch();
    return rows;
}

inline std::string firstValueText(OVDatabaseChannel& channel, const char* query)
{
    auto rows = rowsOfChannel(channel, query);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}
