/*
 * Checks, as literal text, the SQL that OVSQLExpression writes, together with the aliases and
 * joins it keeps behind it. The fixture builds a small model in memory and no database takes part:
 * a test prepares an expression for an entity, then reads its statement, a single where clause or
 * the alias tables. An entity's own tables take the first aliases; key paths met later add further
 * aliases and joins. Small subclasses override one hook each to count values, write null tests
 * differently or record calls. Since whole texts are compared, the order in which the fixture adds
 * attributes shows in the expected column lists.
 */
#include "Entavo/SQL/OVSQLExpression.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Qualifiers/OVIntermediateQualifier.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/QualifierTestSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

// The base value hook, counting the values that pass it.
class QuotingExpression : public OVSQLExpression {
public:
    using OVSQLExpression::OVSQLExpression;
    // Counts before handing on, so a value for which the base gives no text is counted too. The
    // count proves that a value went through this hook and was not pasted into the statement some
    // other way.
    Ref<String> formatValue(Object* value, OVAttribute* attribute) override
    {
        ++formattedValues;
        return OVSQLExpression::formatValue(value, attribute);
    }
    // Never reset, so a test that reads it needs a new expression for each count.
    int formattedValues = 0;
};

// Party (table PARTY) with the sub-entity Person (table PERSON, joined by primary key), and
// Company (table COMPANY); a person's employer is a company, a person's manager a person.
class SQLFixture : public ::testing::Test {
protected:
    // Built from the inside out: a join needs the attributes of both ends and a relationship needs
    // its destination, so entities and keys come first. The flattened relationship comes last,
    // because its path runs over two relationships that must exist by then.
    void SetUp() override
    {
        party = entityNamed("Party");
        party->setExternalName(text("PARTY").get());
        auto partyKey = storedAttribute("partyId");
        // Set by hand, so the key name and the column name differ. Attributes without such a call
        // appear in the expected texts under their upper-cased key, firstName as FIRSTNAME.
        partyKey->setColumnName(text("PRIMKEY").get());
        party->addAttribute(partyKey.get());
        party->setPrimaryKeyAttribute(partyKey.get());
        party->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());

        person = entityNamed("Person", party.get());
        person->setExternalName(text("PERSON").get());
        // A key attribute of its own, not the party's: both tables have the column PRIMKEY and are
        // joined on it. A select of persons still lists the key once, taken from PARTY.
        auto personKey = storedAttribute("partyId");
        personKey->setColumnName(text("PRIMKEY").get());
        person->addAttribute(personKey.get());
        person->setPrimaryKeyAttribute(personKey.get());
        person->addAttribute(storedAttribute("firstName", "VARCHAR", "NSString").get());
        auto employerId = storedAttribute("employerId");
        person->addAttribute(employerId.get());
        auto managerId = storedAttribute("managerId");
        person->addAttribute(managerId.get());

        company = entityNamed("Company");
        company->setExternalName(text("COMPANY").get());
        auto companyKey = storedAttribute("companyId");
        companyKey->setColumnName(text("PRIMKEY").get());
        company->addAttribute(companyKey.get());
        company->setPrimaryKeyAttribute(companyKey.get());
        company->addAttribute(storedAttribute("title", "VARCHAR", "NSString").get());

        auto employer = relationship("employer", company.get());
        employer->addJoin(OVJoin::joinWithSourceAttribute(employerId.get(), companyKey.get()).get());
        person->addRelationship(employer.get());
        // Added after managerId, so FORMEREMPLOYERID stands last in each full column list of a
        // person.
        auto formerEmployerId = storedAttribute("formerEmployerId");
        person->addAttribute(formerEmployerId.get());
        auto formerEmployer = relationship("formerEmployer", company.get());
        formerEmployer->addJoin(OVJoin::joinWithSourceAttribute(formerEmployerId.get(), companyKey.get()).get());
        person->addRelationship(formerEmployer.get());
        // Leads back to the entity itself, the case in which one table needs two aliases in a
        // single statement.
        auto manager = relationship("manager", person.get());
        manager->addJoin(OVJoin::joinWithSourceAttribute(managerId.get(), personKey.get()).get());
        person->addRelationship(manager.get());

        // Person <->> Membership <<-> Company, and the flattened "companies" through it.
        membership = entityNamed("Membership");
        membership->setExternalName(text("MEMBERSHIP").get());
        auto membershipKey = storedAttribute("membershipId");
        membership->addAttribute(membershipKey.get());
        membership->setPrimaryKeyAttribute(membershipKey.get());
        auto memberId = storedAttribute("personId");
        membership->addAttribute(memberId.get());
        auto memberCompanyId = storedAttribute("companyId");
        membership->addAttribute(memberCompanyId.get());
        // A timestamp here and a plain date in the next attribute: comparing the two is what calls
        // for a CAST.
        membership->addAttribute(storedAttribute("since", "TIMESTAMP", "NSCalendarDate").get());
        membership->addAttribute(storedAttribute("until", "DATE", "NSCalendarDate").get());
        auto memberCompany = relationship("company", company.get());
        memberCompany->addJoin(OVJoin::joinWithSourceAttribute(memberCompanyId.get(), companyKey.get()).get());
        membership->addRelationship(memberCompany.get());
        auto memberships = relationship("memberships", membership.get());
        // To-many, so the join runs the other way round: from the person's key to the foreign key
        // in the help table.
        memberships->setToMany(true);
        memberships->addJoin(OVJoin::joinWithSourceAttribute(personKey.get(), memberId.get()).get());
        person->addRelationship(memberships.get());
        // Gets neither a destination nor a join; the path memberships.company defines it. It is
        // added to the person before the path is set, as the path starts there.
        auto companies = relationship("companies", nullptr);
        person->addRelationship(companies.get());
        companies->setDefinition(*text("memberships.company"));

        // The model holds party, person and company. Membership is not added; the tests reach it
        // through relationships or use the entity directly.
        model = make<TestModel>();
        model->add(party.get());
        model->add(person.get());
        model->add(company.get());
    }

    // Gives back a relationship with a name and, at most, a destination. Joins, the to-many flag
    // and adding it to an entity are up to the caller.
    static Ref<OVRelationship> relationship(const char* name, OVEntity* destination)
    {
        auto relationship = make<OVRelationship>();
        relationship->setName(text(name).get());
        if (destination)
            relationship->setDestinationEntity(destination);
        return relationship;
    }

    Ref<OVFetchSpecification> fetch(const char* entityName, Ref<OVQualifier> qualifier = nullptr, Ref<Array> orderings = nullptr)
    {
        return OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), qualifier, orderings.get());
    }

    Ref<OVEntity> party;
    Ref<OVEntity> person;
    Ref<OVEntity> company;
    Ref<OVEntity> membership;
    Ref<TestModel> model;
};

