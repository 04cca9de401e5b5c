// The change-ticket service program through the shared service proxies.

#include "TicketServiceFixture.h"

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace {

Ref<Object> key(long long value) { return Number::numberWithLongLong(value); }

// The key sits under "txobjectId", the name the queries below pass as primaryKeyName, so the
// service can tell which value of a row is its key.
Ref<Dictionary> invoiceRow(long long primaryKey, const char* text)
{
    return Dictionary::withEntries({{"txobjectId"_s, key(primaryKey)}, {"text"_s, String::withUTF8(text)}});
}

// A missing value becomes the text "nil", so a comparison with the expected text fails with a
// readable message instead of dereferencing null.
std::string descriptionText(const Object* object) { return object ? descriptionOf(object)->utf8() : "nil"; }

// Anything that is not an array, null included, gives an empty vector, so an empty result does not
// tell a missing list from an empty one. An element that is not a number becomes -1, which keeps
// the length and makes a comparison with real keys fail.
std::vector<long long> keysOf(const Object* list)
{
    std::vector<long long> keys;
    if (auto* array = as<const Array>(list))
        for (const auto& element : *array)
            keys.push_back(as<Number>(element.get()) ? as<Number>(element.get())->longLongValue() : -1);
    return keys;
}

// Calls through the shared service proxy.
class TicketServiceTest : public TicketServiceFixture {
protected:
    // The lock is held from fetching the shared proxy until the answer is back. Null means either
    // that there was no proxy or that the service answered nil, so the tests assert
    // freshServiceProxy() before they read anything into a null.
    Ref<Object> call(const char* selector, const std::vector<Ref<Object>>& arguments = {})
    {
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
        return proxy ? proxy->forwardInvocation(Selector(selector), arguments) : nullptr;
    }

    // Registers the save that several tests query: invoices 7 and 8 updated, 9 created, 7
    // validated, 4 and 5 deleted, and one created person, all at version 1234. Invoice 7 has a
    // different text as updated and as validated row, so an answer shows which of the two lists it
    // came from.
    Ref<String> registerSave()
    {
        auto updated = Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({invoiceRow(7, "updated seven"), invoiceRow(8, "updated eight")})}});
        auto created = Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({invoiceRow(9, "created nine")})},
            {"Contacts_Person"_s, Array::withObjects({Dictionary::withEntries({{"txobjectId"_s, key(3)}})})}});
        auto validated = Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({invoiceRow(7, "validated seven")})}});
        // Deletions are passed as bare keys, while the other three dictionaries hold whole rows.
        auto deleted = Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({key(4), key(5)})}});
        return as<String>(call("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:",
            {updated, validated, created, deleted, key(1234)}));
    }
};

} // namespace

