// The outlets of running display groups, on a display group of articles over the database
// editing context on a temporary SQLite file.

#include "Baserik/Dates/SRSortOrdering.h"
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVValue.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fetched group of three articles with nothing selected, plus short calls that
// read an outlet's value or enabled state from that group.
class DisplayGroupOutletTest : public DatabaseContextTest {
protected:
    // The base class comes first because the articles, the entity and the context used here are
    // its own. The value definition is added to the entity before the group is created and
    // fetches.
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        storeArticles({1, 2, 3});
        // A value definition answering the article's name through a stored argument.
        auto displayName = make<OVValue>();
        // The definition calls valueForKey: with the argument at index 0, so asking an article for
        // displayName gives the same text as asking it for name.
        displayName->setName("displayName"_s.get());
        displayName->setSelector("valueForKey:"_s.get());
        displayName->setArgument("name"_s.get(), 0);
        article->addValue(displayName.get());
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Article"), context.get());
        ASSERT_TRUE(group);
        // Sorting by name fixes the positions the tests select by: index 0 is Article 1, index 1
        // is Article 2 and index 2 is Article 3.
        group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("name"), true)}).get());
        group->fetch();
        endOfEvent();
        // Every test starts from selected index -1, whatever the fetch has selected.
        group->clearSelection();
    }

    void TearDown() override
    {
        // The group works on the base class's context, so it is released before that class tears
        // down.
        group = nullptr;
        DatabaseContextTest::TearDown();
    }

    Ref<Object> value(const char* outlet) { return valueForOutlet(*group, *text(outlet)); }
    bool enabled(const char* outlet) { return enabledForOutlet(*group, *text(outlet)); }

    Ref<OVDisplayGroup> group;
};

TEST_F(DisplayGroupOutletTest, OutletsOfTheGroupItselfAndKeysOfItsSelectedObject)
{
    EXPECT_EQ(as<Number>(value("@count"))->intValue(), 3);
    EXPECT_TRUE(enabled("@count"));
    // No selection is the number -1, not a missing value, yet the outlet counts as disabled.
    EXPECT_EQ(as<Number>(value("@selectedIndex"))->intValue(), -1);
    EXPECT_FALSE(enabled("@selectedIndex")) << "without selection";
    EXPECT_FALSE(value("@selectedObject"));
    EXPECT_FALSE(enabled("@selectedObject"));
    EXPECT_FALSE(enabled("@selectedObjects"));
    EXPECT_FALSE(value("displayName")) << "no selected object, no value";
    EXPECT_FALSE(enabled("name"));

    group->selectObjectAtIndex(0);
    EXPECT_FALSE(enabled("@selectedIndex")) << "index 0 counts as not enabled";
    EXPECT_EQ(textOfValue(value("displayName").get()), "Article 1");

    group->selectObjectAtIndex(1);
    // A number outlet is enabled by its value: index 1 enables it, 0 and -1 do not. The same rule
    // makes stock 2 enabled and stock 0 disabled further down.
    EXPECT_TRUE(enabled("@selectedIndex"));
    EXPECT_EQ(value("@selectedObject").get(), group->displayedObjectAtIndex(1));
    EXPECT_TRUE(enabled("@selectedObject"));
    EXPECT_EQ(as<Array>(value("@selectedObjects"))->count(), 1u);
    EXPECT_EQ(textOfValue(value("displayName").get()), "Article 2") << "the entity's value definition";
    EXPECT_EQ(textOfValue(value("code").get()), "A-2") << "a key of the selected object";
    EXPECT_TRUE(enabled("stock")) << "stock 2";
    // Compares the two answers with each other and leaves open whether deletion is possible here.
    EXPECT_EQ(as<Number>(value("@isDeleteEnabled"))->boolValue(), enabled("@isDeleteEnabled"));

    group->selectObjectAtIndex(2);
    EXPECT_FALSE(enabled("stock")) << "stock 0";
    EXPECT_TRUE(enabled("code")) << "a present value that is no number";
}

TEST_F(DisplayGroupOutletTest, ActionOutletsGoToTheGroupAndNameItsOperations)
{
    group->selectObjectAtIndex(1);
    // An outlet starting with @ is sent to the group, a plain key to the selected object, so a
    // selection is needed before asking.
    EXPECT_EQ(receiverForOutlet(*group, *text("@next")), group.get());
    EXPECT_EQ(receiverForOutlet(*group, *text("name")), group->displayedObjectAtIndex(1));
    // Some operations have another name than their outlet, such as @next for selectNext. The
    // others only lose the @ and keep their colon, and a name without @ passes through unchanged.
    struct Case {
        const char* outlet;
        const char* operation;
    } cases[] = {{"@insert", "insert"}, {"@insertObject:", "insertObject:"}, {"@insertObjects:", "insertObjects:"}, {"@delete", "delete"},
        {"@next", "selectNext"}, {"@previous", "selectPrevious"}, {"@fetch", "fetch"}, {"print:", "print:"}};
    for (const auto& [outlet, operation] : cases)
        EXPECT_EQ(selectorForOutlet(*text(outlet))->utf8(), operation);
}

} // namespace