// Each row builds one statement and compares its whole text. In the joined selects t0 is the
// entity's own table and t1 its parent's, if there is one; tables reached over key paths count on
// from there. Within a branch the joins of relationships come before the join to the parent table.
TEST_F(SQLFixture, GoldenStatementTexts)
{
    // Shared by several rows; the builders hold it by reference and run in the loop below, while
    // it is still alive.
    auto byFirstName = keyValue("firstName", "isEqualTo:", text("Ann"));
    struct Case {
        const char* name;
        // Run only in the loop, each time on a new expression, so aliases and joins of one row
        // cannot reach the next.
        std::function<Ref<String>()> build;
        const char* expected;
    };
    const Case cases[] = {
        {"select of a root entity without qualifier",
            [&] { auto e = make<QuotingExpression>(company.get()); e->prepareSelectExpressionWithFetchSpecification(*fetch("Company")); return e->statement(); },
            "SELECT t0.\"PRIMKEY\", t0.\"TITLE\" FROM \"COMPANY\" as t0;"},
        {"select of a sub-entity joins the parent table by primary key",
            [&] { auto e = make<QuotingExpression>(person.get()); e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", byFirstName)); return e->statement(); },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\" FROM \"PERSON\" as t0,\"PARTY\" as t1"
            " WHERE t0.PRIMKEY = t1.PRIMKEY AND t0.\"FIRSTNAME\" = 'Ann';"},
        {"sort on a key path adds the column and the relationship join",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // Sorting by employer.title brings in COMPANY as t2 and puts its column behind the
                // person's own. The flag false means descending. The second ordering leaves no
                // trace, since classId is no attribute of the person here.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", nullptr,
                    Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("employer.title"), false),
                        SRSortOrdering::sortOrderingWithKey(*text("classId"), true)})));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\", t2.\"TITLE\""
            " FROM \"PERSON\" as t0,\"PARTY\" as t1,\"COMPANY\" as t2"
            " WHERE t0.EMPLOYERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY ORDER BY t2.\"TITLE\" DESC;"},
        {"a relationship to the own entity gets a second alias",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // Both conditions concern FIRSTNAME of the table PERSON, but of two rows: t2 is
                // the manager, found by t0.MANAGERID = t2.PRIMKEY, and t0 the person. With one
                // alias the name would have to be Bo and Ann at once.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
                    {keyValue("manager.firstName", "isEqualTo:", text("Bo")), keyValue("firstName", "isEqualTo:", text("Ann"))}))));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\""
            " FROM \"PERSON\" as t0,\"PERSON\" as t2,\"PARTY\" as t1"
            " WHERE t0.MANAGERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY AND (t2.\"FIRSTNAME\" = 'Bo' AND t0.\"FIRSTNAME\" = 'Ann');"},
        {"an inherited attribute along a path uses its own alias of the parent table",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // The name is stored in PARTY, so the manager's row t2 needs a PARTY row of its
                // own, t3, joined by primary key. Using t1 would test the person's own name.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", keyValue("manager.name", "isEqualTo:", text("Bo"))));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\""
            " FROM \"PERSON\" as t0,\"PERSON\" as t2,\"PARTY\" as t1,\"PARTY\" as t3"
            " WHERE t2.PRIMKEY = t3.PRIMKEY AND t0.MANAGERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY AND t3.\"NAME\" = 'Bo';"},
        {"two paths to one table open a second branch",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // Both paths end in COMPANY. The second one opens a branch and gets t3, because
                // sharing t2 would demand that the employer and the former employer be the same
                // company.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
                    {keyValue("employer.title", "isEqualTo:", text("A")), keyValue("formerEmployer.title", "isEqualTo:", text("B"))}))));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\""
            " FROM \"PERSON\" as t0,\"PARTY\" as t1,\"COMPANY\" as t2,\"COMPANY\" as t3"
            " WHERE t0.EMPLOYERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY AND t0.FORMEREMPLOYERID = t3.PRIMKEY"
            " AND (t2.\"TITLE\" = 'A' AND t3.\"TITLE\" = 'B');"},
        {"a key array on a key path tests the path's row; the flattened relationship adds no table",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // The path is split: manager is joined as t2, while its last step, companies,
                // turns into a subselect on MEMBERSHIP that is tested against the key of t2. So
                // neither MEMBERSHIP nor COMPANY appears in the outer FROM.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", make<OVKeyArrayQualifier>(text("manager.companies"), true,
                    Array::withObjects({Dictionary::withEntries({{text("companyId"), integer(7)}})}))));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\""
            " FROM \"PERSON\" as t0,\"PERSON\" as t2,\"PARTY\" as t1"
            " WHERE t0.MANAGERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY"
            " AND (t2.\"PRIMKEY\" IN (SELECT \"PERSONID\" FROM \"MEMBERSHIP\" WHERE \"COMPANYID\" = 7));"},
        {"a path whose later step reaches a table of another path opens a branch",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // MEMBERSHIP has not been met and simply becomes t3, but the step after it reaches
                // COMPANY, already in use as t2 for the employer. The conflict shows only at the
                // second step and leads to the new alias t4.
                e->prepareSelectExpressionWithFetchSpecification(*fetch("Person", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
                    {keyValue("employer.title", "isEqualTo:", text("A")), keyValue("memberships.company.title", "isEqualTo:", text("B"))}))));
                return e->statement();
            },
            "SELECT t1.\"PRIMKEY\", t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"EMPLOYERID\", t0.\"MANAGERID\", t0.\"FORMEREMPLOYERID\""
            " FROM \"PERSON\" as t0,\"PARTY\" as t1,\"COMPANY\" as t2,\"MEMBERSHIP\" as t3,\"COMPANY\" as t4"
            " WHERE t0.EMPLOYERID = t2.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY AND t0.PRIMKEY = t3.PERSONID AND t3.COMPANYID = t4.PRIMKEY"
            " AND (t2.\"TITLE\" = 'A' AND t4.\"TITLE\" = 'B');"},
        {"select of given attributes",
            [&] {
                auto e = make<QuotingExpression>(person.get());
                // The columns come in the order given, each under the alias of the table that
                // holds it. The sort column is added behind them although it is already there,
                // hence FIRSTNAME twice.
                e->prepareSelectExpressionWithAttributes({party->attributeNamed(*text("name")), person->attributeNamed(*text("firstName"))}, false,
                    *fetch("Person", nullptr, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("firstName"), true)})));
                return e->statement();
            },
            "SELECT t1.\"NAME\", t0.\"FIRSTNAME\", t0.\"FIRSTNAME\" FROM \"PERSON\" as t0,\"PARTY\" as t1"
            " WHERE t0.PRIMKEY = t1.PRIMKEY ORDER BY t0.\"FIRSTNAME\" ASC;"},
        {"plain select A of the root table",
            [&] { auto e = make<QuotingExpression>(person.get()); e->prepareSelectExpressionAWithFetchSpecification(*fetch("Person", keyValue("name", "isEqualTo:", text("Ann")))); return e->statement(); },
            "SELECT \"PRIMKEY\", \"NAME\" FROM \"PARTY\" WHERE \"NAME\" = 'Ann';"},
        {"plain select B of the own table",
            [&] { auto e = make<QuotingExpression>(person.get()); e->prepareSelectExpressionBWithFetchSpecification(*fetch("Person", byFirstName)); return e->statement(); },
            "SELECT \"PRIMKEY\", \"FIRSTNAME\", \"EMPLOYERID\", \"MANAGERID\", \"FORMEREMPLOYERID\" FROM \"PERSON\" WHERE \"FIRSTNAME\" = 'Ann';"},
        {"count",
            [&] { auto e = make<QuotingExpression>(person.get()); e->prepareCountExpressionWithFetchSpecification(*fetch("Person", byFirstName)); return e->statement(); },
            "SELECT COUNT(*) FROM \"PERSON\" as t0,\"PARTY\" as t1 WHERE t0.PRIMKEY = t1.PRIMKEY AND t0.\"FIRSTNAME\" = 'Ann';"},
        {"min uses the aliased column",
            [&] { auto e = make<QuotingExpression>(person.get()); e->prepareMinExpressionForKey(*text("name"), *fetch("Person")); return e->statement(); },
            "SELECT MIN(t1.\"NAME\") FROM \"PERSON\" as t0,\"PARTY\" as t1 WHERE t0.PRIMKEY = t1.PRIMKEY;"},
        {"max",
            [&] { auto e = make<QuotingExpression>(company.get()); e->prepareMaxExpressionForKey(*text("companyId"), *fetch("Company")); return e->statement(); },
            "SELECT MAX(t0.\"PRIMKEY\") FROM \"COMPANY\" as t0;"},
        {"insert leaves out keys that are no attribute",
            [&] {
                // Only companyId and title name attributes of the company. The key nickname,
                // together with its value, must leave no trace in the statement.
                auto row = Dictionary::withEntries({{text("companyId"), integer(7)}, {text("nickname"), text("x")}, {text("title"), text("Acme")}});
                auto e = make<QuotingExpression>(company.get());
                e->prepareInsertExpressionWithRow(*row);
                return e->statement();
            },
            "INSERT INTO \"COMPANY\" (\"PRIMKEY\", \"TITLE\") VALUES (7, 'Acme');"},
        {"update",
            [&] {
                auto e = make<QuotingExpression>(company.get());
                // The row supplies the SET part and the qualifier the WHERE part. Only one table
                // is involved, so the columns carry no alias.
                e->prepareUpdateExpressionWithRow(*Dictionary::withEntries({{text("title"), text("Acme")}}), *keyValue("companyId", "isEqualTo:", integer(7)));
                return e->statement();
            },
            "UPDATE \"COMPANY\" SET \"TITLE\" = 'Acme' WHERE \"PRIMKEY\" = 7;"},
        {"delete",
            [&] {
                // The expected text ends without a semicolon, unlike the other statements of this
                // table.
                auto e = make<QuotingExpression>(company.get());
                e->prepareDeleteExpressionForQualifier(*keyValue("companyId", "isEqualTo:", integer(7)));
                return e->statement();
            },
            "DELETE FROM \"COMPANY\" WHERE \"PRIMKEY\" = 7"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.build()->utf8(), testCase.expected) << testCase.name;
}

