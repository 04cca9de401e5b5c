/*
 * Runs the same qualifiers twice, once in memory on objects and once as a generated SELECT on an
 * in-memory SQLite database, and expects the same keys from both. One fixture covers comparisons,
 * lists and key paths on invoices, and another the many-to-many relationship between groups and
 * users. The invoice rows are written out once as SQL and once as dictionaries, so a change to one
 * needs the same change to the other. The group rows are copied from the objects into the tables.
 */
#include "QualifierTestSupport.h"

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

// The integer values of the column in the rows that the statement selects.
std::set<int> selectedValues(sqlite3* database, const std::string& statement, const char* columnName)
{
    std::set<int> values;
    sqlite3_stmt* prepared = nullptr;
    // Some cases expect no rows, so an empty set alone would let a broken statement pass; the
    // recorded failure prevents that. A failed prepare leaves the statement null, so there is
    // nothing to finalize.
    if (sqlite3_prepare_v2(database, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(database) << ": " << statement;
        return values;
    }
    // The column is looked up by its name, so the order of the columns in the generated SELECT
    // does not matter. The comparison is case-sensitive.
    int found = -1;
    for (int column = 0; column < sqlite3_column_count(prepared); ++column)
        if (std::string(sqlite3_column_name(prepared, column)) == columnName)
            found = column;
    EXPECT_GE(found, 0) << statement;
    // Without the column the loop is skipped, but the statement is still finalized below. The set
    // also merges repeated keys, so a join that returned a row twice would not show.
    while (found >= 0 && sqlite3_step(prepared) == SQLITE_ROW)
        values.insert(sqlite3_column_int(prepared, found));
    // An open statement would make sqlite3_close refuse to close the database in TearDown.
    sqlite3_finalize(prepared);
    return values;
}

// The in-memory rows and the same rows in an in-memory SQLite database, queried with the
// SELECT the expression builder writes for a qualifier.
class QualifierSQLiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The external names have to be those of the tables created below, since the generated
        // SELECT is run against them.
        qualifierModel.invoice->setExternalName(text("INVOICE").get());
        qualifierModel.invoice->setPrimaryKeyAttribute(qualifierModel.invoice->attributeNamed(*text("number")).get());
        qualifierModel.customer->setExternalName(text("CUSTOMER").get());
        qualifierModel.customer->setPrimaryKeyAttribute(qualifierModel.customer->attributeNamed(*text("id")).get());
        model->add(qualifierModel.invoice.get());
        model->add(qualifierModel.customer.get());

        ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
        execute("CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME VARCHAR, RATING INTEGER);"
                "CREATE TABLE INVOICE (NUMBER INTEGER PRIMARY KEY, PAID DOUBLE, AMOUNT DOUBLE, PRICE DECIMAL,"
                " DISCOUNT INTEGER, CITY VARCHAR, DUE DATE, CUSTOMERID INTEGER);"
                "INSERT INTO CUSTOMER VALUES (10, 'Smith', 3), (11, 'Jones', 1);"
                "INSERT INTO INVOICE (NUMBER, CITY, PAID, AMOUNT, DISCOUNT, CUSTOMERID) VALUES"
                " (1, 'Bad Homburg', 100, 100, NULL, 10),"
                " (2, 'Berlin', 20, 50, 5, 11),"
                " (3, 'Bremen', 2.7, 2.7, 0, NULL),"
                " (4, 'O''Brien', 0, 3000000000, NULL, NULL);");
    }

    // Also runs when SetUp stopped early; the pointer starts as null, and closing null does
    // nothing.
    void TearDown() override { sqlite3_close(database); }

    void execute(const char* statements)
    {
        char* error = nullptr;
        // A failed assertion leaves only this helper, so the calling test goes on.
        ASSERT_EQ(sqlite3_exec(database, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    std::vector<Ref<Object>> rows()
    {
        // Row 1 holds an explicit Null as its discount while row 4 has no discount at all. Both
        // stand for NULL in the table, and "discount IS NULL" has to accept both.
        auto smith = Dictionary::withEntries({{"id"_s, integer(10)}, {"name"_s, "Smith"_s}, {"rating"_s, integer(3)}});
        auto jones = Dictionary::withEntries({{"id"_s, integer(11)}, {"name"_s, "Jones"_s}, {"rating"_s, integer(1)}});
        return {
            Dictionary::withEntries({{"number"_s, integer(1)}, {"city"_s, "Bad Homburg"_s}, {"paid"_s, integer(100)},
                {"amount"_s, integer(100)}, {"discount"_s, Null::null()}, {"customerID"_s, integer(10)}, {"customer"_s, smith}}),
            Dictionary::withEntries({{"number"_s, integer(2)}, {"city"_s, "Berlin"_s}, {"discount"_s, integer(5)},
                {"paid"_s, integer(20)}, {"amount"_s, integer(50)}, {"customerID"_s, integer(11)}, {"customer"_s, jones}}),
            Dictionary::withEntries({{"number"_s, integer(3)}, {"city"_s, "Bremen"_s}, {"discount"_s, integer(0)},
                {"paid"_s, real(2.7)}, {"amount"_s, real(2.7)}}),
            Dictionary::withEntries({{"number"_s, integer(4)}, {"city"_s, "O'Brien"_s}, {"paid"_s, integer(0)},
                {"amount"_s, integer(3000000000LL)}}),
        };
    }

    std::string selectStatement(const Ref<OVQualifier>& qualifier)
    {
        // Only the text of the statement is built here; nothing is run. Each call takes a new
        // expression, so nothing carries over from one case to the next.
        auto expression = make<OVSQLExpression>(qualifierModel.invoice.get());
        expression->prepareSelectExpressionWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Invoice").get(), qualifier, nullptr));
        return expression->statement()->utf8();
    }

    QualifierFixtureModel qualifierModel;
    Ref<TestModel> model = make<TestModel>();
    sqlite3* database = nullptr;
};

TEST_F(QualifierSQLiteTest, SQLSelectsTheRowsThatInMemoryEvaluationAccepts)
{
    auto parse = [&](const char* source) {
        return OVQualifier::qualifierWithQualifierString(*text(source), *qualifierModel.invoice, false, nullptr);
    };
    // NOT, NOT IN and comparisons with nil have no qualifier text: those are built by code.
    auto notEqualToNil = make<OVKeyValueQualifier>(text("discount"), Selector("isNotEqualTo:"), Null::null(), true);
    // In SQL "= NULL" is true for no row, so this case reaches {1, 4} only if the builder writes a
    // null test instead of a comparison.
    auto equalToNil = make<OVKeyValueQualifier>(text("discount"), Selector("isEqualTo:"), Null::null(), true);
    auto notIn = make<OVNotInQualifier>(text("number"), Array::withObjects({integer(1), integer(3)}));
    // Leaves out rows 4 and 2, so {1, 3} remain. The apostrophe in O'Brien has to be escaped in
    // the SQL text.
    auto notInQuoted = make<OVNotInQualifier>(text("city"), Array::withObjects({"O'Brien"_s, "Berlin"_s}));
    struct Case {
        Ref<OVQualifier> qualifier;
        std::set<int> matches;
    };
    // The sets are written by hand and both sides are held against them, so memory and SQL cannot
    // pass by sharing the same wrong answer. Conditions on customer need a join: "customer.rating
    // < 3 AND paid > 10" reaches Jones, with rating 1, through invoice 2, which has 20 paid.
    const Case cases[] {
        {parse("number = 1"), {1}},
        {parse("number <> 1"), {2, 3, 4}},
        {parse("number >= 3"), {3, 4}},
        // AND binds looser than OR.
        {parse("number = 2 OR number = 3 AND city like 'B*'"), {2, 3}},
        {parse("number = 1 OR (number = 2 AND discount = 5)"), {1, 2}},
        {parse("(number = 1 AND (city = 'Bad Homburg')) OR number = 4"), {1, 4}},
        {OVNotQualifier::qualifierWithQualifier(parse("number = 1 OR number = 2")), {3, 4}},
        {parse("number IN (1, 3, 4)"), {1, 3, 4}},
        {parse("number IN (2)"), {2}},
        {parse("number IN ()"), {}},
        {notIn, {2, 4}},
        {notInQuoted, {1, 3}},
        {parse("city IN ('Berlin', 'Bremen')"), {2, 3}},
        {parse("city = 'Bad Homburg'"), {1}},
        {parse("city = \"O'Brien\""), {4}},
        {parse("city = 'Rock AND Roll = 1'"), {}},
        {parse("city like 'B*'"), {1, 2, 3}},
        {parse("city like '*men'"), {3}},
        // Left out: a lower-case "like" pattern; SQLite's LIKE ignores ASCII case, the base one does not.
        // Left out: in memory "like" knows only a leading or trailing "*" and matches a pattern
        // without one as a part of the text, while SQL LIKE matches "?" ("_") and the whole text.
        {parse("discount IS NULL"), {1, 4}},
        {parse("discount IS NOT NULL"), {2, 3}},
        {equalToNil, {1, 4}},
        {notEqualToNil, {2, 3}},
        {parse("paid < amount"), {2, 4}},
        {parse("paid = amount"), {1, 3}},
        {parse("paid = 2.7"), {3}},
        {parse("amount > 2147483648"), {4}},
        {parse("customer.name = 'Smith'"), {1}},
        {parse("customer.name = 'Jones' OR customer.rating >= 3"), {1, 2}},
        {parse("customer.rating < 3 AND paid > 10"), {2}},
        // Left out: "customer.name IS NULL" holds in memory for invoices without customer, while
        // the inner join of the SELECT drops those rows.
    };
    auto fixtureRows = rows();
    for (const Case& test : cases) {
        // An empty reference here means that a text above named an unknown key.
        ASSERT_TRUE(test.qualifier);
        SCOPED_TRACE(test.qualifier->description()->utf8());
        EXPECT_EQ(matchingNumbers(*test.qualifier, fixtureRows), test.matches);
        std::string statement = selectStatement(test.qualifier);
        EXPECT_EQ(selectedValues(database, statement, "NUMBER"), test.matches) << statement;
    }
}

// "%", "_" and "\" in a pattern a user typed are plain characters; only "*" and "?" are wildcards.
TEST_F(QualifierSQLiteTest, LikePatternsFromUserTextMatchLiterally)
{
    // The C++ escapes halve the backslashes: row 8 holds one and row 9 holds two. SQLite gives a
    // backslash in a string literal no special meaning and stores it as it is.
    execute("INSERT INTO INVOICE (NUMBER, CITY) VALUES (5, 'B_rlin'), (6, '100%'), (7, '1000'), (8, 'C:\\temp'), (9, 'C:\\\\temp');");
    struct Case {
        const char* pattern;
        bool casesensitive;
        std::set<int> matches;
    };
    // The rows are near misses. If "_" were a wildcard, "B_rlin" would also find Berlin in row 2,
    // and if "%" were one, "100%" would also find 1000 in row 7. "B?rlin" does have a wildcard and
    // finds both Berlin and B_rlin. The last but one pattern holds two backslashes, so it finds
    // row 9 and not row 8.
    const Case cases[] {
        {"B_rlin", true, {5}},
        {"b_RLIN", false, {5}},
        {"B_*", true, {5}},
        {"100%", true, {6}},
        {"*%", true, {6}},
        {"10?0", true, {7}},
        {"C:\\temp", true, {8}},
        {"C:\\\\*", true, {9}},
        {"B?rlin", true, {2, 5}},
    };
    for (const Case& test : cases) {
        // Built directly and not parsed, since case sensitivity is an argument here. Only the SQL
        // side is checked, because "?" is no wildcard in memory.
        auto qualifier = make<OVKeyValueQualifier>(text("city"), Selector("isLike:"), text(test.pattern), test.casesensitive);
        std::string statement = selectStatement(qualifier);
        EXPECT_EQ(selectedValues(database, statement, "NUMBER"), test.matches) << statement;
    }
}

// Users and groups of the shipped object-store model in memory and the same rows in SQLite: the
// users of a group selected through the group's many-to-many relationship "users".
class ManyToManySQLiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database,
                      "CREATE TABLE _USER_ (USERID INTEGER PRIMARY KEY, USER_NAME VARCHAR, PASSWORD VARCHAR);"
                      "CREATE TABLE TXGROUP (TXGROUPID INTEGER PRIMARY KEY, NAME VARCHAR);"
                      "CREATE TABLE TXGROUP_USERS (TXGROUP_USERSID INTEGER PRIMARY KEY, TXGROUPID INTEGER, USER_ID INTEGER,"
                      " \"DEFAULT\" INTEGER);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The memberships below refer to the groups by position: 0 is Sales, 1 Support and 2
        // Archive, which stays without users.
        for (const char* name : {"Sales", "Support", "Archive"})
            groups.push_back(fixture.insert("TXGroup", {{"name", text(name)}}));
        // Anna in sales and support, Ben in sales, Carl in none (his link names no group), Dora in
        // support.
        const std::vector<std::pair<const char*, std::vector<int>>> memberships {
            {"ANNA", {0, 1}}, {"BEN", {0}}, {"CARL", {}}, {"DORA", {1}}};
        for (const auto& [name, memberOf] : memberships) {
            users.push_back(fixture.insertUser(name));
            for (int group : memberOf)
                fixture.insertGroupLink(*users.back(), *groups[group], false);
        }
        // Carl's link has a user but no group, so its TXGROUPID is written as NULL and has to
        // match no group.
        fixture.insert("TXGroup_users", {{"_user_", users[2]}});
        fixture.context->saveChanges();
        // The links are not kept in a vector, so the rows are written from all objects registered
        // in the context. Keys are read from the objects, which gives both sides the same ones.
        for (const auto& element : fixture.context->registeredObjects())
            store(*static_cast<OVObject*>(element.get()));
    }

    void TearDown() override { sqlite3_close(database); }

    // Writes the row of a user, group or group link.
    void store(OVObject& object)
    {
        // A missing value becomes the bare word NULL, which is right for the key columns because
        // they are written without quotes.
        auto value = [&](const char* key) {
            auto found = object.valueForKey(*text(key));
            return found ? descriptionOf(found.get())->utf8() : std::string("NULL");
        };
        std::string entity = object.entity()->name()->utf8();
        std::string row;
        if (entity == "_User_")
            row = "INSERT INTO _USER_ VALUES (" + value("userId") + ", '" + value("username") + "', NULL)";
        else if (entity == "TXGroup")
            row = "INSERT INTO TXGROUP VALUES (" + value("txgroupId") + ", '" + value("name") + "')";
        else
            row = "INSERT INTO TXGROUP_USERS VALUES (" + value("txgroup_usersId") + ", " + value("txgroupId") + ", "
                + value("user_Id") + ", NULL)";
        ASSERT_EQ(sqlite3_exec(database, row.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << row;
    }

    Ref<OVQualifier> usersOf(OVObject& group)
    {
        auto users = fixture.group->relationshipNamed(*text("users"));
        return destinationQualifierForObject(*users, &group);
    }

    std::set<int> keysInMemory(const OVQualifier& qualifier)
    {
        std::set<int> keys;
        // Evaluates each user by itself, so the qualifier has to find the user's groups from the
        // user object.
        for (const auto& user : users)
            if (qualifier.evaluateWithObject(user.get()))
                keys.insert(keyOf(*user));
        return keys;
    }

    std::set<int> keysInSQLite(const Ref<OVQualifier>& qualifier)
    {
        auto expression = make<OVSQLExpression>(fixture.user.get());
        expression->prepareSelectExpressionWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("_User_").get(), qualifier, nullptr));
        return selectedValues(database, expression->statement()->utf8(), "USERID");
    }

    // Expects a primary key that is a single number, as it is for the users compared here.
    static int keyOf(OVObject& object) { return as<Number>(object.primaryKey())->intValue(); }

    // Declared before the vectors and so destroyed after them: the references to groups and users
    // are released while the fixture still exists.
    ObjectFixture fixture;
    std::vector<Ref<OVObject>> groups;
    std::vector<Ref<OVObject>> users;
    sqlite3* database = nullptr;
};

