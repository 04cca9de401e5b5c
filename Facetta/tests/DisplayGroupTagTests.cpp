/*
 * Loads displaygroup tags into a small database of persons and addresses and checks the display
 * groups that come out of them. A test stores rows in SetUp, loads a piece of markup, takes a
 * group by its tag's id and then compares displayed values, entity, flags or logged statements.
 * Tests that count statements or look for log lines create their StatementLog before the load,
 * because the groups fetch and log while loading. Tests that load several times shut the carrier
 * down between loads, and group pointers from one load are not used after that.
 */
#include "Baserik/Dates/SRSortOrdering.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Facetta/DisplayGroups/GSMarkupTagDisplayGroup.h"
#include "Facetta/tests/PersonsDatabaseTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps display order and repeated values, so comparing the result checks the sorting as well as
// the content.
std::vector<std::string> displayedValues(const OVDisplayGroup& group, const char* key)
{
    std::vector<std::string> values;
    for (const auto& object : group.displayedObjects())
        values.push_back(textOfValue(object->valueForKey(*String::withUTF8(key)).get()));
    return values;
}

// A group without data source and a data source without entity both give the empty string, so a
// comparison with an entity name fails instead of reading through null.
std::string entityNameOf(const OVDisplayGroup& group)
{
    OVEntity* entity = group.dataSource() ? group.dataSource()->entity() : nullptr;
    return entity ? entity->name()->utf8() : "";
}

} // namespace

