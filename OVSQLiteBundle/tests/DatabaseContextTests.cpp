/*
 * Runs the database editing context against a real SQLite file and checks what it answers, which
 * selects it needs, and what it leaves in the file and in memory. Rows enter the file through a
 * separate SQLite connection, the context reads them through its channel, and a StatementLog
 * counts the selects from the moment it is constructed, so it is made after the preparing fetches.
 * A fetch leaves a read transaction open until the end of the event; tests that change rows
 * between two fetches therefore usually call endOfEvent() first. Pointer comparisons check that
 * one row keeps one object and that unchanged values stay in place.
 */
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Entavo/MetaModel/TXClassDescription.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The meta class of a table class whose rows carry the common meta-object columns.
class TableClassStandIn : public Object, public TXClassDescription {
public:
    // Set on the article entity with setTXClass(), an instance turns the fetch limit on for it:
    // with no class set, a limit of 10 lets 11 rows through.
    bool isTableClass() const override { return true; }
    // Matches the entity the tests hand the instance to.
    Ref<String> entityNameWithModulePrefix() const override { return text("Test_Article"); }
};

// One transaction of the statement of each case (given the case and its row number, from 1), then
// the further statements.
template <class Case, size_t Count, class Statement>
std::string inOneTransaction(const Case (&cases)[Count], Statement statement, const std::string& further = "")
{
    // The explicit transaction makes the statements visible to other connections as one change.
    // Numbering from 1 lets row n belong to cases[n - 1]: fetches without orderings answer
    // ascending by key, so the tests can compare the object at an index with the case at that
    // index.
    std::string sql = "BEGIN;";
    for (size_t index = 0; index < Count; ++index)
        sql += statement(cases[index], std::to_string(index + 1));
    // The further statements run before the commit and need their own closing semicolon, since
    // COMMIT is appended directly behind them.
    return sql + further + "COMMIT;";
}

} // namespace

// Fetching.

TEST_F(DatabaseContextTest, AnOrInsideAnAndRunsOneSelectPerAlternative)
{
    // Stocks are key % 3, so articles 1 and 4 have stock 1 and article 2 has stock 2.
    storeArticles({1, 2, 3, 4, 5, 6});
    StatementLog statements;
    auto stockOne = keyEquals("stock", Number::numberWithInt(1));
    auto either = OVOrQualifier::qualifierWithQualifierArray(
        *Array::withObjects({keyEquals("code", text("A-1")), keyEquals("code", text("A-4")), keyEquals("code", text("A-2"))}));
    // The three codes under the one OR give three selects, each still bound to stock 1. A-1 and
    // A-4 match; A-2 exists but has stock 2, which shows that the other member of the AND is kept
    // in the split.
    auto found = fetch("Test_Article", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({stockOne, either})));
    EXPECT_EQ(statements.selects(), 3u);
    auto keys = keysOf(found.get());
    // Sorted first, so that the check does not depend on the order in which the partial answers
    // are joined.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<long long> {1, 4}));

    statements.clear();
    // Article 4 is the one row that meets all three members: stock 4 % 3 = 1, code A-4 and name
    // "Article 4". The name "x" matches nothing.
    auto other = OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({keyEquals("name", text("Article 4")), keyEquals("name", text("x"))}));
    found = fetch("Test_Article", OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({stockOne, either, other})));
    EXPECT_EQ(statements.selects(), 1u) << "two OR members: the qualifier stays whole";
    EXPECT_EQ(keysOf(found.get()), (std::vector<long long> {4}));
}

// The first fetch reads row 5 and registers its object. The statement log starts after it, so the
// counts cover just the repeated fetches, which can be answered by looking up the key.
TEST_F(DatabaseContextTest, ThePrimaryKeyShortcutRunsNoSQL)
{
    storeArticles({5, 6});
    auto first = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)));
    ASSERT_EQ(keysOf(first.get()), (std::vector<long long> {5}));
    StatementLog statements;
    // Mode 1 is what the fixture's fetch() uses by default; mode 0 stays in memory. With the key
    // already registered both give the same object without a select.
    for (int mode : {1, 0}) {
        auto again = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)), mode);
        ASSERT_EQ(again->count(), 1u);
        EXPECT_EQ(again->objectAtIndex(0), first->objectAtIndex(0)) << "mode " << mode;
    }
    EXPECT_EQ(statements.selects(), 0u);
    // The select returns a row whose identity is already registered, so the context hands out the
    // existing object instead of building a second one.
    auto fresh = fetch("Test_Article", keyEquals("id", Number::numberWithInt(5)), 2);
    EXPECT_EQ(statements.selects(), 1u) << "mode 2 always asks the database";
    EXPECT_EQ(fresh->objectAtIndex(0), first->objectAtIndex(0)) << "one object per identity";
}

TEST_F(DatabaseContextTest, WithoutSortOrderingsTheAnswerIsAscendingByKey)
{
    storeArticles({30, 10});
    auto unsaved = context->createObjectForEntity(article.get());
    // Chosen by hand to fall between the stored keys. A reserved key would continue after the
    // highest stored one, at 31, and an unsaved object simply appended to the answer would then
    // look correctly sorted.
    unsaved->setPrimaryKey(Number::numberWithInt(20).get());
    ASSERT_TRUE(context->insertObject(*unsaved));
    EXPECT_EQ(keysOf(fetch("Test_Article").get()), (std::vector<long long> {10, 20, 30}));
    EXPECT_EQ(keysOf(fetch("Test_Article", nullptr, 1, false).get()), (std::vector<long long> {10, 30})) << "without the insertion pass";
}

// Covers three situations: over the limit without a meta class, exactly at the limit with one, and
// over the limit with one. Just the last may fail.
TEST_F(DatabaseContextTest, AFetchLimitFailsTheWholeSelectOnlyForMetaDerivedEntities)
{
    storeArticles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Limits are honoured while this setting is on; it goes back when the scope ends.
    ScopedUserDefault limitsOn("FetchLimitEnabled", "YES"_s.get());
    auto limited = [&](int limit, const char* entityName, Ref<OVQualifier> qualifier) {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), std::move(qualifier), nullptr);
        specification->setFetchLimit(limit);
        return context->objectsWithFetchSpecification(*specification);
    };
    auto upToTen = OVKeyValueQualifier::qualifierWithKey(*text("id"), Selector("isLessThanOrEqualTo:"), Number::numberWithInt(10));
    EXPECT_EQ(limited(10, "Test_Article", nullptr)->count(), 11u) << "no meta class: no limit";

    auto metaClass = make<TableClassStandIn>();
    article->setTXClass(metaClass.get());
    // Ten rows at a limit of 10: reaching the limit is allowed, passing it is not.
    EXPECT_EQ(limited(10, "Test_Article", upToTen)->count(), 10u);
    endOfEvent();
    // The fixture's context has already registered the articles in the fetches above. A context of
    // its own starts empty, so the count of loaded objects after the failure tells whether the
    // refused select left something behind.
    auto fresh = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(fresh->initWithModel(model.get(), false));
    fresh->setDatabaseChannel(openChannel(*file).get());
    auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), nullptr, nullptr);
    everything->setFetchLimit(10);
    // Caught by hand rather than with EXPECT_THROW because the beginning of the reason is checked
    // too, with the entity, the row count and the limit.
    try {
        fresh->objectsWithFetchSpecification(*everything);
        ADD_FAILURE() << "11 rows over a limit of 10 must fail";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_TRUE(std::string(exception.reason().utf8()).starts_with("Fetch terminated: entity Test_Article rowCount=11 fetchLimit=10"))
            << exception.reason().utf8();
    }
    EXPECT_EQ(fresh->loadedObjectsOfEntity(*article)->count(), 0u) << "nothing of the select is registered";
    article->setTXClass(nullptr);
    fresh->shutdown();
}