TEST_F(TicketServiceTest, ARegisteredSaveIsAnsweredEntityByEntity)
{
    ASSERT_NE(service_.port(), 0);
    ASSERT_TRUE(freshServiceProxy());
    auto ticket = registerSave();
    ASSERT_TRUE(ticket);
    auto other = registerSave();
    ASSERT_TRUE(other);
    // Both saves have the same content, so the ticket must identify the registration and not what
    // was registered.
    EXPECT_FALSE(ticket->isEqual(other.get()));

    auto recent = as<Dictionary>(call("entityNamesForTicketDic"));
    ASSERT_TRUE(recent);
    // CRM_Invoice is in all four dictionaries of the save but is expected once; Contacts_Person
    // comes from the created rows alone. Comparing descriptions also fixes the order of the names.
    EXPECT_EQ(descriptionText(recent->objectForKey(*ticket)), descriptionText(Array::withObjects({"CRM_Invoice"_s, "Contacts_Person"_s}).get()));
    EXPECT_TRUE(recent->objectForKey(*other));

    // This first query gives whole rows only for created objects. For updates it gives keys, and
    // the rows are fetched by key with the second query below.
    auto keys = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(keys);
    ASSERT_TRUE(as<Array>(keys->objectForKey("created")));
    EXPECT_TRUE(as<Array>(keys->objectForKey("created"))->isEqual(Array::withObjects({invoiceRow(9, "created nine")}).get())) << "created rows come whole";
    EXPECT_EQ(keysOf(keys->objectForKey("deleted")), (std::vector<long long> {4, 5}));
    EXPECT_EQ(keysOf(keys->objectForKey("updatedPrimKeys")), (std::vector<long long> {7, 8}));
    EXPECT_EQ(descriptionText(keys->objectForKey("transactionVersion")), "1234");

    // Of the three keys asked for, only 8 was updated: 9 was created in the same save and 100 does
    // not occur in it. Keys without an updated row are left out of the answer, so one row remains.
    auto rows = as<Array>(call("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", {"CRM_Invoice"_s, ticket, "txobjectId"_s,
        Array::withObjects({key(8), key(9), key(100)})}));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 1u);
    EXPECT_TRUE(rows->objectAtIndex(0)->isEqual(invoiceRow(8, "updated eight").get()));

    auto validated = as<Dictionary>(call("validatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(validated);
    EXPECT_EQ(keysOf(validated->objectForKey("validatedPrimKeys")), (std::vector<long long> {7}));
    // Invoice 7 was also updated, so getting "validated seven" and not "updated seven" shows that
    // validated rows are kept apart from updated ones.
    auto validatedRows = as<Array>(call("validatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", {"CRM_Invoice"_s, ticket,
        "txobjectId"_s, Array::withObjects({key(7)})}));
    ASSERT_TRUE(validatedRows);
    ASSERT_EQ(validatedRows->count(), 1u);
    EXPECT_TRUE(validatedRows->objectAtIndex(0)->isEqual(invoiceRow(7, "validated seven").get()));

    // Another entity of the same save, and an entity the save did not touch.
    auto persons = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"Contacts_Person"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(persons);
    ASSERT_TRUE(as<Array>(persons->objectForKey("created")));
    EXPECT_EQ(as<Array>(persons->objectForKey("created"))->count(), 1u);
    // For a known ticket, an entity without changes still answers a dictionary; a null here would
    // mean an unknown ticket, as the next test expects. The loop accepts a list that is absent as
    // well as one that is empty, because keysOf() returns no keys for both.
    auto untouched = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Offer"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(untouched);
    for (const char* kind : {"created", "deleted", "updatedPrimKeys"})
        EXPECT_TRUE(keysOf(untouched->objectForKey(kind)).empty()) << kind;
}

TEST_F(TicketServiceTest, UnknownTicketsAndMalformedRegistrationsChangeNothing)
{
    ASSERT_NE(service_.port(), 0);
    ASSERT_TRUE(freshServiceProxy());
    // The two queries answer an unknown ticket differently: the key query gives nil, the row query
    // an empty array.
    for (const char* ticket : {"unknown", "", "0", "-1"}) {
        EXPECT_FALSE(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Invoice"_s, String::withUTF8(ticket), "txobjectId"_s}))
            << ticket;
        auto rows = as<Array>(call("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:", {"CRM_Invoice"_s, String::withUTF8(ticket),
            "txobjectId"_s, Array::withObjects({key(1)})}));
        EXPECT_TRUE(rows && rows->count() == 0) << ticket;
    }
    // One fault at each level: an entity whose value is no array, an array whose element is no
    // row, and an entity name that is a number. The last has an empty array, so only its key can
    // be the reason for the refusal.
    const Ref<Dictionary> malformed[] = {
        Dictionary::withEntries({{"CRM_Invoice"_s, "not a list"_s}}),
        Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({"not a row"_s})}}),
        Dictionary::withEntries({{key(1), Array::array()}}),
    };
    for (const auto& updated : malformed)
        EXPECT_THROW(call("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:", {updated, nullptr, nullptr}), Exception)
            << descriptionText(updated.get());
    // The same for deletions: the key is the string "4" where a number is expected.
    EXPECT_THROW(call("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:",
                     {nullptr, nullptr, nullptr, Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({"4"_s})}}), nullptr}),
        Exception);
    auto recent = as<Dictionary>(call("entityNamesForTicketDic"));
    ASSERT_TRUE(recent);
    // A refused registration must not leave a ticket behind, not even one without rows. The
    // accepted registration therefore has to come after this check.
    EXPECT_EQ(recent->count(), 0u);

    // The one-shot registration of three dictionaries answers a ticket without a version.
    auto ticket = as<String>(call("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:",
        {Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({invoiceRow(1, "one")})}}), nullptr, nullptr}));
    ASSERT_TRUE(ticket);
    auto keys = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keysOf(keys->objectForKey("updatedPrimKeys")), (std::vector<long long> {1}));
    EXPECT_FALSE(keys->objectForKey("transactionVersion"));
}

TEST_F(TicketServiceTest, TicketsOutliveARestartOfTheService)
{
    ASSERT_NE(service_.port(), 0);
    ASSERT_TRUE(freshServiceProxy());
    auto ticket = registerSave();
    ASSERT_TRUE(ticket);
    // The restart ends the process the shared proxy was connected to, so a new connection has to
    // be opened before the next call. The port setting was made from the port at construction, so
    // reconnecting relies on the program using that port again.
    service_.restart();
    ASSERT_NE(service_.port(), 0);
    ASSERT_TRUE(freshServiceProxy());
    auto keys = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:", {"CRM_Invoice"_s, ticket, "txobjectId"_s}));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keysOf(keys->objectForKey("updatedPrimKeys")), (std::vector<long long> {7, 8}));
    auto next = registerSave();
    ASSERT_TRUE(next);
    // A restarted service must not hand out a ticket again that it gave before the restart.
    EXPECT_FALSE(next->isEqual(ticket.get()));
}

