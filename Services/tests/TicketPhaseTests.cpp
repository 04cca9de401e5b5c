// The way back of another client's save: the ticket thread gathers the replicator's answers for
// every entity of a ticket and waits on the main thread once per phase (start, first phase,
// second phase, end), however many entities the ticket names.

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVChangeTicketTraffic.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace {

// The order ties each name to the class row at the same index in threeTableModel. In upper case
// the names are also the table names, so Test_Note is stored in TEST_NOTE.
const char* const phaseEntities[] = {"Test_Note", "Test_Memo", "Test_Task"};

// Three table classes of the same shape ("id", "name"), each with the rows 1 to 3 named "one" to
// "three".
Ref<OVModel> threeTableModel(const String& file)
{
    // The entities refer to their meta classes weakly: the rows live as long as the process.
    static const Ref<TestClassRow> classes[] = {make<TestClassRow>(true, phaseEntities[0]), make<TestClassRow>(true, phaseEntities[1]),
        make<TestClassRow>(true, phaseEntities[2])};
    // Each call builds a model of its own, so the context that prepares the file and the one under
    // test share nothing but the file.
    auto model = make<OVModel>();
    auto user = tableEntity(*model, "_User_", "_USER_");
    typedAttribute(*user, "username", "String", "USER_NAME");
    typedAttribute(*user, "password", "String");
    user->setIsMetaEntity(true);
    for (size_t index = 0; index < std::size(phaseEntities); ++index) {
        const char* name = phaseEntities[index];
        // SetUp and registerSave write their SQL with the same upper-case rule; a change here has
        // to be made there too.
        auto entity = tableEntity(*model, name, String::withUTF8(name)->uppercaseString()->utf8().c_str());
        typedAttribute(*entity, "name", "String");
        entity->setTXClass(classes[index].get());
    }
    auto connection = MutableDictionary::dictionary();
    connection->setObjectForKey(text("SQLite").get(), "adaptorName");
    connection->setObjectForKey(text("Phases").get(), "databaseName");
    // The dictionary takes a non-const object, hence the cast; the path itself is not changed
    // here.
    connection->setObjectForKey(const_cast<String*>(&file), "pathToDatabase");
    connection->setObjectForKey(text("root").get(), "userName");
    connection->setObjectForKey(text("").get(), "password");
    model->setValuesFromConnectionDic(*connection);
    return model;
}

// Runs the main loop in slices of 0.02 seconds until the condition holds or the time is up. The
// loop has to run, because the ticket thread waits for work done on the main thread and a plain
// sleep would block it. The condition is asked once more at the end, so a success in the last
// slice still counts.
bool runPhasesUntil(const std::function<bool()>& condition, double seconds = 30)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        RunLoop::main().runOnce(0.02);
    return condition();
}

// Maps the primary key of each displayed row to its name, so the checks do not depend on the order
// in which the group shows its rows.
std::map<long long, std::string> namesShownBy(const OVDisplayGroup& group)
{
    std::map<long long, std::string> shown;
    for (const auto& element : group.displayedObjects()) {
        auto* row = static_cast<OVObject*>(element.get());
        shown[as<Number>(row->primaryKey())->longLongValue()] = descriptionOf(row->valueForKey("name"_key).get())->utf8();
    }
    return shown;
}

Ref<Dictionary> phaseRow(int key, const char* name)
{
    return Dictionary::withEntries({{"id"_s, Number::numberWithInt(key)}, {"name"_s, text(name)}});
}