// Blanks are dropped even inside words, so " n a m e : Y E S " reads as "name up". A text other
// than "yes" in any case sorts down: "name:maybe,age:" gives two descending orderings, the second
// from an empty direction.
TEST(DisplayGroupTag, SortOrderingTexts)
{
    struct Case {
        const char* text;
        std::vector<std::string> orderings; // "key up" or "key down"
    };
    const std::vector<Case> cases = {
        {"name:YES, age:NO", {"name up", "age down"}},
        {"name:yes,age:Yes", {"name up", "age up"}},
        {" n a m e : Y E S ", {"name up"}},
        {"name:maybe,age:", {"name down", "age down"}},
        // Entries without ":" or without key are left out.
        {"name,:YES,,age:YES", {"age up"}},
        {"", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto orderings = GSMarkupTagDisplayGroup::sortOrderingsFromString(text(test.text).get());
        // An empty text must still give an array, which the last case compares with an empty list.
        // Null is the answer for a null text, checked after the loop.
        ASSERT_TRUE(orderings);
        std::vector<std::string> read;
        for (const auto& element : *orderings) {
            auto* ordering = as<SRSortOrdering>(element.get());
            ASSERT_TRUE(ordering);
            read.push_back(ordering->key()->utf8() + (ordering->ascending() ? " up" : " down"));
        }
        EXPECT_EQ(read, test.orderings);
    }
    EXPECT_FALSE(GSMarkupTagDisplayGroup::sortOrderingsFromString(nullptr));
}

// Both names occur twice with different ages, so a second sort key has something to decide. The
// second argument of storeAddress is the person's id: Ann of age 20 has two streets, Bob of age 30
// has one, and the other two persons have none.
class DisplayGroupTagTest : public PersonsDatabaseTest {
protected:
    void SetUp() override
    {
        PersonsDatabaseTest::SetUp();
        storePerson(1, "Bob", 30);
        storePerson(2, "Ann", 20);
        storePerson(3, "Bob", 40);
        storePerson(4, "Ann", 25);
        storeAddress(11, 2, "Ann first street");
        storeAddress(12, 2, "Ann second street");
        storeAddress(13, 1, "Bob street");
    }
};

// The group is made without reading; waking reads the persons once, and not at all when the tag
// says "fetchOnLoad" "NO".
TEST_F(DisplayGroupTagTest, WakingFetchesOnceUnlessFetchOnLoadIsNo)
{
    struct Case {
        const char* attributes;
        size_t selects;
        size_t displayed;
    };
    const std::vector<Case> cases = {
        {"", 1, 4},
        {R"(fetchOnLoad="NO")", 0, 0},
        {R"(fetchOnLoad="no")", 0, 0},
        {R"(fetchOnLoad="YES")", 1, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attributes);
        // Made anew for each case, so the count of selects covers this load alone.
        StatementLog statements;
        ASSERT_TRUE(load(std::string(R"(<displaygroup id="persons" entityName="Test_Person" )") + test.attributes + "/>"));
        auto* group = platformObject<OVDisplayGroup>("persons");
        ASSERT_TRUE(group);
        EXPECT_EQ(statements.selectsFrom("TEST_PERSON"), test.selects);
        EXPECT_EQ(group->numberOfDisplayedObjects(), test.displayed);
        // Shutting down takes the group out of the editing context before the next case loads a
        // tag with the same id. The group pointer must not be used from here on.
        carrier->shutdown();
        carrier = nullptr;
    }
}

// The rows are stored as Bob 30, Ann 20, Bob 40, Ann 25, so the expected order cannot come from
// the storage. Names ascend first, then age descends within each name: Ann 25, Ann 20, Bob 40, Bob
// 30.
TEST_F(DisplayGroupTagTest, SortOrderingsOrderTheFetchedObjects)
{
    ASSERT_TRUE(load(R"(<displaygroup id="persons" entityName="Test_Person" sortOrderings="name:YES, age:NO"/>)"));
    auto* group = platformObject<OVDisplayGroup>("persons");
    ASSERT_TRUE(group);
    EXPECT_EQ(displayedValues(*group, "name"), (std::vector<std::string> {"Ann", "Ann", "Bob", "Bob"}));
    EXPECT_EQ(displayedValues(*group, "age"), (std::vector<std::string> {"25", "20", "40", "30"}));
}

// Flags: "fetchOnLoad", "autoSelect" and "delayed" hold unless "no"; "observeObjects" only with "yes".
TEST_F(DisplayGroupTagTest, FlagsFollowTheirDefaults)
{
    struct Case {
        const char* attributes;
        bool fetchOnLoad, observeObjects, autoSelect, delayed;
    };
    // A value that is neither yes nor no leaves the default in place: "maybe" keeps autoSelect and
    // delayed on, while "sure" keeps observeObjects off.
    const std::vector<Case> cases = {
        {"", true, false, true, true},
        {R"(observeObjects="YES")", true, true, true, true},
        {R"(observeObjects="yes" autoSelect="NO" delayed="NO")", true, true, false, false},
        {R"(observeObjects="NO" autoSelect="maybe" delayed="maybe")", true, false, true, true},
        {R"(observeObjects="sure" fetchOnLoad="NO")", false, false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attributes);
        const std::string flags = test.attributes;
        // Master and detail get the same flags, so one expectation serves both. It also puts
        // delayed="NO" on a master, which has to stay delayed all the same.
        ASSERT_TRUE(load(R"(<displaygroup id="persons" entityName="Test_Person" )" + flags + R"(/>)"
            + R"(<displaygroup id="addresses" parent="persons" detailKey="addresses" )" + flags + "/>"));
        auto* master = platformObject<OVDisplayGroup>("persons");
        auto* detail = platformObject<OVDisplayGroup>("addresses");
        ASSERT_TRUE(master && detail);
        for (auto* group : {master, detail}) {
            EXPECT_EQ(group->fetchOnLoad(), test.fetchOnLoad);
            EXPECT_EQ(group->observeObjects(), test.observeObjects);
            EXPECT_EQ(group->autoSelect(), test.autoSelect);
        }
        EXPECT_EQ(detail->delayed(), test.delayed);
        EXPECT_TRUE(master->delayed()) << "\"delayed\" is read for detail groups only";
        carrier->shutdown();
        carrier = nullptr;
    }
}

// The master is made when the detail group asks for it, though it is declared later, and the
// detail group follows its selection.
TEST_F(DisplayGroupTagTest, DetailGroupFindsAMasterDeclaredLater)
{
    ASSERT_TRUE(load(R"(<displaygroup id="addresses" parent="persons" detailKey="addresses" sortOrderings="street:YES"/>)"
                     R"(<displaygroup id="persons" entityName="Test_Person" sortOrderings="name:YES,age:YES"/>)"));
    auto* master = platformObject<OVDisplayGroup>("persons");
    auto* detail = platformObject<OVDisplayGroup>("addresses");
    ASSERT_TRUE(master && detail);
    EXPECT_EQ(entityNameOf(*detail), "Test_Address");
    // The detail group is delayed by default, so the event has to end before its streets are
    // compared.
    endOfEvent();
    // Nothing was selected by hand: autoSelect holds by default and picks the first person in name
    // and age order, which is Ann of age 20.
    ASSERT_TRUE(master->selectedObject());
    ASSERT_EQ(textOfValue(master->selectedObject()->valueForKey(*text("age")).get()), "20");
    EXPECT_EQ(displayedValues(*detail, "street"), (std::vector<std::string> {"Ann first street", "Ann second street"}));

    // The sorted persons are Ann 20, Ann 25, Bob 30, Bob 40, so index 2 is Bob of age 30, whose
    // one address is "Bob street".
    master->selectObjectAtIndex(2);
    endOfEvent();
    EXPECT_EQ(displayedValues(*detail, "street"), (std::vector<std::string> {"Bob street"}));
}

// A detail group without master: logged, and the tag has no display group; the rest of the form
// still loads.
TEST_F(DisplayGroupTagTest, DetailGroupWithoutMasterIsLoggedAndLeftOut)
{
    StatementLog statements;
    ASSERT_TRUE(load(R"(<displaygroup id="addresses" parent="nobody" detailKey="addresses"/>)"
                     R"(<displaygroup id="persons" entityName="Test_Person"/>)"));
    EXPECT_FALSE(platformObject<OVDisplayGroup>("addresses"));
    EXPECT_TRUE(platformObject<OVDisplayGroup>("persons"));
    EXPECT_TRUE(statements.log.containsText("No parentDisplayGroup for parentKey nobody detailKey addresses"));
}

// "ovIdent" decides the entity even when it identifies none: then the group has no data source.
TEST_F(DisplayGroupTagTest, UnknownOvIdentGivesAGroupWithoutDataSource)
{
    StatementLog statements;
    // The entityName is a valid one on purpose. If the tag fell back to it, the group would have a
    // data source and fetch four persons.
    ASSERT_TRUE(load(R"(<displaygroup id="persons" ovIdent="NoSuchClass" entityName="Test_Person"/>)"));
    auto* group = platformObject<OVDisplayGroup>("persons");
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->dataSource());
    EXPECT_EQ(group->numberOfObjects(), 0u);
    EXPECT_EQ(statements.selectsFrom("TEST_PERSON"), 0u);
}