// Works in two halves: first a fetch and a refresh of 4500 rows through one context, then limits
// tried in fresh contexts against the same file. Both halves compare with the same expected list,
// which follows the changes made to the file.
TEST_F(DatabaseContextTest, RowsReadInBatchesBecomeTheirOwnObjectsAndALimitCountsEveryRowOfTheSelectItRefuses)
{
    // More rows than many batches of the reading hold (256 each), and changed rows at both sides of
    // their borders.
    constexpr int rowCount = 4500;
    std::string sql = "BEGIN;";
    for (int key = 1; key <= rowCount; ++key)
        sql += "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK) VALUES (" + std::to_string(key) + ", 'Article " + std::to_string(key) + "', "
            + std::to_string(key % 3) + ");";
    runSQL(*file, sql + "COMMIT;");
    // Turns each object into one text such as "Article 7/1", name before the slash and stock
    // behind it, so whole lists compare in one step. Both values have to be present, as the casts
    // are dereferenced directly.
    auto namesAndStocks = [](const Array& objects) {
        std::vector<std::string> found;
        for (const auto& element : objects) {
            auto* object = static_cast<OVObject*>(element.get());
            found.push_back(std::string(as<String>(object->valueForKey(*text("name")).get())->utf8()) + "/"
                + std::to_string(as<Number>(object->valueForKey(*text("stock")).get())->intValue()));
        }
        return found;
    };
    // With 256 rows to a batch, 256 ends the first and 4096 = 16 * 256 ends the sixteenth; their
    // neighbours sit on both sides of those borders. Keys 1 and 4500 are the first and last row,
    // the latter in an eighteenth batch of 148 rows.
    const std::vector<int> changedKeys {1, 255, 256, 257, 4095, 4096, 4097, 4500};
    std::vector<std::string> expected;
    for (int key = 1; key <= rowCount; ++key)
        expected.push_back("Article " + std::to_string(key) + "/" + std::to_string(key % 3));

    auto first = fetch("Test_Article");
    ASSERT_EQ(first->count(), static_cast<size_t>(rowCount));
    EXPECT_EQ(namesAndStocks(*first), expected);
    // Ends the read transaction of the first fetch, so the second one starts on the rows as
    // changed below.
    endOfEvent();
    std::string changes = "BEGIN;";
    for (int key : changedKeys) {
        changes += "UPDATE TEST_ARTICLE SET NAME = 'Changed " + std::to_string(key) + "' WHERE ID = " + std::to_string(key) + ";";
        // Key k stands at index k - 1. The update leaves the stock alone, so row 4096 becomes
        // "Changed 4096/1".
        expected[static_cast<size_t>(key - 1)] = "Changed " + std::to_string(key) + "/" + std::to_string(key % 3);
    }
    runSQL(*file, changes + "COMMIT;");
    auto refreshed = fetch("Test_Article");
    ASSERT_EQ(refreshed->count(), static_cast<size_t>(rowCount));
    EXPECT_EQ(namesAndStocks(*refreshed), expected) << "a refresh across the batches";
    // The refresh has to write into the objects handed out before; new objects with the right
    // values would pass the check above but fail here.
    for (size_t index = 0; index < first->count(); ++index)
        ASSERT_EQ(refreshed->objectAtIndex(index), first->objectAtIndex(index)) << "the same objects, row " << index;

    ScopedUserDefault limitsOn("FetchLimitEnabled", "YES"_s.get());
    auto metaClass = make<TableClassStandIn>();
    article->setTXClass(metaClass.get());
    struct LimitCase {
        int limit;
        int upToKey;
        // The objects answered; 0 when the select fails.
        size_t answered;
    };
    // Pairs a limit that just suffices with one that is exceeded: 4500 rows pass at 4500 and fail
    // at 4499. Limit 4096 falls on a batch border, once with further rows behind it and once with
    // none. Limit 1 fails within the first batch.
    for (const LimitCase& limitCase : {LimitCase {rowCount, rowCount, rowCount}, LimitCase {rowCount - 1, rowCount, 0}, LimitCase {4096, rowCount, 0},
             LimitCase {4096, 4096, 4096}, LimitCase {1, rowCount, 0}, LimitCase {1, 1, 1}}) {
        SCOPED_TRACE("limit " + std::to_string(limitCase.limit) + ", keys up to " + std::to_string(limitCase.upToKey));
        // One context for each case, so that no object registered by an earlier case can hide a
        // wrong count.
        auto limited = make<OVDatabaseEditingContext>();
        ASSERT_TRUE(limited->initWithModel(model.get(), false));
        limited->setDatabaseChannel(openChannel(*file).get());
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(),
            OVKeyValueQualifier::qualifierWithKey(*text("id"), Selector("isLessThanOrEqualTo:"), Number::numberWithInt(limitCase.upToKey)), nullptr);
        specification->setFetchLimit(limitCase.limit);
        if (limitCase.answered) {
            auto objects = limited->objectsWithFetchSpecification(*specification);
            // The expected texts already contain the changed names, and keys up to upToKey are the
            // first upToKey entries.
            EXPECT_EQ(namesAndStocks(*objects), std::vector<std::string>(expected.begin(), expected.begin() + limitCase.upToKey));
        } else {
            try {
                limited->objectsWithFetchSpecification(*specification);
                ADD_FAILURE() << "more rows than the limit must fail";
            } catch (const InternalInconsistencyException& exception) {
                // The reported row count is the size of the whole select, 4500 even at a limit of
                // 1, so the counting goes on after the limit has been passed.
                EXPECT_TRUE(std::string(exception.reason().utf8())
                                .starts_with("Fetch terminated: entity Test_Article rowCount=" + std::to_string(limitCase.upToKey)
                                    + " fetchLimit=" + std::to_string(limitCase.limit)))
                    << exception.reason().utf8();
            }
            EXPECT_EQ(limited->loadedObjectsOfEntity(*article)->count(), 0u) << "nothing of the select is registered";
            // Reuses the context whose select just failed. Nothing was registered, so the key
            // lookup cannot answer from memory and the channel has to run a new statement.
            auto after = limited->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(),
                keyEquals("id", Number::numberWithInt(limitCase.upToKey)), nullptr));
            EXPECT_EQ(namesAndStocks(*after), std::vector<std::string> {expected[static_cast<size_t>(limitCase.upToKey - 1)]})
                << "the channel reads on after the refused select";
        }
        limited->shutdown();
    }
    article->setTXClass(nullptr);
}