// The statement with every single-quoted literal (quotes doubled inside) replaced by "?": what
// is left is the statement's shape.
std::string shapeOf(const std::string& statement)
{
    // Walks the text once. For example, title = 'O''Brien' becomes title = ?, whereas 'a'b'
    // becomes ?b<unterminated literal>, because the quote after a closes the literal and the last
    // one opens another.
    std::string shape;
    for (size_t index = 0; index < statement.size(); ++index) {
        if (statement[index] != '\'') {
            shape += statement[index];
            continue;
        }
        // Starts behind the opening quote and has no end condition of its own, as the end of the
        // text is tested inside.
        for (++index;; ++index) {
            // No closing quote was found. The marker makes this shape differ from that of a
            // well-formed statement, so the comparison fails visibly.
            if (index >= statement.size())
                return shape + "<unterminated literal>";
            if (statement[index] != '\'')
                continue;
            // Two quotes in a row are one quote within the literal. Both are passed over here, the
            // second by this step and the first by the loop's own.
            if (index + 1 < statement.size() && statement[index + 1] == '\'') {
                ++index;
                continue;
            }
            // Leaves index on the closing quote; the outer loop moves past it.
            break;
        }
        shape += "?";
    }
    return shape;
}

// Compares shapes, not texts: the statement for a harmless "x" sets the shape, and each text of
// the corpus must give the same one. Had part of a value landed outside its literal, it would
// remain in the shape.
TEST_F(SQLFixture, HostileValuesStayInsideTheirLiterals)
{
    // Quotes alone and in pairs, comment signs, backslashes and semicolons. A backslash has no
    // special meaning inside these literals, so back\slash\' relies on the doubled quote alone.
    const char* const corpus[] = {"O'Brien", "'; DROP TABLE \"COMPANY\"; --", "x' OR '1'='1", "a -- b", "/* c */ d",
        "back\\slash\\'", "'", "''", ";"};
    struct Position {
        const char* name;
        std::function<Ref<String>(Ref<Object>, QuotingExpression&)> build;
        // How many values have to pass formatValue while this statement is built, checked with the
        // harmless text.
        int values;
    };
    const Position positions[] = {
        {"insert value", [&](Ref<Object> value, QuotingExpression& e) {
             // Two values: the title and the number 1.
             e.prepareInsertExpressionWithRow(*Dictionary::withEntries({{text("title"), value}, {text("companyId"), integer(1)}}));
             return e.statement(); }, 2},
        {"update value and condition", [&](Ref<Object> value, QuotingExpression& e) {
             // The same value is written twice, once to be set and once in the condition.
             e.prepareUpdateExpressionWithRow(*Dictionary::withEntries({{text("title"), value}}), *keyValue("title", "isEqualTo:", value));
             return e.statement(); }, 2},
        // A "_" typed in front makes every pattern take the ESCAPE clause, so that all have one shape.
        {"where: like, case-insensitive", [&](Ref<Object> value, QuotingExpression& e) {
             // The cast requires a String; the loop below passes nothing else.
             auto pattern = text("_")->stringByAppendingString(static_cast<const String&>(*value));
             e.prepareSelectExpressionWithFetchSpecification(*fetch("Company", keyValue("title", "isLike:", pattern, false)));
             return e.statement(); }, 1},
        {"where: in and not in", [&](Ref<Object> value, QuotingExpression& e) {
             // Two lists of two values each make the four that are counted.
             auto values = Array::withObjects({value, text("plain")});
             e.prepareDeleteExpressionForQualifier(*OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({
                 make<OVInQualifier>(text("title"), values), make<OVNotInQualifier>(text("title"), values)})));
             return e.statement(); }, 4},
    };
    for (const auto& position : positions) {
        QuotingExpression benign(company.get());
        // Taken once for each position, since the positions differ in their statements and so in
        // their shapes.
        std::string expectedShape = shapeOf(position.build(text("x"), benign)->utf8());
        EXPECT_EQ(benign.formattedValues, position.values) << position.name;
        for (const char* hostile : corpus) {
            // A new expression each time, so no text of the previous value is left in the
            // statement.
            QuotingExpression expression(company.get());
            std::string statement = position.build(text(hostile), expression)->utf8();
            EXPECT_EQ(shapeOf(statement), expectedShape) << position.name << ": " << statement;
        }
    }
}