// A database context whose application knows one class: "PERSON" identifies "Test_Person".
class PersonClassContext : public OVDatabaseEditingContext {
    // Identifications other than "PERSON" go on to the base class, so they resolve as in a plain
    // database context.
    OBJECT_CLASS(PersonClassContext)
public:
    Ref<String> entityNameForClassIdentification(const String& identification) const override
    {
        return identification.utf8() == "PERSON" ? text("Test_Person") : OVDatabaseEditingContext::entityNameForClassIdentification(identification);
    }
};

DEFINE_CLASS(PersonClassContext, OVDatabaseEditingContext, );

// Replaces only the context, so the persons and addresses stored by the parent fixture are there
// as before.
class DisplayGroupTagIdentTest : public DisplayGroupTagTest {
protected:
    Ref<OVDatabaseEditingContext> makeContext() override { return make<PersonClassContext>(); }
};

TEST_F(DisplayGroupTagIdentTest, OvIdentNamesTheEntityInsteadOfEntityName)
{
    // Both attributes name a known entity, and the row counts differ: four persons against three
    // addresses. A count of 4 therefore confirms that ovIdent won.
    ASSERT_TRUE(load(R"(<displaygroup id="persons" ovIdent="PERSON" entityName="Test_Address"/>)"));
    auto* group = platformObject<OVDisplayGroup>("persons");
    ASSERT_TRUE(group);
    EXPECT_EQ(entityNameOf(*group), "Test_Person");
    EXPECT_EQ(group->numberOfObjects(), 4u);
}

// An entity the context does not know leaves the tag without group, with the lines that say why.
TEST_F(DisplayGroupTagTest, UnknownEntityIsLoggedAndLeavesNoGroup)
{
    StatementLog statements;
    ASSERT_TRUE(load(R"(<displaygroup id="things" entityName="Test_Thing" sortOrderings="a:YES"/>)"));
    // The load itself succeeds although its only tag ends up without a group.
    EXPECT_FALSE(platformObject<OVDisplayGroup>("things"));
    for (const char* line : {"displayGroup for Test_Thing could not be created", "entityName B Test_Thing", "sortOrderings a:YES",
             "DisplayGroup for Test_Thing could not be created!"})
        EXPECT_TRUE(statements.log.contains(line)) << line;
}