// Runs a ticket service of its own and a context whose display groups already show the rows of all
// three tables. A test changes the file behind the context's back, registers that change at the
// service and hands over the ticket; the groups then show whether the save came in.
class TicketPhaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        ASSERT_NE(service_.port(), 0);
        file = folder / "Phases.sqlite";
        {
            // This first context is there to leave a file with the tables in it, which the inserts
            // below need. It is shut down, and the default is dropped, at the end of the block,
            // before the context under test opens the file.
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            auto creator = make<OVDatabaseEditingContext>();
            ASSERT_TRUE(creator->initWithModel(threeTableModel(*file).get(), true, true));
            creator->shutdown();
        }
        for (const char* name : phaseEntities)
            runInFile(*file, "INSERT INTO " + String::withUTF8(name)->uppercaseString()->utf8() + " (ID, NAME) VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        context = make<OVApplicationContext>();
        ASSERT_TRUE(context->initWithModel(threeTableModel(*file).get(), true));
        OVEditingContext::setUDPBroadcastingEnabled(true);
        for (const char* name : phaseEntities) {
            auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text(name), context.get());
            ASSERT_TRUE(group);
            // The rows have to be on display before a ticket comes; otherwise a later fetch could
            // show the new values without any import.
            group->fetch();
            groups[name] = group;
        }
    }

    void TearDown() override
    {
        // Broadcasting is switched on and off for the class, not for this context, so it must not
        // stay on for later tests.
        OVEditingContext::setUDPBroadcastingEnabled(false);
        groups.clear();
        context->shutdown();
        // The ticket thread may still be waiting for the main thread, so the main loop runs on
        // until it has ended, for 5 seconds at most, before the members are destroyed.
        runPhasesUntil([&] { return !context->handleUDPTrafficInBackgroundThreadIsRunning(); }, 5);
    }

    // Another client's save, in the file and registered at the service: for each entity, row 1
    // renamed, row 2 deleted and a row created; answers the ticket.
    Ref<String> registerSave(const std::vector<const char*>& entities, const char* newName, int createdKey)
    {
        // Updated and created objects are given as whole rows, deleted ones by their primary key
        // alone.
        auto updated = MutableDictionary::dictionary();
        auto created = MutableDictionary::dictionary();
        auto deleted = MutableDictionary::dictionary();
        for (const char* name : entities) {
            const std::string table = String::withUTF8(name)->uppercaseString()->utf8();
            // The file changes before the ticket is registered, so a reader who has the ticket
            // finds the new state. For Test_Note, "first" and 4, row 1 of TEST_NOTE becomes
            // "first", row 2 goes and row 4 named "made" is added.
            runInFile(*file, "UPDATE " + table + " SET NAME = '" + newName + "' WHERE ID = 1; DELETE FROM " + table + " WHERE ID = 2; INSERT INTO "
                    + table + " (ID, NAME) VALUES (" + std::to_string(createdKey) + ", 'made')");
            updated->setObjectForKey(Array::withObjects({phaseRow(1, newName)}).get(), name);
            created->setObjectForKey(Array::withObjects({phaseRow(createdKey, "made")}).get(), name);
            deleted->setObjectForKey(Array::withObjects({Number::numberWithInt(2)}).get(), name);
        }
        // The lock covers both fetching the proxy and the call through it.
        OVSharedServiceLock lock;
        auto proxy = OVUDPMultiThreading::sharedProxyToUDPService();
        EXPECT_TRUE(proxy);
        // A missing proxy and an answer that is no string both give nil, which the test checks.
        // ASSERT_TRUE cannot be used here, since it returns without a value.
        return proxy ? as<String>(proxy->forwardInvocation(
                           Selector("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
                           {updated, nullptr, created, deleted, nullptr}))
                     : nullptr;
    }

    // Hands the ticket to the context as the multicast would and waits until it is imported.
    bool import(const String& ticket, const std::vector<const char*>& entities)
    {
        auto names = MutableArray::array();
        for (const char* name : entities)
            names->addObject(text(name).get());
        bool done = false;
        // Observing starts before the ticket is handed over, so its end cannot be missed.
        // Notifications for other tickets are ignored, and once `done` is true it stays so.
        auto observer = NotificationCenter::defaultCenter().observe(&OVEditingContextDidImportTicketNotification, context.get(),
            [&](Notification& notification) { done = done || ticket.isEqual(notification.userInfo()->objectForKey("ticket")); });
        // The same form that TicketMulticastTests expects from the service: no object, and the
        // ticket as the key of the entity names.
        context->handleReceivedNotification(make<Notification>(Ref<String>(const_cast<Key*>(&OVObjectsGotModifiedExternallyNotification)), nullptr,
            Dictionary::withEntries({{Ref<String>(const_cast<String*>(&ticket)), names}})).get());
        return runPhasesUntil([&] { return done; });
    }

    // The count runs on over the life of the traffic object, so a test has to compare two
    // readings. Before there is such an object the answer is 0.
    size_t mainThreadWaits() const { return context->ticketTraffic() ? context->ticketTraffic()->mainThreadWaits() : 0; }

    // Declared before the defaults because `port_` asks it for its port. The defaults are thus in
    // place when SetUp creates the context.
    ServiceProcess service_ {TICKET_SERVICE_PROGRAM, {"--multicast", "off"}};
    ScopedUserDefault host_ {"UDP_SERVICE_HOST", "127.0.0.1"_s.get()};
    ScopedUserDefault port_ {"UDP_SERVICE_PORT", Number::numberWithInt(service_.port()).get()};
    // The context listens for tickets on a port of its own; the tickets come by hand.
    ScopedUserDefault multicastPort_ {"UDP_MULTICAST_PORT", Number::numberWithInt(freeDatagramPort()).get()};
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVApplicationContext> context;
    std::map<std::string, Ref<OVDisplayGroup>> groups;
};

} // namespace

TEST_F(TicketPhaseTest, ATicketOfAnyNumberOfEntitiesWaitsOnTheMainThreadOncePerPhase)
{
    struct Case {
        std::vector<const char*> entities;
        const char* newName;
        int createdKey;
    };
    // Both cases run on the same file and context. Test_Note therefore already has row 4 when the
    // second case starts, so that one creates row 5; its row 2 is gone by then, and deleting it
    // again changes nothing.
    const Case cases[] = {
        {{"Test_Note"}, "first", 4},
        {{"Test_Note", "Test_Memo", "Test_Task"}, "second", 5},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.entities.size());
        auto ticket = registerSave(each.entities, each.newName, each.createdKey);
        ASSERT_TRUE(ticket);
        // Three entities must cost the same 4 waits as one. With a wait per entity in both phases
        // the second case would come to 1 + 3 + 3 + 1 = 8.
        const size_t before = mainThreadWaits();
        ASSERT_TRUE(import(*ticket, each.entities));
        EXPECT_EQ(mainThreadWaits() - before, 4u) << "the start, the first and the second phase, the end";
        for (const char* name : each.entities) {
            // Reading a missing key with [] adds an empty name, so a row that is not shown appears
            // as a wrong name. The deleted row is looked up with contains, which adds nothing.
            auto shown = namesShownBy(*groups[name]);
            EXPECT_EQ(shown[1], each.newName) << name;
            EXPECT_FALSE(shown.contains(2)) << name;
            EXPECT_EQ(shown[each.createdKey], "made") << name;
            // Row 3 is not part of the save and must come through the import unchanged.
            EXPECT_EQ(shown[3], "three") << name;
        }
        // This holds in the first case alone, as the second ticket names Test_Memo as well.
        if (each.entities.size() == 1) {
            EXPECT_EQ(namesShownBy(*groups["Test_Memo"]), (std::map<long long, std::string> {{1, "one"}, {2, "two"}, {3, "three"}}))
                << "an entity the ticket does not name is left alone";
        }
    }
}