// Where clauses are asked for directly, without preparing a select, so the columns appear without
// aliases. A key array gives one subselect on the help table for each key, joined by AND or OR
// according to its flag. The intermediate qualifier goes from the other end: it picks companies by
// the key of their owner, and that key passes through formatValue, so 5' is written as '5'''.
TEST_F(SQLFixture, WhereClausesOfTheQualifierKinds)
{
    // Shorthands that return the base type, so that the rows below can mix and nest the kinds
    // freely.
    auto in = [](const char* key, Ref<Array> values) -> Ref<OVQualifier> { return make<OVInQualifier>(text(key), values); };
    auto notIn = [](const char* key, Ref<Array> values) -> Ref<OVQualifier> { return make<OVNotInQualifier>(text(key), values); };
    auto all = [](std::initializer_list<Ref<Object>> parts) { return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(parts)); };
    auto any = [](std::initializer_list<Ref<Object>> parts) { return OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects(parts)); };
    struct Case {
        const char* name;
        Ref<OVQualifier> qualifier;
        const char* expected; // nullptr: no condition
        // Decides which columns a key stands for: partyId and companies need the person, since and
        // until the membership.
        OVEntity* entity = nullptr; // the company when not given
    };
    // In a like pattern * becomes % and ? becomes _. A % or _ typed as text gets a backslash, and
    // so does a typed backslash: 50%_off* turns into 50\%\_off%. The ESCAPE clause appears only
    // where something was escaped, so A*c? gives a plain 'A%c_'. Without case sensitivity both the
    // column and the pattern are upper-cased.
    const Case cases[] = {
        {"key-value", keyValue("title", "isLessThan:", text("M")), "\"TITLE\" < 'M'"},
        {"like turns wildcards into SQL ones", keyValue("title", "isLike:", text("A*c?")), "\"TITLE\" like 'A%c_'"},
        {"case-insensitive upper-cases column and value", keyValue("title", "isLike:", text("ab*"), false), "UPPER(\"TITLE\") like 'AB%'"},
        {"equal to nil", keyValue("title", "isEqualTo:", nullptr), "\"TITLE\" IS NULL"},
        {"not equal to nil", keyValue("title", "isNotEqualTo:", nullptr), "\"TITLE\" IS NOT NULL"},
        {"not equal to the null value", keyValue("title", "isNotEqualTo:", Ref<Object>(Null::null())), "\"TITLE\" IS NOT NULL"},
        {"inverted", make<OVKeyValueQualifier>(text("companyId"), Selector("isEqualTo:"), integer(3), true, true), "NOT (\"PRIMKEY\" = 3)"},
        {"in", in("companyId", Array::withObjects({integer(1), integer(2)})), "\"PRIMKEY\" IN (1,2)"},
        {"in, empty", in("companyId", Array::array()), "\"PRIMKEY\" IN ()"},
        {"not in", notIn("title", Array::withObjects({text("a'b"), text("c")})), "NOT (\"TITLE\" IN ('a''b','c'))"},
        {"not in, empty", notIn("title", Array::array()), "NOT (\"TITLE\" IN ())"},
        {"is null", make<OVKeyIsNullQualifier>(text("title")), "\"TITLE\" IS NULL"},
        {"is not null", make<OVKeyIsNotNullQualifier>(text("title")), "\"TITLE\" IS NOT NULL"},
        {"key comparison with itself never holds", make<OVKeyComparisonQualifier>(text("title"), Selector("isNotEqualTo:"), text("title")),
            "\"PRIMKEY\" is null"},
        {"and of two", all({keyValue("companyId", "isGreaterThan:", integer(1)), keyValue("title", "isEqualTo:", text("a"))}),
            "(\"PRIMKEY\" > 1 AND \"TITLE\" = 'a')"},
        {"or inside and", all({keyValue("companyId", "isGreaterThan:", integer(1)),
                              any({keyValue("title", "isEqualTo:", text("a")), make<OVKeyIsNullQualifier>(text("title"))})}),
            "(\"PRIMKEY\" > 1 AND (\"TITLE\" = 'a' OR \"TITLE\" IS NULL))"},
        {"not", make<OVNotQualifier>(keyValue("title", "isEqualTo:", text("a"))), "NOT (\"TITLE\" = 'a')"},
        {"key array, all", make<OVKeyArrayQualifier>(text("companies"), true, Array::withObjects({
            Dictionary::withEntries({{text("companyId"), integer(7)}}), Dictionary::withEntries({{text("companyId"), integer(8)}})})),
            "(\"PRIMKEY\" IN (SELECT \"PERSONID\" FROM \"MEMBERSHIP\" WHERE \"COMPANYID\" = 7)"
            " AND \"PRIMKEY\" IN (SELECT \"PERSONID\" FROM \"MEMBERSHIP\" WHERE \"COMPANYID\" = 8))", person.get()},
        {"key array, any", make<OVKeyArrayQualifier>(text("companies"), false, Array::withObjects({
            Dictionary::withEntries({{text("companyId"), integer(7)}}), Dictionary::withEntries({{text("companyId"), integer(8)}})})),
            "(\"PRIMKEY\" IN (SELECT \"PERSONID\" FROM \"MEMBERSHIP\" WHERE \"COMPANYID\" = 7)"
            " OR \"PRIMKEY\" IN (SELECT \"PERSONID\" FROM \"MEMBERSHIP\" WHERE \"COMPANYID\" = 8))", person.get()},
        {"intermediate: the owner's destinations through the help table, the owner's key through the value hook",
            make<OVIntermediateQualifier>(person->relationshipNamed(*text("companies")), Dictionary::withEntries({{text("partyId"), text("5'")}}), nullptr),
            "\"PRIMKEY\" IN (SELECT t0.PRIMKEY from \"COMPANY\" as t0, \"MEMBERSHIP\" as t1 WHERE t0.PRIMKEY = t1.COMPANYID"
            " AND t1.PERSONID = '5''')"},
        {"a timestamp compared with a date is cast", make<OVKeyComparisonQualifier>(text("since"), Selector("isLessThan:"), text("until")),
            "CAST(\"SINCE\" AS DATE) < \"UNTIL\"", membership.get()},
        {"and whose parts give no condition", all({make<OVQualifier>(), make<OVQualifier>()}), nullptr},
        {"like: % and _ typed as text match only themselves", keyValue("title", "isLike:", text("50%_off*")),
            R"("TITLE" like '50\%\_off%' ESCAPE '\')"},
        {"like: the escape character typed as text", keyValue("title", "isLike:", text(R"(a\b?)"), false),
            R"(UPPER("TITLE") like 'A\\B_' ESCAPE '\')"},
        {"inverted like with an escaped pattern", make<OVKeyValueQualifier>(text("title"), Selector("isLike:"), text("x_"), true, true),
            R"(NOT ("TITLE" like 'x\_' ESCAPE '\'))"},
    };
    for (const auto& testCase : cases) {
        // Made for each row, because the rows differ in entity.
        QuotingExpression expression(testCase.entity ? testCase.entity : company.get());
        auto condition = expression.whereClauseForQualifier(testCase.qualifier.get());
        // A qualifier without a condition gives null, not an empty text. The caller must test for
        // it, as the refused delete further down shows.
        if (!testCase.expected) {
            EXPECT_EQ(condition, nullptr) << testCase.name;
            continue;
        }
        // Stops here on null, since the next line reads the text.
        ASSERT_TRUE(condition) << testCase.name;
        EXPECT_EQ(condition->utf8(), testCase.expected) << testCase.name;
    }
}