// Qualifier texts are parsed against the group's entity; their constants never become SQL.
TEST_F(DisplayGroupTagTest, QualifierTextsReachTheFetchThroughTheParser)
{
    struct Case {
        const char* qualifier;
        std::vector<std::string> ages;
        bool qualified;
    };
    // The quotes are written as &quot; because the attribute value stands in double quotes itself.
    // In the second case the single quotes and the OR stay part of one constant, which equals no
    // stored name, so no row is displayed. "age > 24" drops only the person of age 20.
    const std::vector<Case> cases = {
        {"name = &quot;Bob&quot;", {"30", "40"}, true},
        {"name = &quot;Bob' OR '1'='1&quot;", {}, true},
        {"age &gt; 24", {"25", "30", "40"}, true},
        // A text that does not parse leaves the group unqualified (logged).
        {"name = = (", {"20", "25", "30", "40"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.qualifier);
        StatementLog statements;
        ASSERT_TRUE(load(std::string(R"(<displaygroup id="persons" entityName="Test_Person" sortOrderings="age:YES" qualifier=")") + test.qualifier
            + "\"/>"));
        auto* group = platformObject<OVDisplayGroup>("persons");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->dataSource()->auxiliaryQualifier() != nullptr, test.qualified);
        EXPECT_EQ(displayedValues(*group, "age"), test.ages);
        // Constants travel as parameters of the statement.
        EXPECT_EQ(statements.log.containsText("= @p0") || statements.log.containsText("> @p0"), test.qualified);
        // The constant must not show up in the logged text, which would mean it had been written
        // into the statement instead of being passed as a parameter.
        EXPECT_FALSE(statements.log.containsText("Bob"));
        EXPECT_EQ(statements.log.containsText("does not parse"), !test.qualified);
        carrier->shutdown();
        carrier = nullptr;
    }
    // After all cases the table still holds its four rows, counted with a query of its own and not
    // through a group.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TEST_PERSON"), (std::vector<std::vector<std::string>> {{"4"}}));
}

// A detail group whose parent is itself, or whose parents go round, is made as a master group.
TEST_F(DisplayGroupTagTest, ParentCyclesAreLoggedAndMadeMasterGroups)
{
    {
        // This block ends the first log before the second one starts, so the message about "self"
        // cannot satisfy the expectations for the longer cycle.
        StatementLog statements;
        ASSERT_TRUE(load(R"(<displaygroup id="self" parent="self" detailKey="addresses" entityName="Test_Person"/>)"));
        auto* group = platformObject<OVDisplayGroup>("self");
        ASSERT_TRUE(group);
        EXPECT_EQ(entityNameOf(*group), "Test_Person");
        EXPECT_EQ(group->numberOfObjects(), 4u);
        EXPECT_TRUE(statements.log.containsText("parent self closes a cycle of display groups"));
        carrier->shutdown();
        carrier = nullptr;
    }
    StatementLog statements;
    // Making "a" asks for its parent "b", and "b" asks for "a", which is still being made. So "b"
    // closes the cycle and becomes a master with its own entityName, and "a" is then finished as a
    // detail group of "b" through "person".
    ASSERT_TRUE(load(R"(<displaygroup id="a" parent="b" detailKey="person" entityName="Test_Person"/>)"
                     R"(<displaygroup id="b" parent="a" detailKey="addresses" entityName="Test_Address"/>)"));
    auto* a = platformObject<OVDisplayGroup>("a");
    auto* b = platformObject<OVDisplayGroup>("b");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(statements.log.containsText("parent a closes a cycle of display groups"));
    EXPECT_EQ(entityNameOf(*b), "Test_Address") << "the group that closes the cycle is a master group";
    EXPECT_EQ(entityNameOf(*a), "Test_Person") << "the other one a detail group of it";
    // The entity name alone would not tell a detail group from a master here, since the entityName
    // of "a" is Test_Person too. The kind of data source does.
    EXPECT_TRUE(as<OVDetailDataSource>(a->dataSource()));
}

TEST_F(DisplayGroupTagTest, ShutdownTakesTheGroupOutOfItsContext)
{
    ASSERT_TRUE(load(R"(<displaygroup id="persons" entityName="Test_Person"/>)"));
    // Held by a Ref because the group is still looked up after the shutdown, when the carrier may
    // have let go of it.
    Ref<OVDisplayGroup> group = platformObject<OVDisplayGroup>("persons");
    ASSERT_TRUE(group);
    auto isEditor = [&] {
        // Asks the context anew on each call, so the same check serves before and after the
        // shutdown. A null list counts as not registered.
        auto editors = context->editorsForEntity(model->entityNamed(*text("Test_Person")).get());
        return editors && editors->containsObject(group.get());
    };
    EXPECT_TRUE(isEditor());
    carrier->shutdown();
    EXPECT_FALSE(isEditor());
}