// The same outside update hits both rows, but the context holds unsaved changes for the first. The
// test follows what this does to the values and to the matching.
TEST_F(DatabaseContextTest, RowsOfKnownObjectsRefreshThemUnlessTheyHaveUnsavedChanges)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    ASSERT_EQ(objects->count(), 2u);
    auto* changed = static_cast<OVObject*>(objects->objectAtIndex(0));
    auto* untouched = static_cast<OVObject*>(objects->objectAtIndex(1));
    // The mark is what makes the object count as having unsaved changes, and it protects the name
    // set on the next line from the later refresh.
    context->markObjectAsUpdated(*changed);
    changed->takeStoredValueForKey(text("Local").get(), *text("name"));
    endOfEvent();
    runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = 'Remote'");

    // In the file both rows are now named "Remote", so the select finds both. Article 1 keeps
    // "Local" in memory and is dropped when the qualifier is checked against the objects.
    auto again = fetch("Test_Article", keyEquals("name", text("Remote")));
    EXPECT_EQ(textOfValue(changed->valueForKey(*text("name")).get()), "Local") << "unsaved changes win";
    EXPECT_EQ(textOfValue(untouched->valueForKey(*text("name")).get()), "Remote");
    EXPECT_EQ(keysOf(again.get()), (std::vector<long long> {2})) << "the changed object answers by its values in memory";
    // The reverse case: no stored row is named "Local", yet the object matches by its value in
    // memory.
    EXPECT_EQ(keysOf(fetch("Test_Article", keyEquals("name", text("Local"))).get()), (std::vector<long long> {1}));
}

// A fetch decodes each stored value once: the objects hold what the channel's row dictionaries
// read (escaped texts, money texts, seconds as dates, NULL and empty texts as nil), first fetched
// and refreshed after another client changed the rows. A value the application sets is its own
// and reads back as it was set.
TEST_F(DatabaseContextTest, FetchedObjectsHoldTheDecodedStoredValuesAndSetValuesReadBackUnchanged)
{
    // Covers the edges of each kind of column: whole and broken escapes in the texts, empty texts
    // and NULL, money with and without separators, zero, and an empty blob. 5000000000 does not
    // fit into 32 bits, and -2147483649 and 2147483648 lie one step outside the signed 32-bit
    // range, so a value cut to 32 bits shows up.
    runSQL(*file,
        "BEGIN;"
        "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, NOTE, PRICE, STOCK, WEIGHT, DELIVERED, CHANGED, PICTURE) VALUES "
        "(1, 'O#39;Brien #34;x#34; Stra#DF;e', 'A#39;', 'plain', '1.234,50', 0, 2.5, 10, 4102444800, x'0102'),"
        "(2, '#3#39;9;#', '', NULL, '7', 5000000000, NULL, -2147483649, -1, NULL),"
        "(3, '', 'x', 'y', '', 256, 0.0, 2147483648, 0, '');"
        "COMMIT;");
    // Reads the same rows on two paths, as objects of the context and as plain row dictionaries of
    // its channel, and compares them attribute by attribute. The dictionaries serve as the
    // reference, so the expected values need not be spelled out. A failing ASSERT leaves just the
    // lambda; the test itself goes on.
    auto expectObjectsHoldTheRows = [&](const char* when) {
        auto objects = fetch("Test_Article");
        auto everything = OVFetchSpecification::fetchSpecificationWithEntityName(article->name().get(), nullptr, nullptr);
        auto* channel = context->databaseChannel();
        auto rows = channel->fetchRowDictionariesWithSQLExpression(*channel->selectStatementForFetchSpecification(*everything, *article), nullptr);
        ASSERT_TRUE(objects && rows);
        ASSERT_EQ(objects->count(), rows->count());
        for (size_t index = 0; index < rows->count(); ++index) {
            auto* row = as<Dictionary>(rows->objectAtIndex(index));
            for (const auto& attribute : article->attributes()) {
                // A dictionary holds a Null object where the column is NULL, while the object
                // answers nil. The conversion makes the two comparable.
                Object* expected = nilForNull(row->objectForKey(*attribute->name()));
                auto read = objects->objectAtIndex(index)->valueForKey(*attribute->name());
                const std::string where = std::string(when) + " row " + std::to_string(index + 1) + " " + textOfValue(attribute->name().get());
                ASSERT_EQ(!read, !expected) << where;
                if (expected) {
                    // Checked besides equality, so that a value with equal content but another
                    // class is reported as well.
                    EXPECT_EQ(read->className(), expected->className()) << where;
                    EXPECT_TRUE(isEqual(read.get(), expected)) << where << ": " << textOfValue(read.get()) << " for " << textOfValue(expected);
                }
            }
        }
        // Ends the read transaction, so the update after the first round is seen by the second.
        endOfEvent();
    };
    expectObjectsHoldTheRows("first fetch");
    // SQL evaluates the right-hand sides with the old row, so NAME receives the previous NOTE:
    // "plain", NULL and "y". Values thus change from text to nil and from nil to text, and the
    // delivery dates move on by 86400 seconds, one day.
    runSQL(*file, "UPDATE TEST_ARTICLE SET NAME = NOTE, NOTE = 'Stra#DF;e #39;', PRICE = '12,5', DELIVERED = DELIVERED + 86400");
    expectObjectsHoldTheRows("refresh");

    auto object = fetch("Test_Article", keyEquals("id", Number::numberWithInt(1)));
    ASSERT_EQ(object->count(), 1u);
    object->objectAtIndex(0)->takeValueForKey(text("#39; stays").get(), *text("name"));
    EXPECT_EQ(textOfValue(object->objectAtIndex(0)->valueForKey(*text("name")).get()), "#39; stays");
}