// Covers what the base can write without knowing the database: texts in quotes, with each inner
// quote doubled, and numbers as they are. Backslashes and letters outside ASCII pass unchanged.
TEST_F(SQLFixture, TheBaseWritesTextsAndNumbersAsLiterals)
{
    struct Case {
        Ref<Object> value;
        const char* expected; // nullptr: no text, written as NULL
    };
    // In the third row each of the two quotes is doubled, which makes four, and the enclosing pair
    // makes six.
    const Case cases[] = {
        {text("O'Brien"), "'O''Brien'"},
        {text(""), "''"},
        {text("''"), "''''''"},
        {text(R"('; DROP TABLE "COMPANY"; --)"), R"('''; DROP TABLE "COMPANY"; --')"},
        {text(R"(back\slash)"), R"('back\slash')"},
        {text("Stra\u00DFe \u20AC"), "'Stra\u00DFe \u20AC'"},
        {integer(-42), "-42"},
        {Number::numberWithDouble(2.5), "2.5"},
        {Ref<Object>(Null::null()), nullptr},
        {nullptr, nullptr},
    };
    OVSQLExpression expression(company.get());
    for (const auto& testCase : cases) {
        // A new capture for each value, to show that nothing is logged here. A null value gives
        // null silently, in contrast to the kind of value the base cannot write.
        LogCapture log;
        auto literal = expression.formatValue(testCase.value.get(), nullptr);
        EXPECT_TRUE(log.lines.empty());
        if (!testCase.expected) {
            EXPECT_EQ(literal, nullptr);
            continue;
        }
        ASSERT_TRUE(literal) << testCase.expected;
        EXPECT_EQ(literal->utf8(), testCase.expected);
    }

    // A value whose form depends on the database is left to the adaptor; SQL has no literal for
    // a number that is not finite.
    LogCapture log;
    // The answer is null here as well, but with a log line, which tells it apart from a real null.
    EXPECT_EQ(expression.formatValue(Data::withString("x").get(), nullptr), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string> {"OVSQLExpression: formatValue:forAttribute: should be overwritten in subclasses!"});
    // Throwing keeps "nan" from reaching a statement as if it were a number.
    EXPECT_THROW(expression.formatValue(Number::numberWithDouble(std::nan("")).get(), nullptr), InvalidArgumentException);
}

// An adaptor that writes null tests its own way.
class NullTestingExpression : public QuotingExpression {
public:
    using QuotingExpression::QuotingExpression;
    // Replaces the text for null tests only; the other kinds keep that of the base.
    Ref<String> sqlStringForKeyIsNullQualifier(const OVKeyIsNullQualifier& qualifier) override
    {
        // Writes the bare key, not the column name, which is why the expected text says
        // ISNULL(title) while the base writes "TITLE" IS NULL.
        return String::format("ISNULL(%@)", qualifier.key());
    }
};

