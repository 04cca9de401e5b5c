/*
 * Checks the text handling of SQL statements, which needs no server: rewriting the library's
 * dialect into the server's, and splitting a script into single statements. Both tests compare the
 * resulting text exactly, so a change in spacing or quoting fails them.
 */
#include "Platform/FBAccess/Private/FBStatementText.h"

#include <gtest/gtest.h>

namespace {

// Rewrites with a lookup that knows the single handle @7. The lookup returns the finished literal,
// quotes included; an empty answer means the handle is unknown.
std::string rewritten(const std::string& statement)
{
    return fbstatement::rewrite(statement, [](std::string_view handle) { return handle == "@7" ? std::string("'big text'") : std::string(); });
}

TEST(FBStatementText, RewritesTheDialectIntoTheServers)
{
    struct Case {
        const char* statement;
        const char* expected;
    };
    // Unquoted names become upper case and quoted. Byte lengths turn into bits, so BYTE(4) is
    // BIT(32) and BYTE VARYING(2) is BIT VARYING(16). The precision after DAY is dropped, the one
    // after SECOND stays.
    const Case cases[] = {
        {"SELECT t0.Name, t0.\"PRICE\" FROM ROOT.Article t0 WHERE t0.name = 'O''Brien'",
            "SELECT \"T0\".\"NAME\", \"T0\".\"PRICE\" FROM \"ROOT\".\"ARTICLE\" \"T0\" WHERE \"T0\".\"NAME\" = 'O''Brien'"},
        // Names that are key words are still names where they are qualified.
        {"SELECT a.KEY FROM t a", "SELECT \"A\".\"KEY\" FROM \"T\" \"A\""},
        {"SELECT X FROM T WHERE D = INTERVAL -'1-02' YEAR TO MONTH", "SELECT \"X\" FROM \"T\" WHERE \"D\" = - INTERVAL '1-02' YEAR TO MONTH"},
        {"SELECT X FROM T WHERE D = INTERVAL '00 00:01:01.5' DAY(2) TO SECOND(1)",
            "SELECT \"X\" FROM \"T\" WHERE \"D\" = INTERVAL '00 00:01:01.5' DAY TO SECOND(1)"},
        {"SELECT X FROM T WHERE X IN () OR Y NOT IN ( )",
            "SELECT \"X\" FROM \"T\" WHERE \"X\" IN (SELECT NULL WHERE FALSE) OR \"Y\" NOT IN (SELECT NULL WHERE FALSE)"},
        {"INSERT INTO T (B, C) VALUES (X'0AFF', @7)", "INSERT INTO \"T\" (\"B\", \"C\") VALUES (X'0AFF', 'big text')"},
        // A handle the connection does not know stays, and the server refuses it.
        {"UPDATE T SET C = @8", "UPDATE \"T\" SET \"C\" = @8"},
        {"CREATE TABLE T (A TINYINT, B LONGINT, C CLOB, D BLOB, E BYTE(4), F BYTE VARYING(2), G INTERVAL DAY(3) TO SECOND(2))",
            "CREATE TABLE \"T\" (\"A\" SMALLINT, \"B\" BIGINT, \"C\" \"_FBACCESS\".\"CLOB\", \"D\" \"_FBACCESS\".\"BLOB\", \"E\" BIT(32), "
            "\"F\" BIT VARYING(16), \"G\" INTERVAL DAY TO SECOND(2))"},
        {"select count(*) from t", "SELECT COUNT(*) FROM \"T\""},
        {"SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" WHERE \"Name\" = 'x'",
            "SELECT \"SCHEMA_NAME\" FROM \"INFORMATION_SCHEMA\".\"SCHEMATA\" WHERE \"Name\" = 'x'"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(rewritten(testCase.statement), testCase.expected) << testCase.statement;
}

TEST(FBStatementText, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    auto statements = fbstatement::splitStatements(" SET COMMIT FALSE; INSERT INTO T VALUES ('a;b', \"c;d\");; -- x;y\n COMMIT;");
    // Three, because the empty statement between the doubled semicolons is dropped and the one
    // inside the comment does not split. Asserted, since the lines below index the result.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "SET COMMIT FALSE");
    EXPECT_EQ(statements[1], "INSERT INTO T VALUES ('a;b', \"c;d\")");
    EXPECT_EQ(statements[2], "COMMIT");
}

} // namespace
