/*
 * Checks how names and values turn into SQL text, how a relationship path turns into a nested
 * condition, and which qualifiers and sort orderings answer true to doesReferenceTXObject. Where
 * many inputs share one rule, a table of cases drives the test. The path tests share a fixture
 * with a small entity model and an in-memory SQLite database of matching tables. They compare the
 * exact text of a condition and also run it, so a change in wording and a change in the selected
 * rows both show up.
 */
#include "QualifierTestSupport.h"

#include "Entavo/Qualifiers/SRSortOrderingEntavoExtension.h"
#include "Entavo/SQL/OVSQLNames.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

// Turns a null result into "nil", so that a case can tell no name at all from an empty one: the
// empty external name below gives table "" but schema "nil".
std::string utf8Or(const Ref<String>& value, const char* missing = "nil") { return value ? value->utf8() : missing; }

TEST(SQLExternalNames, QualifiedTableViewAndColumnNames)
{
    struct Case {
        const char* name;
        const char* schema;
        const char* expected;
    };
    // A schema inside the name wins over the one passed in, and quotes already present are taken
    // off before new ones are put on. Of a name with three parts the first two are used: a.b.c
    // with schema SALES gives "a"."b", and both c and SALES drop out.
    const Case cases[] = {
        {"CUSTOMER", "SALES", "\"SALES\".\"CUSTOMER\""},
        {"CUSTOMER", nullptr, "\"CUSTOMER\""},
        {"SALES.CUSTOMER", nullptr, "\"SALES\".\"CUSTOMER\""},
        {"SALES.CUSTOMER", "OTHER", "\"SALES\".\"CUSTOMER\""},
        {"\"SALES\".\"CUSTOMER\"", "OTHER", "\"SALES\".\"CUSTOMER\""},
        {"\"CUSTOMER\"", "\"SALES\"", "\"SALES\".\"CUSTOMER\""},
        {"a.b.c", "SALES", "\"a\".\"b\""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto schema = testCase.schema ? text(testCase.schema) : nullptr;
        EXPECT_EQ(fullyQualifiedNameForTable(*text(testCase.name), schema.get())->utf8(), testCase.expected);
        EXPECT_EQ(fullyQualifiedNameForView(*text(testCase.name), schema.get())->utf8(), testCase.expected);
    }
    // A quote inside a name is removed, not doubled, so NA"ME comes out as NAME.
    EXPECT_EQ(fullyQualifiedNameForColumn(*text("NA\"ME"), *text("CUSTOMER"), text("SALES").get())->utf8(),
        "\"SALES\".\"CUSTOMER\".\"NAME\"");
}

TEST(SQLExternalNames, TableViewAndSchemaOfExternalNames)
{
    struct Case {
        const char* name;
        const char* schema;
        const char* table;
        const char* schemaOfName;
    };
    // The table name comes back in capitals, the schema as it was spelled. A schema in the name
    // has to equal the given one apart from case, so sales fits SALES but gives null for OTHER; a
    // name without a schema is accepted under OTHER too. With three parts the last is the table
    // here, whereas the fully qualified names above take the second.
    const Case cases[] = {
        {"sales.customer", "SALES", "CUSTOMER", "sales"},
        {"sales.customer", "OTHER", "nil", "sales"},
        {"sales.customer", nullptr, "CUSTOMER", "sales"},
        {"\"sales\".\"customer\"", "Sales", "CUSTOMER", "sales"},
        {"customer", "OTHER", "CUSTOMER", "nil"},
        {"customer", nullptr, "CUSTOMER", "nil"},
        {"a.b.c", "A", "C", "a"},
        {"", nullptr, "", "nil"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.name) + " / " + (testCase.schema ? testCase.schema : "no schema"));
        auto schema = testCase.schema ? text(testCase.schema) : nullptr;
        EXPECT_EQ(utf8Or(tableNameForExternalName(*text(testCase.name), schema.get())), testCase.table);
        EXPECT_EQ(utf8Or(viewNameForExternalName(*text(testCase.name), schema.get())), testCase.table);
        EXPECT_EQ(utf8Or(schemaFromExternalName(*text(testCase.name))), testCase.schemaOfName);
    }
}