// A qualifier kind the expression does not know, bringing its own condition.
class AlwaysTrueQualifier : public OVQualifier {
public:
    // The expression takes the qualifier's own text as it is, so a new kind needs no change in the
    // expression.
    Ref<String> sqlStringForSQLExpression(OVSQLExpression&) const override { return text("1 = 1"); }
};

TEST_F(SQLFixture, QualifiersAskTheExpressionForTheSQLOfTheirKind)
{
    // One tree is given to two expressions, so a difference between the texts comes from the
    // expression alone. The false qualifier is written as a null test of its key and goes through
    // the same hook, so overriding that one method changes two of the four conditions.
    auto qualifier = make<OVNotQualifier>(OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects(
        {make<OVKeyIsNullQualifier>(text("title")), make<OVFalseQualifier>(text("companyId")), make<AlwaysTrueQualifier>(),
            keyValue("title", "isEqualTo:", text("a"))})));
    NullTestingExpression adaptor(company.get());
    // The double parentheses are one pair from NOT and one from OR.
    EXPECT_EQ(adaptor.whereClauseForQualifier(qualifier.get())->utf8(),
        R"(NOT ((ISNULL(title) OR ISNULL(companyId) OR 1 = 1 OR "TITLE" = 'a')))");
    QuotingExpression base(company.get());
    EXPECT_EQ(base.whereClauseForQualifier(qualifier.get())->utf8(),
        R"(NOT (("TITLE" IS NULL OR "PRIMKEY" IS NULL OR 1 = 1 OR "TITLE" = 'a')))");
}

TEST_F(SQLFixture, ClassIdConditionComesFirstAndSortColumnsStayOutOfTheRecord)
{
    // Three columns are selected, but only two belong to the company's record; TITLE is there a
    // second time for the sorting.
    auto specification = fetch("Company", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
        {keyValue("companyId", "isGreaterThan:", integer(1)), keyValue("title", "isEqualTo:", text("a"))})),
        Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("title"), true)}));
    // Raw SQL that names the alias t0 itself, so it fits only while the company's own table has
    // that alias. It joins the conditions of the AND as its first part, within the same
    // parentheses.
    specification->setClassIdQualifier(OVSQLQualifier::qualifierWithSQL(*text("t0.TXCLASSID IN (4,5)")));
    QuotingExpression expression(company.get());
    expression.prepareSelectExpressionWithFetchSpecification(*specification);
    EXPECT_EQ(expression.statement()->utf8(),
        "SELECT t0.\"PRIMKEY\", t0.\"TITLE\", t0.\"TITLE\" FROM \"COMPANY\" as t0"
        " WHERE (t0.TXCLASSID IN (4,5) AND t0.\"PRIMKEY\" > 1 AND t0.\"TITLE\" = 'a') ORDER BY t0.\"TITLE\" ASC;");
    // A single record, since the company has no parent entity.
    ASSERT_EQ(expression.entityAttributesArray().size(), 1u);
    const auto& record = expression.entityAttributesArray().back();
    EXPECT_EQ(record.entity, company.get());
    EXPECT_EQ(record.location, 0u);
    // Counts PRIMKEY and TITLE and leaves out the sort column. Including it would give 3 and move
    // the start of the next attributes from 2 to 3.
    EXPECT_EQ(record.length, 2u);
    EXPECT_EQ(expression.startIndexForNextAttributes(), 2u);
}

TEST_F(SQLFixture, FactoriesAndUnsafeStatementsAreRefused)
{
    auto row = Dictionary::withEntries({{text("title"), text("a")}});
    auto condition = keyValue("companyId", "isEqualTo:", integer(1));
    // Each of these three calls lacks one part: the entity, the row or the qualifier. They must
    // throw rather than give back a partial statement.
    EXPECT_THROW(OVSQLExpression::insertStatementForRow(row.get(), nullptr), InvalidArgumentException);
    EXPECT_THROW(OVSQLExpression::updateStatementForRow(nullptr, condition.get(), company.get()), InvalidArgumentException);
    EXPECT_THROW(OVSQLExpression::deleteStatementWithQualifier(nullptr, company.get()), InvalidArgumentException);
    QuotingExpression update(company.get());
    // The row's only key is no attribute, so nothing is left to set and an UPDATE could not be
    // formed.
    EXPECT_THROW(update.prepareUpdateExpressionWithRow(*Dictionary::withEntries({{text("nickname"), text("a")}}), *condition),
        InternalInconsistencyException);
    // The plural form gives an array, here with one statement, as the company consists of one
    // table.
    EXPECT_EQ(OVSQLExpression::deleteStatementsWithQualifier(condition.get(), company.get())->count(), 1u);
    // A qualifier without SQL condition would make the statement touch every row.
    QuotingExpression removal(company.get());
    EXPECT_THROW(removal.prepareDeleteExpressionForQualifier(*make<OVQualifier>()), InvalidArgumentException);
}

// The expression of a person with the person's own tables registered (PERSON t0, PARTY t1).
Ref<QuotingExpression> personExpression(OVEntity& person)
{
    auto expression = make<QuotingExpression>(&person);
    // Claims t0 and t1 in advance, which is why paths registered by the tests begin at t2.
    expression->registerEntityWithSuper(person);
    return expression;
}

// Turns a dictionary into a sorted map of plain texts, so comparisons do not depend on the
// dictionary's order. An array becomes its parts in parentheses, such as (t0, t2); other values
// are written as their description.
std::map<std::string, std::string> textsByKey(const Dictionary& dictionary)
{
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : dictionary) {
        // Null when the value is no array, which selects the plain description below.
        auto* list = as<Array>(value.get());
        texts[descriptionOf(key.get())->utf8()] = list ? "(" + list->componentsJoinedByString(*text(", "))->utf8() + ")" : descriptionOf(value.get())->utf8();
    }
    return texts;
}

// Runs the action and gives the reason of the platform's Exception. Other kinds of exception pass
// through; no exception gives a text that equals none of the expected reasons, so a missing one
// fails the comparison.
std::string failureReason(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& exception) {
        return exception.reason().utf8();
    }
    return "<no exception>";
}

