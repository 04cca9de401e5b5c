// Tearing down what a window builds over a database: display groups, their data sources, the
// database editing context on an SQLite file with its channel, the objects fetched and their
// observers, in the documented order, leaves no live object of those classes behind.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVDelayedObserver.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Hears of the changes of a display group, as a form's field does.
class TeardownTestObserver : public OVDelayedObserver {
    OBJECT_CLASS(TeardownTestObserver)
public:
    void subjectChanged() override { ++changes; }
    int changes = 0;
};

// What the window's side builds and the context's side holds; the model and the observer are the
// caller's, torn down last.
const char* const contextClasses[] = {
    "OVDisplayGroup", "OVDatabaseDataSource", "OVDetailDataSource", "OVDatabaseEditingContext", "OVSQLiteDatabaseChannel", "OVObject"};
const char* const callerClasses[] = {"OVModel", "OVEntity", "TeardownTestObserver"};

template <size_t Count>
std::map<std::string, long> liveCounts(const char* const (&names)[Count])
{
    std::map<std::string, long> counts;
    for (const char* name : names) {
        const Class* cls = Class::named(name);
        EXPECT_TRUE(cls) << name;
        counts[name] = cls ? cls->liveCount() : 0;
    }
    return counts;
}

} // namespace

DEFINE_CLASS(TeardownTestObserver, OVDelayedObserver);

TEST(Teardown, ADisplayGroupItsDatabaseContextAndTheirObserversLeaveNoLiveObjects)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    loadSQLiteAdaptor();
    const auto contextBefore = liveCounts(contextClasses);
    const auto callerBefore = liveCounts(callerClasses);
    {
        ScratchFolder folder;
        auto file = folder / "Shop.sqlite";
        auto model = shopModel();
        model->setValuesFromConnectionDic(*connectionDictionary(
            {{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}}));
        auto context = make<OVDatabaseEditingContext>();
        {
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            ASSERT_TRUE(context->initWithModel(model.get(), true, true));
        }
        context->setAccessMode(0);
        endOfEvent();
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'Bolt'), (2, 'Nut');"
                      "INSERT INTO TEST_LINE (ID, ARTICLEID, QUANTITY) VALUES (10, 1, 5), (20, 2, 7);");

        auto master = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), context.get());
        ASSERT_TRUE(master);
        master->fetch();
        auto detail = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(master.get(), *text("lines"));
        master->selectObjectAtIndex(1);
        endOfEvent();
        ASSERT_EQ(keysOf(&detail->displayedObjects()), (std::vector<long long> {20}));

        auto observer = make<TeardownTestObserver>();
        observer->setDelayed(false);
        OVObserverCenter::addObserver(observer.get(), master.get());
        Ref<Object> nut(master->selectedObject());
        int selections = 0;
        auto token = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, master.get(),
            [&selections](Notification&) { ++selections; });
        static_cast<OVObject*>(nut.get())->takeValueForKey("Nut M8"_s.get(), *text("name"));
        context->saveChanges();
        endOfEvent();
        master->selectObjectAtIndex(0);
        endOfEvent();
        EXPECT_EQ(selections, 1);
        EXPECT_GT(observer->changes, 0);

        // Display group → data source → context, observers before what they observe.
        OVObserverCenter::removeObserver(observer.get());
        token = {};
        detail = nullptr;
        master = nullptr;
        nut = nullptr;
        context->shutdown();
        context = nullptr;
        endOfEvent();
        EXPECT_EQ(liveCounts(contextClasses), contextBefore);
        EXPECT_EQ(liveCounts(callerClasses)["OVModel"], callerBefore.at("OVModel") + 1) << "the caller still holds its model";
    }
    EXPECT_EQ(liveCounts(contextClasses), contextBefore);
    EXPECT_EQ(liveCounts(callerClasses), callerBefore);
}