TEST(SQLExternalNames, RemovingAllOccurrencesSearchesAgainFromTheStart)
{
    // Taking ab out of aabb joins the outer letters to a new ab, which is found and removed as
    // well; a single pass would leave ab. An empty text to remove must leave the input alone,
    // since a search for it would succeed again and again.
    struct Case {
        const char* text;
        const char* removed;
        const char* expected;
    } cases[] = {
        {"aabb", "ab", ""},
        {"\"SALES\".\"CUSTOMER\"", "\"", "SALES.CUSTOMER"},
        {"abc", "", "abc"},
        {"abc", "x", "abc"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(stringAfterRemovingAllOccurancesOf(*text(testCase.text), *text(testCase.removed))->utf8(), testCase.expected);
    }
}

TEST(SQLExternalNames, SQLStringsOfValues)
{
    EXPECT_EQ(sqlString(*text("O'Brien"))->utf8(), "O'Brien");
    // 3000000000 lies above 2147483647, the largest signed 32-bit value, so a conversion through
    // int would show up here.
    EXPECT_EQ(sqlString(*Number::numberWithLongLong(3000000000LL))->utf8(), "3000000000");
    EXPECT_EQ(sqlString(*Number::numberWithInt(-7))->utf8(), "-7");
    EXPECT_EQ(sqlString(*Number::numberWithDouble(2.5))->utf8(), "2.5");
}

// Company -< Person (sub-entity Employee with a table of its own) ; Employee -< Badge -< Scan.
// The paths lead from a company to its people's badges and their scans; the second step starts
// at Employee, another entity of Person's table hierarchy.
class PathConditionTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: person must precede employee, which
    // takes it as parent, and the entities must precede the relationships that join their keys.
    Ref<OVEntity> company = tableEntity("Company", "COMPANY");
    Ref<OVEntity> person = tableEntity("Person", "PERSON");
    Ref<OVEntity> employee = tableEntity("Employee", "EMPLOYEE", person.get());
    Ref<OVEntity> badge = tableEntity("Badge", "BADGE");
    Ref<OVEntity> scan = tableEntity("Scan", "SCAN");
    Ref<OVRelationship> persons = toMany("persons", company, person, "companyID");
    Ref<OVRelationship> badges = toMany("badges", employee, badge, "employeeID");
    Ref<OVRelationship> scans = toMany("scans", badge, scan, "badgeID");
    Ref<OVRelationship> personBadges = toMany("personBadges", person, badge, "personID");
    // Null until SetUp opens it. TearDown runs even when SetUp fails, and sqlite3_close accepts
    // null.
    sqlite3* database = nullptr;

    static Ref<OVEntity> tableEntity(const char* name, const char* table, OVEntity* parent = nullptr)
    {
        auto entity = entityNamed(name, parent);
        entity->setExternalName(text(table).get());
        auto primaryKey = storedAttribute("primKey");
        entity->addAttribute(primaryKey.get());
        entity->setPrimaryKeyAttribute(primaryKey.get());
        return entity;
    }

    // A to-many relationship from the source's primary key to the foreign key of the destination.
    static Ref<OVRelationship> toMany(const char* name, const Ref<OVEntity>& source, const Ref<OVEntity>& destination,
        const char* foreignKey)
    {
        // Looks for the foreign key first, so that relationships over the same key share one
        // attribute and the destination does not get it twice.
        auto attribute = destination->attributeNamed(*text(foreignKey));
        if (!attribute) {
            attribute = storedAttribute(foreignKey);
            destination->addAttribute(attribute.get());
        }
        auto relationship = make<TestRelationship>(name, destination.get());
        relationship->join(source->primaryKeyAttribute().get(), attribute.get());
        relationship->toMany = true;
        source->addRelationship(relationship.get());
        return relationship;
    }

    void SetUp() override
    {
        // Person 3 has no EMPLOYEE row and badge 12 belongs to it through PERSONID alone, which
        // keeps the path over Person apart from the path over Employee. Company 8 with person 2,
        // badge 11 and scan 102 is there to be left out.
        ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
        // Companies 7 and 8; persons 1 (an employee) and 3 of company 7, 2 of company 8.
        const char* statements = "CREATE TABLE COMPANY (PRIMKEY INTEGER);"
                                 "CREATE TABLE PERSON (PRIMKEY INTEGER, COMPANYID INTEGER);"
                                 "CREATE TABLE EMPLOYEE (PRIMKEY INTEGER);"
                                 "CREATE TABLE BADGE (PRIMKEY INTEGER, EMPLOYEEID INTEGER, PERSONID INTEGER);"
                                 "CREATE TABLE SCAN (PRIMKEY INTEGER, BADGEID INTEGER);"
                                 "INSERT INTO COMPANY VALUES (7), (8);"
                                 "INSERT INTO PERSON VALUES (1, 7), (2, 8), (3, 7);"
                                 "INSERT INTO EMPLOYEE VALUES (1), (2);"
                                 "INSERT INTO BADGE VALUES (10, 1, 1), (11, 2, 2), (12, NULL, 3);"
                                 "INSERT INTO SCAN VALUES (100, 10), (101, 10), (102, 11), (103, 12);";
        ASSERT_EQ(sqlite3_exec(database, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void TearDown() override { sqlite3_close(database); }

    // The primary keys the closed condition selects from the table, in ascending order.
    std::vector<long long> selectedKeys(const char* table, const String& condition, int brackets)
    {
        // The condition arrives with its sub-selects still open, and the counter says how many
        // brackets close them: 2 appends "))". A wrong count makes the statement fail to prepare.
        // ORDER BY fixes the row order for the comparison with the expected keys.
        std::string statement = std::string("SELECT PRIMKEY FROM ") + table + " WHERE " + condition.utf8()
            + std::string(static_cast<size_t>(brackets), ')') + " ORDER BY PRIMKEY;";
        sqlite3_stmt* prepared = nullptr;
        std::vector<long long> keys;
        // The function returns a value, so a fatal ASSERT cannot be used here. A failed prepare
        // leaves the statement null, so there is nothing to finalize.
        if (sqlite3_prepare_v2(database, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(database) << " in " << statement;
            return keys;
        }
        while (sqlite3_step(prepared) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(prepared, 0));
        // An unfinalized statement would make sqlite3_close in TearDown answer busy and leave the
        // database open.
        sqlite3_finalize(prepared);
        return keys;
    }
};

TEST_F(PathConditionTest, ConditionsNestOneSubSelectPerStepAndCountTheirBrackets)
{
    struct Case {
        const char* name;
        OVRelationshipList path;
        const char* table;
        const char* expected;
        int brackets;
        std::vector<long long> keys;
    };
    // The last step of the path stands outermost, the first one innermost, where its foreign key
    // is compared with 7. Company 7 has persons 1 and 3, whose badges by PERSONID are 10 and 12.
    // When the next step starts at Employee, one more sub-select carries the keys from PERSON over
    // to EMPLOYEE, so two steps need two brackets. Only key 1 is found there, which leaves badge
    // 10 and, one step further, scans 100 and 101.
    const Case cases[] = {
        {"one relationship", {persons}, "PERSON", "\"COMPANYID\" = 7", 0, {1, 3}},
        {"two relationships from one entity", {persons, personBadges}, "BADGE",
            "PERSONID IN (SELECT \"PRIMKEY\" FROM \"PERSON\" WHERE \"COMPANYID\" = 7", 1, {10, 12}},
        {"a step from another entity of the table hierarchy", {persons, badges}, "BADGE",
            "EMPLOYEEID IN (SELECT \"PRIMKEY\" FROM \"EMPLOYEE\" WHERE PRIMKEY IN (SELECT PRIMKEY FROM PERSON WHERE \"COMPANYID\" = 7",
            2, {10}},
        {"three relationships", {persons, badges, scans}, "SCAN",
            "BADGEID IN (SELECT \"PRIMKEY\" FROM \"BADGE\" WHERE EMPLOYEEID IN (SELECT \"PRIMKEY\" FROM \"EMPLOYEE\" WHERE"
            " PRIMKEY IN (SELECT PRIMKEY FROM PERSON WHERE \"COMPANYID\" = 7",
            3, {100, 101}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        int brackets = 0;
        auto condition = whereClauseForPath(testCase.path, 7, &brackets);
        EXPECT_EQ(condition->utf8(), testCase.expected);
        EXPECT_EQ(brackets, testCase.brackets);
        EXPECT_EQ(selectedKeys(testCase.table, *condition, brackets), testCase.keys);
        // The counter is optional: null must give the same text.
        EXPECT_EQ(whereClauseForPath(testCase.path, 7, nullptr)->utf8(), testCase.expected);
    }
}

TEST_F(PathConditionTest, CounterIsAddedToAndPathsWithoutJoinsAreRefused)
{
    // Starting at 5 shows that the three brackets of the path are added, not assigned: 5 + 3 = 8.
    // A caller can collect the count over several conditions, but has to set the start value
    // itself.
    int brackets = 5;
    whereClauseForPath({persons, badges, scans}, 7, &brackets);
    EXPECT_EQ(brackets, 8);

    // Without a call of join this relationship has no key pair to build a condition from. It is
    // refused alone and also behind a step that does have a join, as is a path without steps.
    auto derived = make<TestRelationship>("derived", badge.get());
    employee->addRelationship(derived.get());
    EXPECT_THROW(whereClauseForPath({}, 7, nullptr), InvalidArgumentException);
    EXPECT_THROW(whereClauseForPath({derived}, 7, nullptr), InvalidArgumentException);
    EXPECT_THROW(whereClauseForPath({persons, derived}, 7, nullptr), InvalidArgumentException);
}

Ref<OVQualifier> isEqualToXQualifier(const char* key)
{
    return make<OVKeyValueQualifier>(text(key), Selector("isEqualTo:"), text("x"));
}

Ref<Array> values() { return Array::withObjects({integer(1), integer(2)}); }

TEST(TXObjectReference, QualifiersAnswerByKindAndKey)
{
    struct Case {
        const char* name;
        std::function<Ref<OVQualifier>()> build;
        bool expected;
    };
    // Which keys count depends on the kind of qualifier. Key-value ones count class, owner and
    // group as whole parts of the key, even in the middle as in employer.group.name, so ownerName
    // does not match. The in, not-in, is-null and key comparison cases answer false through owner
    // or group. One meta member is enough for the and and or cases, while a not answers false even
    // around a meta condition.
    const Case cases[] = {
        {"key-value on a meta attribute", [] { return isEqualToXQualifier("classId"); }, true},
        {"key-value on another attribute", [] { return isEqualToXQualifier("name"); }, false},
        {"key-value through class", [] { return isEqualToXQualifier("class.name"); }, true},
        {"key-value through owner", [] { return isEqualToXQualifier("owner.name"); }, true},
        {"key-value through group", [] { return isEqualToXQualifier("employer.group.name"); }, true},
        {"key-value on a name that only begins like a meta relationship", [] { return isEqualToXQualifier("ownerName"); }, false},
        {"in through owner", [] { return make<OVInQualifier>(text("owner.name"), values()); }, false},
        {"in through class", [] { return make<OVInQualifier>(text("class.name"), values()); }, true},
        {"in on a meta attribute", [] { return make<OVInQualifier>(text("privileges"), values()); }, true},
        {"not-in on a meta attribute", [] { return make<OVNotInQualifier>(text("creation"), values()); }, true},
        {"not-in through owner", [] { return make<OVNotInQualifier>(text("owner.name"), values()); }, false},
        {"is-null on a meta attribute", [] { return OVKeyIsNullQualifier::qualifierWithKey(*text("groupId")); }, true},
        {"is-null through group", [] { return OVKeyIsNullQualifier::qualifierWithKey(*text("group.name")); }, false},
        {"is-not-null through class", [] { return OVKeyIsNotNullQualifier::qualifierWithKey(*text("class.id")); }, true},
        {"is-not-null on another attribute", [] { return OVKeyIsNotNullQualifier::qualifierWithKey(*text("name")); }, false},
        {"key comparison, meta right key",
            [] { return OVKeyComparisonQualifier::qualifierWithLeftKey(*text("name"), Selector("isEqualTo:"), *text("ownerId")); }, true},
        {"key comparison, meta left key",
            [] { return OVKeyComparisonQualifier::qualifierWithLeftKey(*text("class.id"), Selector("isEqualTo:"), *text("name")); }, true},
        {"key comparison through owner",
            [] { return OVKeyComparisonQualifier::qualifierWithLeftKey(*text("owner.name"), Selector("isEqualTo:"), *text("name")); }, false},
        {"and with one meta member",
            [] { return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({isEqualToXQualifier("name"), isEqualToXQualifier("ownerId")})); }, true},
        {"or without meta member",
            [] { return OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({isEqualToXQualifier("name"), isEqualToXQualifier("city")})); }, false},
        {"or with a meta member",
            [] { return OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({isEqualToXQualifier("name"), isEqualToXQualifier("class.name")})); }, true},
        {"null-or-zero on a meta attribute", [] { return OVKeyIsNullOrZeroQualifier::qualifierWithKey(*text("creation")); }, true},
        {"not around a meta condition", [] { return OVNotQualifier::qualifierWithQualifier(isEqualToXQualifier("classId")); }, false},
        {"raw SQL naming a meta column", [] { return OVSQLQualifier::qualifierWithSQL(*text("classId = 1")); }, false},
        {"key array through class",
            [] { return OVKeyArrayQualifier::qualifierWithKey(*text("class.members"), true, values()); }, false},
        {"the base class", [] { return make<OVQualifier>(); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto qualifier = testCase.build();
        ASSERT_TRUE(qualifier);
        EXPECT_EQ(qualifier->doesReferenceTXObject(), testCase.expected);
    }
}

TEST(TXObjectReference, SortOrderingsOnMetaAttributesOrThroughClass)
{
    struct Case {
        const char* key;
        bool expected;
    };
    // Keys are compared with case, so Creation is not creation. A path through class counts and
    // one through owner does not.
    const Case cases[] = {
        {"creation", true}, {"ownerId", true}, {"class.name", true}, {"owner.name", false}, {"name", false}, {"Creation", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        EXPECT_EQ(doesReferenceTXObject(*SRSortOrdering::sortOrderingWithKey(*text(testCase.key), true)), testCase.expected);
    }
}

} // namespace