// Registrations that arrive together are stored together: each client still gets tickets of its
// own that answer its own rows, also after the service was stopped right after the last answer.
TEST_F(TicketServiceTest, TicketsOfClientsRegisteringAtOnceAreTheirOwnAndOutliveAStop)
{
    ASSERT_NE(service_.port(), 0);
    constexpr int Clients = 4;
    constexpr int SavesPerClient = 25;
    // Sized before the threads start: each thread appends only to the vector at its own index, so
    // no lock is needed.
    std::vector<std::vector<std::string>> tickets(Clients);
    std::vector<std::thread> clients;
    for (int client = 0; client < Clients; ++client)
        clients.emplace_back([&, client] {
            // Each client opens its own connection. Through call() the shared service lock would
            // let only one registration run at a time, and none would arrive together.
            auto connection = SRConnection::initWithPort(service_.port(), *"127.0.0.1"_s);
            auto proxy = connection ? connection->rootProxy() : nullptr;
            // A client without a connection just ends; its empty ticket list then fails the size
            // check after the join.
            if (!proxy)
                return;
            proxy->setProtocolForProxy(&zanterServiceProtocol());
            for (int save = 0; save < SavesPerClient; ++save) {
                // The key names client and save, for example 2003 for save 3 of client 2. With 25
                // saves per client, no two clients share a key.
                auto updated = Dictionary::withEntries({{"CRM_Invoice"_s, Array::withObjects({invoiceRow(client * 1000 + save, "at once")})}});
                auto ticket = as<String>(proxy->forwardInvocation(Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:"),
                    {updated, nullptr, nullptr}));
                // A failed registration is kept as "nil", so the count stays right and the lookup
                // of that ticket fails further down.
                tickets[client].push_back(ticket ? ticket->utf8() : "nil");
            }
        });
    // All answers must be in before the restart, and the vectors may be read here only once their
    // threads have ended.
    for (auto& client : clients)
        client.join();
    service_.restart();
    ASSERT_TRUE(freshServiceProxy());
    std::set<std::string> distinct;
    for (int client = 0; client < Clients; ++client) {
        ASSERT_EQ(tickets[client].size(), static_cast<size_t>(SavesPerClient)) << "client " << client << " reached the service";
        for (int save = 0; save < SavesPerClient; ++save) {
            distinct.insert(tickets[client][save]);
            auto keys = as<Dictionary>(call("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:",
                {"CRM_Invoice"_s, String::withUTF8(tickets[client][save]), "txobjectId"_s}));
            ASSERT_TRUE(keys) << tickets[client][save];
            // Exactly the one key this client registered: rows of another client stored at the
            // same time would show up as extra or different keys.
            EXPECT_EQ(keysOf(keys->objectForKey("updatedPrimKeys")), (std::vector<long long> {client * 1000 + save}));
        }
    }
    // 4 clients with 25 saves each must give 100 different tickets; a ticket given twice would
    // make the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(Clients * SavesPerClient));
}

TEST_F(TicketServiceTest, ClusterMembersAreHandedOutInTurn)
{
    ASSERT_NE(service_.port(), 0);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the first request. The service is already running by then and has to pick the list up
    // without a restart.
    std::ofstream(service_.folder() / "service" / "ClusterMembers.plist")
        << "{ \"Sales@db1\" = ( { hostName = replica1; databaseName = Sales; port = 20020; }, { hostName = replica2; databaseName = Sales; } ); }";
    ASSERT_TRUE(freshServiceProxy());
    // Like call(), but through the replicator proxy, with the lock held for the whole request.
    auto member = [&](const char* database) {
        OVSharedServiceLock lock;
        auto replicator = OVUDPMultiThreading::sharedProxyToUDPReplicator();
        return replicator ? replicator->forwardInvocation(Selector("nextClusterMemberForDatabase:"), {String::withUTF8(database)}) : nullptr;
    };
    auto first = as<Dictionary>(member("Sales@db1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(descriptionText(first->objectForKey("hostName")), "replica1");
    EXPECT_EQ(descriptionText(first->objectForKey("port")), "20020");
    auto second = as<Dictionary>(member("Sales@db1"));
    ASSERT_TRUE(second);
    EXPECT_EQ(descriptionText(second->objectForKey("hostName")), "replica2");
    // The second member has no port in the list, and the answer leaves it out rather than filling
    // in the port of the first.
    EXPECT_FALSE(second->objectForKey("port"));
    EXPECT_FALSE(member("Other@db1"));
}