// A refresh leaves a value in place where the stored column still equals it and decodes the
// columns that differ, however little: one escape, one more or one less character, a character
// outside ASCII, an integer past 32 bits, a date one second on.
TEST_F(DatabaseContextTest, ARefreshKeepsTheValuesThatStillEqualTheRowAndTakesEveryDifference)
{
    // The stored values are SQL literals with their quotes, or the word NULL; expected is the
    // decoded text, with a null pointer for nil.
    struct Case {
        const char* before;
        const char* after;
        const char* expected;
    };
    // Includes an escape without its semicolon, which stays as it is, and a column that changes
    // from an escaped to a plain UTF-8 character while both read as the same text. The literals
    // are split after \x9F because the following "e" would otherwise be taken as a further hex
    // digit.
    const Case cases[] = {
        {"'O#39;Brien'", "'O#39;Brien'", "O'Brien"},
        {"'O#39;Brien'", "'O#34;Brien'", "O\"Brien"},
        {"'O#39;Brien'", "'O#39;Brie'", "O'Brie"},
        {"'Article 1'", "'Article 10'", "Article 10"},
        {"'Article 10'", "'Article 1'", "Article 1"},
        {"'#3'", "'#3'", "#3"},
        {"'Stra#DF;e'", "'Stra\xC3\x9F" "e'", "Stra\xC3\x9F" "e"},
        {"'Strasse'", "'Stra\xC3\x9F" "e'", "Stra\xC3\x9F" "e"},
        {"'#39; #39;'", "'#39; #39;'", "' '"},
        {"'same'", "NULL", nullptr},
    };
    // Row 1 gets stock 2147483647, the largest signed 32-bit value; the rows after it lie beyond
    // that range.
    runSQL(*file, inOneTransaction(cases, [](const Case& each, const std::string& row) {
        return "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK, DELIVERED) VALUES (" + row + ", " + each.before + ", "
            + std::to_string(2147483646 + std::stoll(row)) + ", 86400);";
    }));
    auto objects = fetch("Test_Article");
    ASSERT_EQ(objects->count(), std::size(cases));
    // The references keep the first values alive. Without them a freed value's address could be
    // reused by a new one, and the comparison of references further down would prove nothing.
    std::vector<Ref<Object>> names;
    for (const auto& object : *objects)
        names.push_back(object->valueForKey(*text("name")));
    endOfEvent();

    // Names change by case, stocks in the even rows, and the date in row 1. Columns that change
    // and columns that stay therefore meet in the same row: row 1 keeps its name and stock while
    // its date moves one second.
    runSQL(*file, inOneTransaction(
                      cases,
                      [](const Case& each, const std::string& row) {
                          return "UPDATE TEST_ARTICLE SET NAME = " + std::string(each.after) + " WHERE ID = " + row + ";";
                      },
                      "UPDATE TEST_ARTICLE SET STOCK = STOCK + 1 WHERE ID % 2 = 0; UPDATE TEST_ARTICLE SET DELIVERED = 86401 WHERE ID = 1;"));
    auto again = fetch("Test_Article");
    ASSERT_EQ(again->count(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        Object* object = again->objectAtIndex(index);
        // Identity comes first: the values below say something about a refresh only if the object
        // is still the one from the first fetch.
        ASSERT_EQ(object, objects->objectAtIndex(index)) << "row " << index + 1;
        const Case& each = cases[index];
        auto name = object->valueForKey(*text("name"));
        EXPECT_EQ(textOfValue(name.get()), each.expected ? each.expected : "(nil)") << "row " << index + 1;
        // The cases are compared as string views, since == on the two pointers would compare
        // addresses. Where the stored literal did not change, the object must still hold the very
        // value it held before.
        if (std::string_view(each.before) == each.after)
            EXPECT_EQ(name, names[index]) << "row " << index + 1 << ": the value still equal to the row stays";
        auto stock = as<Number>(object->valueForKey(*text("stock")));
        ASSERT_TRUE(stock);
        // An odd index is an even key. Index 0 stays at 2147483647; index 1 was stored as
        // 2147483648 and was raised to 2147483649.
        EXPECT_EQ(stock->longLongValue(), 2147483647LL + static_cast<long long>(index) + (index % 2 ? 1 : 0)) << "row " << index + 1;
        auto delivered = as<Date>(object->valueForKey(*text("delivered")));
        ASSERT_TRUE(delivered);
        EXPECT_EQ(delivered->timeIntervalSince1970(), index == 0 ? 86401.0 : 86400.0) << "row " << index + 1;
    }
}

// A stored real keeps the held number while the column holds the same double, and any other
// double, one unit in the last place away included, replaces it.
TEST_F(DatabaseContextTest, ARefreshKeepsAHeldRealOnlyWhileTheColumnHoldsTheSameDouble)
{
    // The stored values are written into the SQL text as they stand, so SQLite parses the digits
    // into the double.
    struct Case {
        const char* before;
        const char* after;
        double expected;
    };
    // 0.10000000000000002 is the next double after 0.1, so a comparison with a tolerance would
    // wrongly keep the old number. The last case differs in its sign alone, and 1e-300 would look
    // like zero to such a tolerance.
    const Case cases[] = {
        {"2.5", "2.5", 2.5},
        {"2.5", "2.75", 2.75},
        {"0.1", "0.1", 0.1},
        {"0.1", "0.10000000000000002", 0.10000000000000002},
        {"1e-300", "1e-300", 1e-300},
        {"-7.25", "7.25", 7.25},
    };
    runSQL(*file, inOneTransaction(cases, [](const Case& each, const std::string& row) {
        return "INSERT INTO TEST_ARTICLE (ID, WEIGHT) VALUES (" + row + ", " + each.before + ");";
    }));
    auto objects = fetch("Test_Article");
    ASSERT_EQ(objects->count(), std::size(cases));
    // Held so that the addresses stay taken and a replaced number cannot pass for the old one.
    std::vector<Ref<Object>> weights;
    for (const auto& object : *objects)
        weights.push_back(object->valueForKey(*text("weight")));
    endOfEvent();

    runSQL(*file, inOneTransaction(cases, [](const Case& each, const std::string& row) {
        return "UPDATE TEST_ARTICLE SET WEIGHT = " + std::string(each.after) + " WHERE ID = " + row + ";";
    }));
    auto again = fetch("Test_Article");
    ASSERT_EQ(again->count(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& each = cases[index];
        auto weight = as<Number>(again->objectAtIndex(index)->valueForKey(*text("weight")));
        ASSERT_TRUE(weight) << "row " << index + 1;
        // An exact comparison on purpose, as the neighbouring double would pass a check with a
        // tolerance.
        EXPECT_EQ(weight->doubleValue(), each.expected) << "row " << index + 1;
        // Checks both directions: an unchanged column must leave the same number object in place,
        // and a changed one must bring another.
        EXPECT_EQ(weight.get() == weights[index].get(), std::string_view(each.before) == each.after)
            << "row " << index + 1 << ": the held number stays exactly while the column still holds it";
    }
}

// Stored money keeps the held decimal while the column reads as the same digits, exponent and
// sign, whatever separators the formatter writes; a last digit, a sign or a grouping that reads
// as another amount replaces it.
TEST_F(DatabaseContextTest, ARefreshKeepsHeldMoneyOnlyWhileTheColumnReadsAsTheSameDecimal)
{
    // Amounts with a point as the decimal separator, not the text of the column; storedText
    // produces that.
    struct Case {
        const char* before;
        const char* after;
    };
    // Changed amounts differ in the last digit or the sign alone. 999999999999.99 against
    // 999999999999.98 has 14 digits, so a comparison in single precision would take them for
    // equal.
    const Case cases[] = {
        {"12.50", "12.50"},
        {"12.50", "12.51"},
        {"1234567.89", "1234567.89"},
        {"1234567.89", "1234567.88"},
        {"0.01", "-0.01"},
        {"0.00", "0.00"},
        {"-3.10", "-3.10"},
        {"999999999999.99", "999999999999.98"},
    };
    auto* price = article->attributeNamed(*text("price")).get();
    auto* channel = context->databaseChannel();
    // Lets the channel write the amount as it would for a save, so the test does not depend on the
    // separators the formatter chooses.
    auto storedText = [&](const char* amount) {
        return textOfValue(channel->writeValue(DecimalNumber::decimalNumberWithString(*text(amount)).get(), *price).get());
    };
    runSQL(*file, inOneTransaction(cases, [&](const Case& each, const std::string& row) {
        return "INSERT INTO TEST_ARTICLE (ID, PRICE) VALUES (" + row + ", '" + storedText(each.before) + "');";
    }));
    auto objects = fetch("Test_Article");
    ASSERT_EQ(objects->count(), std::size(cases));
    // Keeps the first decimals alive for the identity check after the refresh.
    std::vector<Ref<Object>> prices;
    for (const auto& object : *objects)
        prices.push_back(object->valueForKey(*text("price")));
    endOfEvent();

    runSQL(*file, inOneTransaction(cases, [&](const Case& each, const std::string& row) {
        return "UPDATE TEST_ARTICLE SET PRICE = '" + storedText(each.after) + "' WHERE ID = " + row + ";";
    }));
    auto again = fetch("Test_Article");
    ASSERT_EQ(again->count(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& each = cases[index];
        auto amount = as<DecimalNumber>(again->objectAtIndex(index)->valueForKey(*text("price")));
        ASSERT_TRUE(amount) << "row " << index + 1;
        // The text has to come back with its trailing zero, as in "12.50", so the number of
        // decimal places is checked along with the amount.
        EXPECT_EQ(textOfValue(amount->stringValue().get()), each.after) << "row " << index + 1;
        EXPECT_EQ(amount.get() == prices[index].get(), std::string_view(each.before) == each.after)
            << "row " << index + 1 << ": the held decimal stays exactly while the column still reads as it";
    }
}

// Fetches by qualifier, by object identity and by primary key are all tried in mode 0. Mode 1 then
// follows with the same unknown identity, to show that the missing select is due to the mode.
TEST_F(DatabaseContextTest, ModeZeroAnswersRegisteredObjectsOnlyWithoutSQL)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    StatementLog statements;
    // The qualifier is applied to the objects in memory: the stocks are 1 and 2, so article 2
    // answers.
    EXPECT_EQ(keysOf(fetch("Test_Article", keyEquals("stock", Number::numberWithInt(2)), 0).get()), (std::vector<long long> {2}));
    EXPECT_EQ(context->objectForObjectIDFetchMode(*OVObjectID::objectIDWithEntity(article.get(), 99), 0), nullptr);
    // The lookup has to bring the text "2" and the number 2 to the same key.
    EXPECT_EQ(context->objectWithPrimaryKey(text("2").get(), *text("Test_Article"), true, true, 0), objects->objectAtIndex(1))
        << "a key given as text";
    EXPECT_EQ(statements.selects(), 0u);
    // Key 99 is neither registered nor stored. The answer is nil as in mode 0, but now after one
    // select.
    EXPECT_EQ(context->objectForObjectIDFetchMode(*OVObjectID::objectIDWithEntity(article.get(), 99), 1), nullptr);
    EXPECT_EQ(statements.selects(), 1u);
}

// The object is inserted but not saved, so the file has no row for it and a select cannot find it.
// What differs between each pair of calls is the flag for the insertion pass.
TEST_F(DatabaseContextTest, InsertedObjectsAreFoundWithTheInsertionPassOnly)
{
    auto unsaved = newArticle();
    unsaved->takeValueForKey(text("New").get(), text("name").get());
    auto key = unsaved->primaryKey();
    EXPECT_EQ(fetch("Test_Article", keyEquals("name", text("New")))->count(), 1u);
    EXPECT_EQ(fetch("Test_Article", keyEquals("name", text("New")), 1, false)->count(), 0u);
    // The third argument includes inserted objects in the lookup; with false on the next line the
    // same key gives nil.
    EXPECT_EQ(context->objectWithPrimaryKey(key.get(), *text("Test_Article"), true, true, 0), unsaved);
    EXPECT_EQ(context->objectWithPrimaryKey(key.get(), *text("Test_Article"), false, true, 0), nullptr);
}

// Relationships.

TEST_F(DatabaseContextTest, A250ObjectListFillsAToManyRelationshipInThreeSelects)
{
    // Line keys are 1000 plus the article's key, which makes the right line of each article
    // predictable.
    storeArticlesWithOneLineEach(250);
    auto articles = fetch("Test_Article");
    ASSERT_EQ(articles->count(), 250u);

    StatementLog statements;
    auto linesOf = [&](size_t index) { return as<Array>(static_cast<OVObject*>(articles->objectAtIndex(index))->valueForKey(*text("lines"))); };
    // Three accesses spread over the list cost three selects. The loop further down then finds the
    // other 247 articles filled as well, so one select must serve many owners.
    for (size_t index : {0, 149, 249}) {
        auto lines = linesOf(index);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->count(), 1u) << index;
        // Index 149 is article 150, whose line is 1150 = 1001 + 149.
        EXPECT_EQ(keysOf(lines.get())[0], static_cast<long long>(1001 + index));
    }
    EXPECT_EQ(statements.selects(), 3u);
    statements.clear();
    for (size_t index = 0; index < articles->count(); ++index)
        EXPECT_EQ(keysOf(linesOf(index).get()), (std::vector<long long> {static_cast<long long>(1001 + index)}));
    EXPECT_EQ(statements.selects(), 0u);
}

// Saving one changed article must not break up the fetched list: the other articles still have to
// load their lines together afterwards, although the save and the end of the event lie between
// fetch and access.
TEST_F(DatabaseContextTest, BatchLoadingOfRelationshipsSurvivesASave)
{
    storeArticlesWithOneLineEach(250);
    auto articles = fetch("Test_Article");
    ASSERT_EQ(articles->count(), 250u);
    static_cast<OVObject*>(articles->objectAtIndex(3))->takeValueForKey(text("renamed").get(), text("name").get());
    context->saveChanges();
    endOfEvent();

    StatementLog statements;
    for (size_t index = 0; index < articles->count(); ++index)
        ASSERT_EQ(as<Array>(static_cast<OVObject*>(articles->objectAtIndex(index))->valueForKey(*text("lines")))->count(), 1u) << index;
    // An upper bound is enough, and just selects on the line table count, so other statements do
    // not disturb it. Loading article by article would give 250.
    EXPECT_LE(statements.selectsFrom("TEST_LINE"), 3u);
}

// A refetch drops every relationship: the fetch that reads the objects again fills them anew in
// batches, not object by object as the first fetch's filled batches would leave them.
TEST_F(DatabaseContextTest, ARefetchedListFillsItsRelationshipsInBatchesAgain)
{
    storeArticlesWithOneLineEach(250);
    // Asking each article for its lines fires the relationship, so the call fills whatever is
    // still unfilled and returns the line keys in the order of the articles.
    auto linesOfAll = [&](const Array& articles) {
        std::vector<long long> keys;
        for (const auto& object : articles)
            for (long long key : keysOf(as<Array>(object->valueForKey(*text("lines"))).get()))
                keys.push_back(key);
        return keys;
    };
    const auto before = linesOfAll(*fetch("Test_Article"));
    ASSERT_EQ(before.size(), 250u);
    runSQL(*file, "UPDATE TEST_LINE SET ARTICLEID = 1 WHERE ID = 1250");
    context->refetch();
    auto articles = fetch("Test_Article");
    StatementLog statements;
    auto after = linesOfAll(*articles);
    EXPECT_EQ(statements.selectsFrom("TEST_LINE"), 3u);
    // The line moved and was not removed, so the total stays 250 while article 250 now has none.
    EXPECT_EQ(after.size(), 250u);
    EXPECT_EQ(keysOf(as<Array>(static_cast<OVObject*>(articles->objectAtIndex(0))->valueForKey(*text("lines"))).get()),
        (std::vector<long long> {1001, 1250}))
        << "the lines as stored now";
}

// With the number of faults to fire set to 1, three articles need three selects, the third one too
// although it has no lines.
TEST_F(DatabaseContextTest, ARelationshipFiringOneFaultFetchesForTheAskingObjectAlone)
{
    runSQL(*file, "INSERT INTO TEST_ARTICLE (ID) VALUES (1), (2), (3); INSERT INTO TEST_LINE (ID, ARTICLEID) VALUES (10, 1), (20, 2), (21, 2);");
    // Set before the lists are first asked for. The model is made anew for each test, so the
    // setting needs no reset.
    article->findRelationshipNamed(*text("lines"))->setNumberOfFaultsToFire(Number::numberWithInt(1));
    auto articles = fetch("Test_Article");
    StatementLog statements;
    std::vector<size_t> counts;
    for (const auto& object : *articles)
        counts.push_back(as<Array>(object->valueForKey(*text("lines")))->count());
    EXPECT_EQ(counts, (std::vector<size_t> {1, 2, 0}));
    EXPECT_EQ(statements.selects(), 3u);
}

// Covers a destination found by its key, a missing foreign key, and the to-many side of an unsaved
// owner; none of them gives a reason to ask the database.
TEST_F(DatabaseContextTest, AToOneRelationshipToAKnownObjectRunsNoSQL)
{
    storeArticles({7});
    runSQL(*file, "INSERT INTO TEST_LINE (ID, ARTICLEID) VALUES (70, 7); INSERT INTO TEST_LINE (ID) VALUES (71);");
    // Registers article 7 before its line asks for it; the foreign key alone then leads to the
    // object.
    auto known = fetch("Test_Article");
    auto lines = fetch("Test_Line");
    ASSERT_EQ(lines->count(), 2u);
    StatementLog statements;
    EXPECT_EQ(static_cast<OVObject*>(lines->objectAtIndex(0))->valueForKey(*text("article")), known->objectAtIndex(0));
    EXPECT_EQ(static_cast<OVObject*>(lines->objectAtIndex(1))->valueForKey(*text("article")), nullptr) << "no foreign key, no destination";
    EXPECT_EQ(statements.selects(), 0u);
    auto unsaved = newArticle();
    // Making the article reserves a key, which may log statements of its own, so the count starts
    // over here.
    statements.clear();
    EXPECT_EQ(as<Array>(unsaved->valueForKey(*text("lines")))->count(), 0u);
    EXPECT_EQ(statements.selects(), 0u) << "an unsaved owner has no rows pointing to it";
}

// Transactions and keys.

TEST_F(DatabaseContextTest, OneRunLoopPassAfterAFetchRollsTheReadTransactionBack)
{
    storeArticles({1});
    fetch("Test_Article");
    auto* channel = context->currentChannel();
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->hasTransaction());
    EXPECT_TRUE(context->autoRollbackInitiated());
    // Made after the fetch, so it records the rollback without the earlier start of the
    // transaction.
    TransactionNotifications notifications(*channel);
    // A single pass instead of endOfEvent(), which would also accept a rollback that needs several
    // passes.
    EXPECT_TRUE(runLoopPass());
    EXPECT_FALSE(channel->hasTransaction());
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidRollback.utf8()}));
    EXPECT_FALSE(context->autoRollbackInitiated());
}