TEST_F(ManyToManySQLiteTest, TheGroupsUsersAreTheSameInMemoryAndInSQL)
{
    auto expectedUsers = [&](std::initializer_list<int> indexes) {
        std::set<int> keys;
        for (int index : indexes)
            keys.insert(keyOf(*users[index]));
        return keys;
    };
    // Indexed like the groups: Sales has Anna and Ben, Support has Anna and Dora, Archive nobody.
    // Carl, user 2, appears in none.
    const std::set<int> expected[] {expectedUsers({0, 1}), expectedUsers({0, 3}), {}};
    auto check = [&](const char* how) {
        for (size_t index = 0; index < groups.size(); ++index) {
            SCOPED_TRACE(std::string(how) + ", group " + descriptionOf(groups[index]->valueForKey(*text("name")).get())->utf8());
            auto qualifier = usersOf(*groups[index]);
            // Leaves only the lambda when it fails, so the test itself continues after check().
            ASSERT_TRUE(as<OVIntermediateQualifier>(qualifier));
            EXPECT_EQ(keysInMemory(*qualifier), expected[index]);
            EXPECT_EQ(keysInSQLite(qualifier), expected[index]);
        }
    };
    // The shipped model has no inverse of "users": the users' group links decide.
    check("through the link rows");
    // An owner without key has no destinations, in memory as in SQL.
    auto keyless = usersOf(*OVObject::createObjectForEntity(fixture.group.get()));
    // Carl's link makes this a real test: if a missing owner key were compared as equal to the
    // missing group of his link, he would be selected.
    EXPECT_TRUE(keysInMemory(*keyless).empty());
    EXPECT_TRUE(keysInSQLite(keyless).empty());

    // With an inverse relationship whose list a user has fetched, that list decides.
    auto groupsOfUser = make<OVRelationship>();
    groupsOfUser->setName(text("groups").get());
    groupsOfUser->setToHelpRelationshipName(text("backTo_TXGroup_users_txgroup_users").get());
    fixture.user->addRelationship(groupsOfUser.get());
    // The path takes two steps, from the user to the link rows and from each link to its group,
    // which makes it the way back of "users".
    groupsOfUser->setDefinition(*text("backTo_TXGroup_users_txgroup_users.txgroup"));
    // Without this check, a relationship not recognized as the inverse would let the second round
    // repeat the first one unnoticed.
    ASSERT_EQ(fixture.group->relationshipNamed(*text("users"))->inverseRelationship(), groupsOfUser);
    for (const auto& user : users) {
        // Read only for its effect: asking for the value fetches the list, and the next line
        // confirms that it did.
        user->valueForKey(*text("groups"));
        ASSERT_TRUE(user->isRelationshipFired(*text("groups")));
    }
    check("through the fetched inverse lists");

}

} // namespace