TEST_F(SQLFixture, RegisteringAKeyPathRecordsItsAliasesAndJoinsWithoutAColumn)
{
    auto expression = personExpression(*person);
    // Each step gets an entry under its path so far: manager as t2, then manager.employer as t3.
    expression->registerKeyPath(*text("manager.employer"));
    EXPECT_EQ(textsByKey(*expression->aliasesByRelationshipPath()),
        (std::map<std::string, std::string> {{"manager", "t2"}, {"manager.employer", "t3"}}));
    // Only aliases and joins are recorded; no column is added to the select list.
    EXPECT_EQ(expression->listString()->utf8(), "");
    // Forms the join clause from what was registered, so it has to run before joinClauseString is
    // read.
    expression->joinExpression();
    EXPECT_EQ(expression->joinClauseString()->utf8(), "t0.MANAGERID = t2.PRIMKEY AND t2.EMPLOYERID = t3.PRIMKEY AND t0.PRIMKEY = t1.PRIMKEY");

    // Registering the same path again reuses its aliases.
    expression->registerKeyPath(*text("manager.employer"));
    // Still the first branch, and the dictionary still has its two entries: meeting the same path
    // again is no conflict.
    EXPECT_EQ(expression->currentBranchIndex(), 0);
    EXPECT_EQ(expression->aliasesByRelationshipPath()->count(), 2u);

    // A single relationship is left alone.
    auto single = personExpression(*person);
    // A path of one step adds no entry to the alias dictionary.
    single->registerKeyPath(*text("employer"));
    EXPECT_EQ(single->aliasesByRelationshipPath()->count(), 0u);
}

TEST_F(SQLFixture, KeyPathsThatAreNoRelationshipPathsRaise)
{
    // Has no join and no definition, and the expected reason calls such a relationship derived.
    person->addRelationship(relationship("helper", company.get()).get());
    struct Case {
        const char* path;
        const char* reason;
    };
    // The first path ends in an attribute, the second starts with an unknown name, and the third
    // fails only at its second step. Its reason therefore names the entity reached by then,
    // Person, and the relationship.
    const Case cases[] = {
        {"employer.title", "Invalid path (a) employer.title!"},
        {"nothing.employer", "Invalid path (a) nothing.employer!"},
        {"manager.helper", "Invalid path manager.helper! Relationship Person::helper is derived"},
    };
    for (const auto& testCase : cases) {
        // A new expression for each path, so nothing registered before a failure can influence the
        // next row.
        auto expression = personExpression(*person);
        EXPECT_EQ(failureReason([&] { expression->registerKeyPath(*text(testCase.path)); }), testCase.reason) << testCase.path;
    }
}

TEST_F(SQLFixture, AliasLookupsByBranchAndTheAliasDictionaries)
{
    auto expression = personExpression(*person);
    // Needed before the next call: without aliases the column would come back without the t2 in
    // front.
    expression->setUseAliases(true);
    // Asking for the column also registers the path. From here on PERSON has two aliases, t0 for
    // the person and t2 for the manager, on which the rows below rely.
    EXPECT_EQ(expression->sqlStringForAttributeNamed(*text("manager.firstName"))->utf8(), "t2.\"FIRSTNAME\"");
    LogCapture log;
    struct Case {
        const char* table;
        int branch;
        const char* alias; // nullptr: none
        bool warns;
    };
    // A table with several aliases answers with the latest one, t2, and a warning. COMPANY was not
    // registered, and the branches 1 and -1 do not exist; these give null without a warning.
    const Case cases[] = {
        {"\"PERSON\"", 0, "t2", true},
        {"\"PARTY\"", 0, "t1", false},
        {"\"COMPANY\"", 0, nullptr, false},
        {"\"PARTY\"", 1, nullptr, false},
        {"\"PARTY\"", -1, nullptr, false},
    };
    for (const auto& testCase : cases) {
        // The capture is shared by all rows, so the lines of the previous one are removed first.
        log.lines.clear();
        auto alias = expression->aliasForTableName(*text(testCase.table), testCase.branch);
        EXPECT_EQ(alias ? alias->utf8() : std::string("nil"), testCase.alias ? testCase.alias : "nil") << testCase.table << testCase.branch;
        std::vector<std::string> expectedLog;
        if (testCase.warns)
            expectedLog.push_back(std::string("### Warning: multiple aliases for ") + testCase.table + " --> (t0, t2)");
        EXPECT_EQ(log.lines, expectedLog) << testCase.table;
    }
    EXPECT_EQ(expression->aliasForEntity(*party, 0)->utf8(), "t1");
    // Without a branch index the first alias stays the entity's own.
    EXPECT_EQ(expression->aliasForEntity(*person)->utf8(), "t0");

    // A table with several aliases has a list as its value, one with a single alias just that
    // alias. Code that reads this dictionary has to expect both forms.
    EXPECT_EQ(textsByKey(*expression->aliasesByTableNameDic()),
        (std::map<std::string, std::string> {{"\"PERSON\"", "(t0, t2)"}, {"\"PARTY\"", "t1"}}));
    // The reverse direction needs no lists, as an alias stands for one table only.
    EXPECT_EQ(textsByKey(*expression->aliasToTableNameDic()),
        (std::map<std::string, std::string> {{"t0", "\"PERSON\""}, {"t1", "\"PARTY\""}, {"t2", "\"PERSON\""}}));
    EXPECT_EQ(expression->inheritanceSet(), std::vector<OVEntity*> {person.get()});
    // Numbering starts at the index passed in and goes up the inheritance: 3 gives t3 for the
    // person's own table and t4 for the parent's.
    auto entries = expression->joinEntriesForEntity(*person, 3);
    EXPECT_EQ(entries->componentsJoinedByString(*text("|"))->utf8(), "\"PERSON\" as t3|\"PARTY\" as t4");
}