TEST_F(DatabaseContextTest, KeysComeFromABlockReservedInTheDatabase)
{
    // The highest stored key is 41, so the first new one is 42.
    storeArticles({41});
    StatementLog statements;
    std::vector<long long> keys;
    for (int count = 0; count < 3; ++count)
        keys.push_back(as<Number>(newArticle()->primaryKey())->longLongValue());
    EXPECT_EQ(keys, (std::vector<long long> {42, 43, 44}));
    EXPECT_EQ(statements.countBeginningWith("SELECT max(ROWID)+1"), 0u) << "the reservation reads the table itself";
    // Read through another connection, which sees committed data, so the reservation is known to
    // be in the file and not just in the context.
    const auto reserved = std::stoll(rowsInFile(*file, "SELECT LAST_KEY FROM META_PRIMARY_KEYS WHERE TABLE_NAME = 'TEST_ARTICLE'").at(0).at(0));
    EXPECT_GE(reserved, 44) << "the keys handed out are reserved in the file";
    EXPECT_FALSE(context->currentChannel() && context->currentChannel()->hasTransaction()) << "the reservation committed on its own";

    endOfEvent();
    // The end of the event closes the transaction but not the block: the count goes on after 44
    // without starting again from the table.
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 45) << "the block outlives the transaction";
}

// Key 42 exists in memory alone, as the first article is not saved. The table's highest key is
// therefore still 41 after the fetch, and deriving the next key from it again would give 42 twice.
TEST_F(DatabaseContextTest, AnInsertAFetchAndAnotherInsertGetDifferentKeys)
{
    storeArticles({41});
    auto first = newArticle();
    endOfEvent();
    fetch("Test_Article");
    endOfEvent();
    auto second = newArticle();
    EXPECT_EQ(as<Number>(first->primaryKey())->longLongValue(), 42);
    EXPECT_EQ(as<Number>(second->primaryKey())->longLongValue(), 43) << "the unsaved 42 is not handed out again";
}

// With no row to count on from, the first key is 1000000 and the following ones go up by one.
TEST_F(DatabaseContextTest, AnEmptyTableStartsAtTheCounterStartValue)
{
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 1000000);
    EXPECT_EQ(as<Number>(newArticle()->primaryKey())->longLongValue(), 1000001);
}

// Aggregates and direct SQL.

TEST_F(DatabaseContextTest, AggregatesRunOnTheReadChannelAndEndTheirTransaction)
{
    // The stocks are 0, 2 and 0, which gives a maximum stock of 2 and a lowest key of 3 among the
    // articles with stock 0.
    storeArticles({3, 8, 12});
    // The fixture's context already chose a channel during SetUp(). The case needs one without a
    // current channel, as the next check confirms.
    auto fresh = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(fresh->initWithModel(model.get(), false));
    fresh->setDatabaseChannel(openChannel(*file).get());
    EXPECT_EQ(fresh->currentChannel(), nullptr);
    auto count = fresh->numberOfObjectsForEntity(*article, nullptr);
    ASSERT_TRUE(count) << "a count before any channel was chosen takes the read channel";
    EXPECT_EQ(count->intValue(), 3);
    EXPECT_EQ(textOfValue(fresh->maxForKey(*text("stock"), *article, nullptr).get()), "2");
    EXPECT_EQ(textOfValue(fresh->minForKey(*text("id"), *article, keyEquals("stock", Number::numberWithInt(0)).get()).get()), "3");
    // No article has stock 7. The minimum over no rows is nil, not zero.
    EXPECT_EQ(fresh->minForKey(*text("id"), *article, keyEquals("stock", Number::numberWithInt(7)).get()), nullptr) << "no rows";
    EXPECT_TRUE(fresh->autoRollbackInitiated());
    // Like a fetch, an aggregate opens a read transaction that the end of the event rolls back.
    endOfEvent();
    EXPECT_FALSE(fresh->currentChannel()->hasTransaction());
    fresh->shutdown();
}