// COMPANY is registered through employer before the questions begin. A branch is needed when a
// path reaches that table by another way, at its first step or later, but not for the path that
// registered it, nor for tables still unknown.
TEST_F(SQLFixture, ANewBranchIsNeededWhereAPathMeetsATableOfAnotherPath)
{
    auto employer = person->relationshipNamed(*text("employer"));
    auto formerEmployer = person->relationshipNamed(*text("formerEmployer"));
    auto manager = person->relationshipNamed(*text("manager"));
    auto memberships = person->relationshipNamed(*text("memberships"));
    auto membershipCompany = membership->relationshipNamed(*text("company"));
    auto expression = personExpression(*person);
    expression->setUseAliases(true);
    expression->sqlStringForAttributeNamed(*text("employer.title"));
    struct Case {
        const char* name;
        OVRelationshipList path;
        bool newBranch;
    };
    // All rows ask the same expression, so asking must not register anything; otherwise an answer
    // would depend on the rows before it. The manager row shows the exception: PERSON is already
    // in use as t0, yet the relationship to the own entity needs no branch.
    const Case cases[] = {
        {"the path that registered the table", {employer}, false},
        {"another path to the same table", {formerEmployer}, true},
        {"a table met later along the path", {memberships, membershipCompany}, true},
        {"a relationship to the own entity gets its own alias", {manager}, false},
        {"tables not met yet", {memberships}, false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(expression->shouldCreateNewBranchForAttributePath(testCase.path), testCase.newBranch) << testCase.name;
}

// Records what reaches the schema hook.
class SchemaExpression : public OVSQLExpression {
public:
    // Overrides only the longest form of the call, the one to which the shorter ones lead. That
    // shows which values they fill in.
    Ref<Array> statementsToUpdateSchema(const String* schema, const OVModel&, OVDatabaseChannel*, bool allowDestruction,
        bool setMetaPrivileges) override
    {
        // A null schema is written as "nil", so that it can be told from an empty name.
        calls.push_back({schema ? schema->utf8() : "nil", allowDestruction, setMetaPrivileges});
        // An empty array and not null, as null is what the base gives for a hook that was not
        // overwritten.
        return Array::array();
    }
    struct Call {
        std::string schema;
        bool allowDestruction;
        bool setMetaPrivileges;
        // Lets a whole list of calls be compared at once.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

// The hooks that depend on the database give null and one log line naming the method to overwrite.
// Views are the exception: an empty array and no log, so an adaptor without views need not do
// anything.
TEST_F(SQLFixture, AdaptorHooksOfTheBaseLogAndAnswerNil)
{
    OVSQLExpression expression;
    struct Case {
        const char* selector;
        std::function<Ref<Object>()> call;
    };
    // The second row calls the shorter method but expects the name of the long one, because the
    // shorter method only forwards and the log line comes from the hook at its end.
    const Case cases[] = {
        {"statementsToUpdateSchema:forModel:databaseChannel:allowDestruction:setMetaPrivileges:",
            [&] { return expression.statementsToUpdateSchema(text("SALES").get(), *model, nullptr, false, false); }},
        {"statementsToUpdateSchema:forModel:databaseChannel:allowDestruction:setMetaPrivileges:",
            [&] { return expression.statementsToUpdateSchemaForModel(*model, nullptr, true); }},
        {"statementsToDestroyConstraintsForModel:databaseChannel:",
            [&] { return expression.statementsToDestroyConstraintsForModel(*model, nullptr); }},
        {"statementsToUpdateConstraintsForModel:databaseChannel:",
            [&] { return expression.statementsToUpdateConstraintsForModel(*model, nullptr); }},
        {"fixStatementForPrimaryKeyCounter:", [&] { return expression.fixStatementForPrimaryKeyCounter(*company); }},
        {"selectStatementForPrimaryKey:", [&] { return expression.selectStatementForPrimaryKey(*company); }},
    };
    for (const auto& testCase : cases) {
        LogCapture log;
        EXPECT_EQ(testCase.call(), nullptr) << testCase.selector;
        // The whole list is compared, so a second line would fail the test as well.
        EXPECT_EQ(log.lines, std::vector<std::string> {std::string("OVSQLExpression: ") + testCase.selector + " should be overwritten in subclasses!"});
    }

    LogCapture log;
    auto views = expression.createViewStatementsForEntity(*company);
    ASSERT_TRUE(views);
    EXPECT_EQ(views->count(), 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SQLFixture, SchemaShortcutsFillInTheFullHook)
{
    SchemaExpression expression;
    // Here false is the permission to destroy; no schema is passed and setting the privileges is
    // filled in as true.
    expression.statementsToUpdateSchemaForModel(*model, nullptr, false);
    // Here false refers to the privileges instead, and the permission to destroy is filled in as
    // true. The two shortcuts thus differ in what they allow when the caller says nothing.
    expression.statementsToUpdateSchemaForModelDatabaseChannelSetMetaPrivileges(text("SALES").get(), *model, nullptr, false);
    EXPECT_EQ(expression.calls, (std::vector<SchemaExpression::Call> {{"nil", false, true}, {"SALES", true, false}}));
}

TEST(SQLNames, FormatsAndQualifiedTableNames)
{
    // Only the first %P is replaced; the second stays in the text as it is.
    EXPECT_EQ(OVSQLExpression::formatSQLString(text("\"A\"").get(), text("TRIM(%P) || %P").get())->utf8(), "TRIM(\"A\") || %P");
    // Without a format the text itself comes back.
    EXPECT_EQ(OVSQLExpression::formatSQLString(text("x").get(), nullptr)->utf8(), "x");
    // A format without %P is taken as it stands, and the text passed in does not appear.
    EXPECT_EQ(OVSQLExpression::formatSQLString(text("x").get(), text("UPPER(y)").get())->utf8(), "UPPER(y)");
    OVSQLExpression expression;
    EXPECT_EQ(expression.fullyQualifiedNameForTable(*text("CUSTOMER"), text("SALES").get())->utf8(), "\"SALES\".\"CUSTOMER\"");
    // A schema within the name wins over the one passed in, and a part that already has quotes is
    // not quoted again.
    EXPECT_EQ(expression.fullyQualifiedNameForTable(*text("\"SALES\".CUSTOMER"), text("OTHER").get())->utf8(), "\"SALES\".\"CUSTOMER\"");
    // Of three parts the first two are used as schema and table; the third is dropped.
    EXPECT_EQ(expression.fullyQualifiedNameForTable(*text("a.b.c"), nullptr)->utf8(), "\"a\".\"b\"");
    EXPECT_EQ(OVSQLExpression::sqlStringForSelector(Selector("isNotEqualTo:"))->utf8(), "<>");
    // A selector without an SQL operator gives null, which the caller has to handle.
    EXPECT_EQ(OVSQLExpression::sqlStringForSelector(Selector("containedIn:")), nullptr);
    auto list = MutableString::string();
    // The list is still empty, so no comma is written; the second item puts ", " in front of
    // itself.
    OVSQLExpression::appendItem(*text("a"), *list);
    OVSQLExpression::appendItem(*text("b"), *list);
    EXPECT_EQ(list->utf8(), "a, b");
}

} // namespace