TEST_F(DatabaseContextTest, DirectSQLRunsOnTheSelectedChannelAndRaisesOnFailure)
{
    storeArticles({1});
    // The fixture leaves the context in access mode 0; the mode is changed before the first
    // statement, so the update runs on the channel chosen by it.
    context->setAccessMode(2);
    EXPECT_EQ(context->executeDirectSQL(text("UPDATE TEST_ARTICLE SET STOCK = 9").get()), nullptr);
    // The update does not commit on its own. Its transaction stays open until the commit is given
    // as a statement.
    EXPECT_TRUE(context->currentChannel()->hasTransaction());
    context->executeDirectSQL(text("commit").get());
    EXPECT_FALSE(context->currentChannel()->hasTransaction()) << "a lower-case commit is a transaction statement";
    // Another connection sees the new stock, so the commit reached the file.
    EXPECT_EQ(rowsInFile(*file, "SELECT STOCK FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"9"}}));
    LogCapture log;
    EXPECT_THROW(context->executeDirectSQL(text("UPDATE NO_SUCH_TABLE SET X = 1").get()), SQLException);
    // A missing statement is refused with another exception than one that SQLite rejects.
    EXPECT_THROW(context->executeDirectSQL(nullptr), InternalInconsistencyException);
}

TEST(DatabaseContextVersions, OnlyPlausibleTransactionVersionsAreTaken)
{
    auto context = make<OVDatabaseEditingContext>();
    LogCapture log;
    struct Case {
        long long given;
        long long latest;
    };
    // The cases share one context and build on each other. After 900, a version of 3000 is refused
    // but 2900 is taken, so a step of 2000 is accepted and one of 2100 is not. Repeating the
    // latest version is fine, and going back to 100 leaves 2900 in place.
    for (const auto& test : {Case {900, 900}, Case {3000, 900}, Case {2900, 2900}, Case {2900, 2900}, Case {100, 2900}}) {
        context->setTransactionVersion(Number::numberWithLongLong(test.given).get());
        EXPECT_EQ(as<Number>(context->latestTransactionVersion())->longLongValue(), test.latest) << test.given;
    }
    EXPECT_TRUE(log.containsText("looksSuspicious"));
}

// Rows of other clients.

TEST_F(DatabaseContextTest, RowsOfOtherClientsUpdateOnlyObjectsWithoutUnsavedChanges)
{
    storeArticles({1, 2});
    auto objects = fetch("Test_Article");
    auto* changed = static_cast<OVObject*>(objects->objectAtIndex(0));
    // No value is changed; the mark alone makes the context refuse the foreign row for this
    // object.
    context->markObjectAsUpdated(*changed);
    auto row = [](int key, const char* name) {
        return Dictionary::withEntries({{text("id"), Number::numberWithInt(key)}, {text("name"), text(name)}});
    };
    Ref<OVObject> applied;
    // The result says whether the row was applied; the name stays "Article 1".
    EXPECT_FALSE(context->updateObjectFromDicObject(*row(1, "Other"), *article, &applied, false));
    EXPECT_EQ(textOfValue(changed->valueForKey(*text("name")).get()), "Article 1");
    // Article 2 has no unsaved changes, so it takes the row, and the third argument hands back the
    // object that was updated.
    EXPECT_TRUE(context->updateObjectFromDicObject(*row(2, "Other"), *article, &applied, false));
    EXPECT_EQ(applied, objects->objectAtIndex(1));
    EXPECT_EQ(textOfValue(applied->valueForKey(*text("name")).get()), "Other");

    Ref<OVObjectID> created;
    // Insertion turns into an update when the key is already registered, and the output for a
    // created identity stays empty.
    auto existing = context->insertObjectFromDicObjectID(*row(2, "Again"), *article, &created);
    EXPECT_EQ(existing, objects->objectAtIndex(1));
    EXPECT_EQ(created, nullptr) << "an existing object is updated";
}

// Keys are collected on the test's thread and read on another one, as a list without duplicates.
TEST_F(DatabaseContextTest, TheKeysToRequestAreOneListThatTheTicketThreadReads)
{
    storeArticles({5, 7});
    fetch("Test_Article");
    context->registerRequiredPrimaryKey(Number::numberWithInt(5).get());
    // Registered a second time to show that the list keeps one entry.
    context->registerRequiredPrimaryKey(Number::numberWithInt(5).get());
    std::vector<std::string> seen;
    std::thread ticketThread([&] { seen = textsOf(context->requestPrimKeys().get()); });
    // Joined before seen is read, so the two threads do not touch it at the same time.
    ticketThread.join();
    EXPECT_EQ(seen, std::vector<std::string> {"5"});

    // Article 7 is registered from the fetch, while 9 is unknown to the context and left out. The
    // earlier 5 is gone as well, so the list is replaced and not extended.
    context->collectPrimKeys(*text("Test_Article"), *Array::withObjects({Number::numberWithInt(7), Number::numberWithInt(9)}));
    EXPECT_EQ(textsOf(context->requestPrimKeys().get()), std::vector<std::string> {"7"}) << "the registered ones of the request replace the list";
}

TEST_F(DatabaseContextTest, AnImportedRowClearsTheMissesOfItsEntity)
{
    StatementLog statements;
    // Both lookups give nil, but the second one is answered by the remembered miss.
    for (int lookup = 0; lookup < 2; ++lookup)
        EXPECT_EQ(context->objectForEntityName(*text("Test_Article"), *text("code"), text("A-5").get()), nullptr);
    EXPECT_EQ(statements.selects(), 1u) << "the miss is remembered";
    endOfEvent();
    // Another client stores the row and its change ticket brings it here.
    storeArticles({5});
    Ref<OVObjectID> created;
    // The row dictionary stands for what another client reports. Registering its object must also
    // forget the miss, or the following lookup would still answer nil.
    auto imported = context->insertObjectFromDicObjectID(
        *Dictionary::withEntries({{text("id"), Number::numberWithInt(5)}, {text("code"), text("A-5")}}), *article, &created);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(created) << "a new object";
    EXPECT_EQ(context->objectForEntityName(*text("Test_Article"), *text("code"), text("A-5").get()), imported);
    // One further select: the lookup asks the database again, and the row it finds leads to the
    // object just imported.
    EXPECT_EQ(statements.selects(), 2u);
}

// Teardown.

TEST_F(DatabaseContextTest, ShutdownReleasesEveryObject)
{
    storeArticles({1});
    // The test's own references keep the objects alive past the shutdown, so they can still be
    // asked for their context.
    auto objects = fetch("Test_Article");
    auto unsaved = newArticle();
    // TearDown() shuts the same context down once more, so repeating the call has to work.
    context->shutdown();
    EXPECT_TRUE(context->hasBeenShutdown());
    EXPECT_EQ(static_cast<OVObject*>(objects->objectAtIndex(0))->editingContext(), nullptr);
    EXPECT_EQ(unsaved->editingContext(), nullptr);
    EXPECT_EQ(context->allObjects()->count(), 0u);
}

// Holds one edited and one deleted object across the invalidation and lets the save prove that
// neither change was lost.
TEST_F(DatabaseContextTest, InvalidatingAllObjectsKeepsTheUnsavedEditsForTheNextSave)
{
    storeArticles({1, 2});
    auto articles = fetch("Test_Article");
    auto edited = Ref<OVObject>(static_cast<OVObject*>(articles->objectAtIndex(0)));
    edited->takeValueForKey(text("edited").get(), text("name").get());
    auto deleted = Ref<OVObject>(static_cast<OVObject*>(articles->objectAtIndex(1)));
    ASSERT_TRUE(context->deleteObject(*deleted));
    context->invalidateAllObjects();
    // The edited object must still belong to the context, or the save could not write it.
    EXPECT_EQ(edited->editingContext(), context.get());
    EXPECT_TRUE(context->hasChanges());
    context->saveChanges();
    // Row 1 carries the new name and row 2 is gone, so both the update and the deletion were
    // written.
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, NAME FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"1", "edited"}}));
}

TEST_F(DatabaseContextTest, ForgettingAnObjectDropsItWithoutWritingAnything)
{
    runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME) VALUES (1, 'one'); INSERT INTO TEST_LINE (ID, ARTICLEID) VALUES (10, 1), (11, 1);");
    auto forgotten = fetch("Test_Article", keyEquals("id", Number::numberWithInt(1)));
    // Keeps the forgotten object alive, so that its address cannot be reused and the check for a
    // different object below stays meaningful.
    auto old = Ref<OVObject>(static_cast<OVObject*>(forgotten->objectAtIndex(0)));
    auto lines = as<Array>(old->valueForKey(*text("lines")));
    ASSERT_EQ(lines->count(), 2u);
    // Hides the fixture's line entity within this test.
    auto line = Ref<OVObject>(static_cast<OVObject*>(lines->objectAtIndex(0)));
    // Asking for the article makes the line hold the object, so there is a reference to clear when
    // the article is forgotten.
    ASSERT_EQ(line->valueForKey(*text("article")).get(), old.get());

    // The references in memory are dropped, but the foreign key of the line stays 1. That is why
    // the context has no changes and the line can find its article again.
    context->removeObjectForObjectIDNullifyReferences(*old->objectID(), true);
    EXPECT_FALSE(context->objectWithPrimaryKey(Number::numberWithInt(1).get(), *article->name(), true, true, 0)) << "no longer registered";
    EXPECT_FALSE(context->hasChanges()) << "no foreign key changed";
    auto again = as<OVObject>(line->valueForKey(*text("article")));
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), old.get()) << "the line reads its article anew";
    EXPECT_EQ(textOfValue(again->valueForKey(*text("name")).get()), "one");
    context->saveChanges();
    // Both lines still point to article 1 after the save, so clearing the references did not reach
    // the file.
    EXPECT_EQ(rowsInFile(*file, "SELECT count(*) FROM TEST_LINE WHERE ARTICLEID = 1"), (std::vector<std::vector<std::string>> {{"2"}}));
}

// Fetched and unsaved articles both go, while the user object of the log-on remains as the single
// object of the context.
TEST_F(DatabaseContextTest, DiscardingLeavesNoBusinessObjectAndNoUnsavedWork)
{
    storeArticles({1, 2});
    fetch("Test_Article");
    auto unsaved = newArticle();
    auto user = context->currentUser();
    ASSERT_TRUE(user);
    context->discardFetchedObjects();
    EXPECT_EQ(context->loadedObjectsOfEntity(*article)->count(), 0u);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(unsaved->editingContext(), nullptr);
    EXPECT_EQ(context->allObjects()->count(), 1u) << "meta rows stay, invalid until read";
    EXPECT_EQ(context->allObjects()->objectAtIndex(0), user);
    // The user is the same object as before but has lost its validity, so its values have to be
    // read again before use.
    EXPECT_FALSE(user->isValid());
}

// Imported values.

TEST_F(DatabaseContextTest, DataLongerThanTheAllowedSizeIsNotLoaded)
{
    // Supplies the size that the check reads. The name has to be that of the data attribute with
    // "Length" behind it.
    typedAttribute(*article, "pictureLength", "Integer");
    auto picture = article->findAttributeNamed(*text("picture"));
    auto object = context->createObjectForEntity(article.get());
    object->setDatabaseChannel(context->masterChannel());
    // Three bytes serve both cases, so the decision follows the recorded length and not the data
    // itself.
    auto bytes = Data::withBytes("\x01\x02\x03", 3);
    // The point is a thousands separator: the limit is 1000, as the message shows in its brackets.
    ScopedUserDefault limit("MaxAllowedBlobSize", text("1.000").get());
    // Lets the report be read from the buffer afterwards. The setting is shared by the whole
    // process, so it is put back at the end of the test.
    SRErrorManager::setRaiseImmediately(false);
    struct Case {
        int length;
        bool loaded;
    };
    // 1000 is exactly the limit and loads; 1001 is one more and is refused.
    for (const auto& test : {Case {1000, true}, Case {1001, false}}) {
        object->takeStoredValueForKey(Number::numberWithInt(test.length).get(), *text("pictureLength"));
        auto value = context->importValue(bytes.get(), *picture, *object);
        EXPECT_EQ(value != nullptr, test.loaded) << test.length;
        auto message = textOfValue(SRErrorManager::message().get());
        // The message has to appear when loading is refused and must be absent otherwise.
        EXPECT_EQ(message.find("::picture is not loaded due to oversize (1001) maxAllowedBlobSize 1.000 (1000)") != std::string::npos,
            !test.loaded)
            << message;
        // Empties the buffer, so that a message of one case is not found in the next.
        SRErrorManager::clear();
    }
    SRErrorManager::setRaiseImmediately(true);
}

// Read rights.

TEST_F(DatabaseContextTest, AnswersFromMemoryPassTheReadRightsOfNonMetaEntities)
{
    // A business entity below "TXObject", whose rows carry privileges.
    auto protectedRoot = make<OVEntity>();
    protectedRoot->setName(text("TXObject").get());
    auto note = make<OVEntity>();
    note->setName(text("Test_Note").get());
    note->setParentEntity(protectedRoot.get());
    for (auto* entity : {protectedRoot.get(), note.get()}) {
        entity->setPrimaryKeyAttribute(typedAttribute(*entity, "txobjectId", "Integer").get());
        typedAttribute(*entity, "privileges", "Integer");
    }
    // The entities join the model after SetUp() created the schema, so the file has no tables for
    // them and the answers have to come from memory.
    model->addEntity(protectedRoot.get());
    model->addEntity(note.get());
    // A user other than ROOT, built in memory; as the requesting user it is the one whose rights
    // decide.
    auto clerk = context->createObjectForEntity(model->entityNamed(*text("_User_")).get());
    clerk->takeStoredValueForKey(text("CLERK").get(), *text("username"));
    clerk->setValid();
    context->setRequestingUser(clerk.get());

    std::vector<Ref<OVObject>> notes;
    for (int key : {1, 2}) {
        auto object = context->createObjectForEntity(note.get());
        object->setPrimaryKey(Number::numberWithInt(key).get());
        // Others may read the first note only.
        object->takeStoredValueForKey(Number::numberWithInt(key == 1 ? 1 : 0).get(), *text("privileges"));
        object->setValid();
        // Registers each note by hand, as a fetch would after reading its row: first under its
        // identity, then under its primary key value for the key lookup. The primary key is set
        // beforehand because both registrations use it.
        object->setEditingContext(context.get());
        context->setObjectForObjectID(object.get(), *object->objectID());
        context->setObject(object.get(), *text("Test_Note"), text("txobjectId").get(), Number::numberWithInt(key).get());
        notes.push_back(object);
    }
    StatementLog statements;
    // Mode 0 finds both notes in memory, and the rights remove the second, whose privileges are 0.
    EXPECT_EQ(keysOf(fetch("Test_Note", nullptr, 0).get()), (std::vector<long long> {1}));
    for (int key : {1, 2})
        EXPECT_EQ(fetch("Test_Note", keyEquals("txobjectId", Number::numberWithInt(key)))->count(), key == 1 ? 1u : 0u) << key;
    EXPECT_EQ(statements.selects(), 0u) << "the primary-key shortcut answered";
    // Without a requesting user the rights of the logged-on ROOT count, which makes the second
    // note visible again.
    context->setRequestingUser(nullptr);
    EXPECT_EQ(keysOf(fetch("Test_Note", nullptr, 0).get()), (std::vector<long long> {1, 2})) << "ROOT reads everything";
    for (const auto& object : notes)
        object->releaseEditingContext();
}
