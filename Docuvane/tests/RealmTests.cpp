// The realm manager on the real database context over an SQLite file: seeding at ROOT's log-on,
// the document classes at every log-on, the operator choices over the seeded records, and the
// read-only context over the log-on context.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

// Runs the realm and operator managers against a real SQLite file, so that what a log-on seeds can
// be checked both through the context and by plain SQL. A log-on goes through the realm manager,
// which also makes the shared operator manager ready; the lookups by screen, tag and operand class
// then work on the seeded records. Most tests therefore begin with a ROOT log-on. Both managers
// are shared by the whole process and outlive a test, which is why the fixture resets the operator
// manager at the end. The last tests cover the read-only context that stands over the log-on
// context.
class RealmTest : public DatabaseContextTest {
protected:
    // Adds the formula entities to the shop model, so one file holds the SDM tables beside the
    // articles and lines that the read-only context tests use.
    Ref<OVModel> makeModel() override
    {
        auto model = shopModel();
        addFormulaEntities(*model);
        return model;
    }
    // The operator manager is shared by the process. Without this reset the next test would find
    // it still set up with the context of the test that just ended, so the reset comes before the
    // base class takes its own things down.
    void TearDown() override
    {
        SDMOperatorManager::sharedManager().initializeWithEditingContext(nullptr);
        DatabaseContextTest::TearDown();
    }

    // Counts the rows in the file itself, not the objects in the context, so a change shows here
    // only once it has been saved.
    size_t storedCount(const char* table) { return std::stoul(rowsInFile(*file, (std::string("SELECT COUNT(*) FROM ") + table).c_str())[0][0]); }
    std::vector<std::string> operatorKeys() { return columnOf("SELECT ID FROM SDM_OPERATOR ORDER BY ID"); }
    // Keeps the first column of each row, so a query passed here should select just the one it
    // wants, in a fixed order if the result is compared as a list.
    std::vector<std::string> columnOf(const char* sql)
    {
        std::vector<std::string> values;
        for (const auto& row : rowsInFile(*file, sql))
            values.push_back(row[0]);
        return values;
    }
    // The name alone does not identify a record: ScalarTimesScalar exists once with the unicode
    // 0x22C5 and once with none. A null unicode asks for the record without one. The first match
    // is returned, or null when there is none.
    Ref<OVObject> operatorRecord(const char* name, const char* unicode)
    {
        Ref<Array> records = fetch("SDM_Operator");
        for (const Ref<Object>& record : records->elements()) {
            auto* object = static_cast<OVObject*>(record.get());
            // A database null arrives as an object of its own; turned into a null pointer it gives
            // the text "nil", which is also what a null argument is compared as below.
            const std::string storedUnicode = utf8Of(nilForNull(object->valueForKey("unicode"_key)).get());
            if (utf8Of(object->valueForKey("name"_key).get()) == name && storedUnicode == (unicode ? unicode : "nil"))
                return object;
        }
        return nullptr;
    }
    // May be called repeatedly in a test; each call counts as a further log-on over the same
    // context and file.
    void logOnAsRoot() { SDMRealmManager::sharedManager().initializeWithEditingContext(context.get()); }
};

} // namespace

TEST_F(RealmTest, RootLogOnSeedsTheWellKnownClassesOperatorsAndDocumentClassesOnce)
{
    logOnAsRoot();
    EXPECT_EQ(storedCount("SDM_IDENTIFIERCLASS"), 8u);
    EXPECT_EQ(storedCount("SDM_OPERATOR"), 52u);
    EXPECT_EQ(columnOf("SELECT NAME FROM SDM_DOCUMENTCLASS ORDER BY NAME"), (std::vector<std::string> {"Article", "Book", "Report"}));
    EXPECT_EQ(rowsInFile(*file, "SELECT GEOMETRICKIND, DIMENSION FROM SDM_IDENTIFIERCLASS WHERE NAME = 'StandardVector'"),
        (std::vector<std::vector<std::string>> {{"1", "NULL"}}));
    // The left operand class needs a LEFT JOIN: a prefix minus has no left operand, and an inner
    // join would drop its row. The expected row reads significance 2, no left class, a 3-vector on
    // the right, and the 3-vector sum as compatible operator.
    EXPECT_EQ(rowsInFile(*file, "SELECT o.SIGNIFICANCE, l.NAME, r.NAME, c.NAME FROM SDM_OPERATOR o LEFT JOIN SDM_IDENTIFIERCLASS l ON "
                                "l.ID = o.LEFTOPERANDCLASSID JOIN SDM_IDENTIFIERCLASS r ON r.ID = o.RIGHTOPERANDCLASSID JOIN SDM_OPERATOR c ON "
                                "c.ID = o.COMPATIBLEOPERATORID WHERE o.NAME = 'MinusVector3'"),
        (std::vector<std::vector<std::string>> {{"2", "NULL", "Standard3Vector", "Vector3PlusVector3"}}));

    SDMRealmManager& realm = SDMRealmManager::sharedManager();
    EXPECT_TRUE(realm.isInitialized());
    // A null name asks for the default class, the scalar.
    EXPECT_EQ(utf8Of(realm.identifierClassNamed(nullptr)->valueForKey("name"_key).get()), "StandardScalar");
    EXPECT_EQ(utf8Of(realm.identifierClassNamed("Standard3x3Matrix"_s.get())->valueForKey("dimension"_key).get()), "3x3");

    // The keys are compared and not just their number, because deleting and seeding all operators
    // again would also end at 52.
    const std::vector<std::string> keys = operatorKeys();
    logOnAsRoot();
    EXPECT_EQ(storedCount("SDM_IDENTIFIERCLASS"), 8u);
    EXPECT_EQ(operatorKeys(), keys) << "a second log-on creates and deletes nothing";
}

TEST_F(RealmTest, HandMadeOperatorRecordIsDeletedAtTheNextRootLogOn)
{
    logOnAsRoot();
    auto handMade = context->createObjectForEntity(model->entityNamed("SDM_Operator"_key).get());
    ASSERT_TRUE(context->insertObject(*handMade));
    handMade->takeValueForKey("MyOperator"_s.get(), "name"_key);
    handMade->takeValueForKey("#"_s.get(), "unicode"_key);
    context->saveChanges();
    // 52 seeded records and the hand-made one. This makes sure the record really reached the file
    // before the log-on that has to remove it.
    ASSERT_EQ(storedCount("SDM_OPERATOR"), 53u);

    LogCapture log;
    logOnAsRoot();
    EXPECT_EQ(storedCount("SDM_OPERATOR"), 52u);
    EXPECT_TRUE(rowsInFile(*file, "SELECT ID FROM SDM_OPERATOR WHERE NAME = 'MyOperator'").empty());
    EXPECT_TRUE(log.contains("deletionArray has 1 entries! We delete unknown operators .."));
    EXPECT_TRUE(log.containsText("Deleting operator MyOperator"));
}

TEST_F(RealmTest, ForcedRecreationMakesEveryOperatorAnewAndClearsTheSetting)
{
    logOnAsRoot();
    const std::vector<std::string> oldKeys = operatorKeys();

    // The log-on reads this setting and removes it again; if it stayed, later log-ons would
    // replace the operators too and give them new keys each time.
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), "forceOperatorRecreation"_key);
    logOnAsRoot();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("forceOperatorRecreation"_key), nullptr);
    const std::vector<std::string> newKeys = operatorKeys();
    EXPECT_EQ(newKeys.size(), 52u);
    // With 52 new keys and none of them among the old ones, no record can have survived the
    // log-on.
    for (const std::string& key : newKeys)
        EXPECT_EQ(std::find(oldKeys.begin(), oldKeys.end(), key), oldKeys.end()) << "record " << key << " was kept";
}

TEST_F(RealmTest, AnotherUserRefreshesTheDocumentClassesOnly)
{
    logOnAsRoot();
    // The extra operator is a marker: if the log-on of another user ran ROOT's clean-up, the count
    // below would fall from 53 to 52.
    auto handMade = context->createObjectForEntity(model->entityNamed("SDM_Operator"_key).get());
    ASSERT_TRUE(context->insertObject(*handMade));
    handMade->takeValueForKey("MyOperator"_s.get(), "name"_key);
    context->saveChanges();
    context->masterChannel()->createUser(*"anna"_s);
    // Changes the file behind the context's back, one class outdated and one missing, so the
    // log-on has to both update a record and create one.
    runSQL(*file, "UPDATE SDM_DOCUMENTCLASS SET PREAMBLE = 'outdated' WHERE NAME = 'Article'; DELETE FROM SDM_DOCUMENTCLASS WHERE NAME = 'Report';");
    endOfEvent();

    // The user is part of the connection values, so the second log-on gets a model of its own and
    // leaves the one of ROOT's context untouched.
    auto annasModel = makeModel();
    annasModel->setValuesFromConnectionDic(*connectionDictionary(
        {{"databaseName", text("Shop").get()}, {"pathToDatabase", file.get()}, {"userName", text("anna").get()}, {"password", text("").get()}}));
    auto annasContext = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(annasContext->initWithModel(annasModel.get(), true));
    // The name was given as "anna"; the context reports it in capitals.
    ASSERT_EQ(utf8Of(annasContext->currentUserName().get()), "ANNA");
    SDMRealmManager::sharedManager().initializeWithEditingContext(annasContext.get());
    endOfEvent();

    EXPECT_EQ(storedCount("SDM_OPERATOR"), 53u) << "only ROOT's log-on seeds and deletes operators";
    EXPECT_EQ(columnOf("SELECT NAME FROM SDM_DOCUMENTCLASS ORDER BY NAME"), (std::vector<std::string> {"Article", "Book", "Report"}));
    const std::string preamble = rowsInFile(*file, "SELECT PREAMBLE FROM SDM_DOCUMENTCLASS WHERE NAME = 'Article'")[0][0];
    EXPECT_NE(preamble.find("\\documentclass[a4paper,11pt]{article}"), std::string::npos) << preamble;
    Ref<OVObject> scalar = SDMRealmManager::sharedManager().identifierClassNamed(nullptr);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->editingContext(), annasContext.get()) << "the identifier classes are read anew from the new log-on's context";
    // The operator manager has to let go of this context before it is shut down, since the manager
    // lives on after the test.
    SDMOperatorManager::sharedManager().initializeWithEditingContext(nullptr);
    annasContext->shutdown();
}

TEST_F(RealmTest, ScreensOfTheStoredOperators)
{
    logOnAsRoot();
    struct Case {
        const char* name;
        const char* unicode;
        const char* screen;
    };
    // The stored unicode comes in two forms: a hexadecimal text such as "0x22C5", which is turned
    // into its character, and the character itself, which is taken as it is. A record without
    // unicode has no screen text, hence "nil".
    const Case cases[] = {
        {"ScalarTimesScalar", "0x22C5", "\u22C5"},
        {"ScalarTimesScalar", nullptr, "nil"},
        {"ScalarPlusScalar", "+", "+"},
        {"ScalarLessThanOrEqualScalar", "\u2264", "\u2264"},
        {"Vector3CrossVector3", "0x00D7", "\u00D7"},
    };
    for (const Case& c : cases) {
        Ref<OVObject> record = operatorRecord(c.name, c.unicode);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(utf8Of(SDMOperator::screenRepForOperator(*record).get()), c.screen) << c.name;
        EXPECT_EQ(utf8Of(record->valueForKey("screen"_key).get()), c.screen) << "the derived key, " << c.name;
    }
    EXPECT_TRUE(SDMOperator::isRelationOperator(operatorRecord("ScalarLessThanOrEqualScalar", "\u2264").get()));
    EXPECT_FALSE(SDMOperator::isRelationOperator(operatorRecord("ScalarPlusScalar", "+").get()));
    EXPECT_TRUE(SDMOperator::isUnaryOperator(operatorRecord("MinusScalar", "-").get()));
    EXPECT_TRUE(SDMOperator::isNnaryOperator(operatorRecord("ScalarPlusScalar", "+").get()));
}

TEST_F(RealmTest, NumericApplicationOfOperators)
{
    logOnAsRoot();
    // Both names first point to the plus record; only then is minus set to its own record, so plus
    // keeps the sum.
    Ref<OVObject> minus = operatorRecord("ScalarPlusScalar", "+");
    Ref<OVObject> plus = minus;
    minus = operatorRecord("MinusScalar", "-");
    Ref<OVObject> times = operatorRecord("ScalarTimesScalar", nullptr);
    Ref<OVObject> relation = operatorRecord("ScalarLessScalar", "<");
    auto number = [](double value) { return Number::numberWithDouble(value); };

    // The prefix minus record serves both forms. With a left value it subtracts, 5 - 3 = 2;
    // without one it negates, so 4 gives -4.
    auto difference = SDMOperator::scalarForLeftValue(number(5).get(), number(3).get(), *minus);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->doubleValue(), 2.0);
    // The calculation runs in single precision: 1 - 0.1 gives the float nearest to 0.9, which
    // widened to a double is about 0.89999998 and so differs from the double 0.9.
    auto nearNine = SDMOperator::scalarForLeftValue(number(1).get(), number(0.1).get(), *minus);
    ASSERT_TRUE(nearNine);
    EXPECT_EQ(nearNine->doubleValue(), static_cast<double>(0.9f)) << "single precision";
    EXPECT_NE(nearNine->doubleValue(), 0.9);
    EXPECT_EQ(SDMOperator::scalarForLeftValue(nullptr, number(4).get(), *minus)->doubleValue(), -4.0);
    // A missing right value gives no result, whether or not there is a left one. Callers must
    // expect null here and not zero.
    EXPECT_EQ(SDMOperator::scalarForLeftValue(nullptr, nullptr, *minus), nullptr);
    EXPECT_EQ(SDMOperator::scalarForLeftValue(number(1).get(), nullptr, *plus), nullptr);
    EXPECT_EQ(SDMOperator::scalarForLeftValue(number(1).get(), number(2).get(), *plus)->doubleValue(), 3.0);
    // The product record without a unicode multiplies like a visible one: 1.5 * 2 = 3.
    EXPECT_EQ(SDMOperator::scalarForLeftValue(number(1.5).get(), number(2).get(), *times)->doubleValue(), 3.0);

    LogCapture log;
    // A relation has no number as its result, so the answer is null together with a log line
    // naming the screen text.
    EXPECT_EQ(SDMOperator::scalarForLeftValue(number(1).get(), number(2).get(), *relation), nullptr);
    EXPECT_TRUE(log.contains("No mathematical handling implemented for operator screen rep <"));
}

TEST_F(RealmTest, ChoicesByScreenAndOperandClasses)
{
    logOnAsRoot();
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    auto nameOf = [](const Ref<OVObject>& record) { return record ? utf8Of(record->valueForKey("name"_key).get()) : std::string("none"); };
    EXPECT_EQ(nameOf(manager.operatorForScreen("+"_s.get(), "StandardScalar"_s.get(), "StandardScalar"_s.get())), "ScalarPlusScalar");
    EXPECT_EQ(nameOf(manager.operatorForScreen("+"_s.get(), "Standard2Vector"_s.get(), "Standard2Vector"_s.get())), "Vector2PlusVector2");
    // No record for 3-vector and 4-vector: both are vectors, so the general vector record answers.
    EXPECT_EQ(nameOf(manager.operatorForScreen("+"_s.get(), "Standard3Vector"_s.get(), "Standard4Vector"_s.get())), "VectorPlusVector");
    // Without a left operand: the prefix form.
    EXPECT_EQ(nameOf(manager.operatorForScreen("-"_s.get(), nullptr, "StandardScalar"_s.get())), "MinusScalar");
    // No screen text means a product written without a sign.
    EXPECT_EQ(nameOf(manager.operatorForScreen(nullptr, "StandardScalar"_s.get(), "StandardScalar"_s.get())), "ScalarTimesScalar");
    // The form with a single class looks for an operator with that class on both sides.
    EXPECT_EQ(nameOf(manager.operatorForScreen("="_s.get(), *"Standard3x3Matrix"_s)), "Matrix3EqualMatrix3");
    EXPECT_EQ(manager.significanceForOperatorWithScreen("-"_s.get()), 2);
    // -1 stands for an unknown screen text, so it must not be used as a real significance.
    EXPECT_EQ(manager.significanceForOperatorWithScreen("#"_s.get()), -1);
    EXPECT_TRUE(manager.operatorWithContentsExists("\u2260"_s.get()));
    EXPECT_EQ(nameOf(manager.anyOperatorForTag("plusminus"_key)), "ScalarPlusMinusScalar");
    EXPECT_EQ(utf8Of(manager.arityOfOperatorWithTag("plusminus"_key).get()), "2");

    auto equalSign = make<SDMTextPart>();
    equalSign->setContents("\u2248"_key);
    equalSign->setKind(SDMPart::OperatorKind);
    // Returns nothing; the record chosen is left on the text part and read from there.
    manager.determineOperatorForTextPart(*equalSign, "StandardVector"_s.get(), "StandardVector"_s.get());
    EXPECT_EQ(nameOf(equalSign->operatorRecord()), "ScalarApproximatelyScalar") << "no vector record: the relation of that screen";
}

TEST_F(RealmTest, ChoicesFollowChangesOfTheOperatorRecords)
{
    logOnAsRoot();
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    auto nameOf = [](const Ref<OVObject>& record) { return record ? utf8Of(record->valueForKey("name"_key).get()) : std::string("none"); };
    // These lookups come before the change on purpose: an answer the manager remembered from them
    // would show up as a stale one further down.
    ASSERT_EQ(nameOf(manager.anyOperatorForTag("plusminus"_key)), "ScalarPlusMinusScalar");
    ASSERT_EQ(nameOf(manager.anyOperatorForScreen("\u00B1"_s.get())), "ScalarPlusMinusScalar");

    // New values of a record: its new tag and screen answer at once, its old ones no longer.
    Ref<OVObject> plusMinus = operatorRecord("ScalarPlusMinusScalar", "\u00B1");
    ASSERT_TRUE(plusMinus);
    plusMinus->takeValueForKey("minusplus"_s.get(), "tag"_key);
    // Stored as hexadecimal text but looked up below by the character, so the lookup has to
    // compare the derived screen and not the raw value.
    plusMinus->takeValueForKey("0x2213"_s.get(), "unicode"_key);
    EXPECT_EQ(nameOf(manager.anyOperatorForTag("plusminus"_key)), "none");
    EXPECT_EQ(nameOf(manager.anyOperatorForTag("minusplus"_key)), "ScalarPlusMinusScalar");
    EXPECT_EQ(nameOf(manager.anyOperatorForScreen("\u00B1"_s.get())), "none");
    EXPECT_EQ(nameOf(manager.operatorForScreen("\u2213"_s.get(), "StandardScalar"_s.get(), "StandardScalar"_s.get())), "ScalarPlusMinusScalar");

    // A record saved is chosen once the operator list is fetched anew; deleted, it is gone at once.
    EXPECT_EQ(manager.significanceForOperatorWithScreen("#"_s.get()), -1);
    auto hash = context->createObjectForEntity(context->entityNamed(*"SDM_Operator"_s, false).get());
    ASSERT_TRUE(hash && context->insertObject(*hash));
    hash->takeValueForKey("ScalarHashScalar"_s.get(), "name"_key);
    hash->takeValueForKey("#"_s.get(), "unicode"_key);
    // The 7 tells this record's answer apart from the -1 given while the screen is unknown.
    hash->takeValueForKey(Number::numberWithInt(7).get(), "significance"_key);
    context->saveChanges();
    // Saving alone is not relied on: the display group is fetched again so that its list includes
    // the new record.
    manager.operatorDisplayGroup()->fetch();
    EXPECT_EQ(manager.significanceForOperatorWithScreen("#"_s.get()), 7);
    // Neither a save nor a fetch follows, so the lookup must drop the record on the deletion
    // itself.
    EXPECT_TRUE(context->deleteObject(*hash));
    EXPECT_EQ(manager.significanceForOperatorWithScreen("#"_s.get()), -1);
}

TEST_F(RealmTest, InvisibleOrExplicitProductByTheOperandTags)
{
    logOnAsRoot();
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    // One empty dictionary per operand, made anew for each call, so no attribute names a class for
    // either operand.
    auto scalarAttributes = [] { return Array::withObjects({MutableDictionary::dictionary(), MutableDictionary::dictionary()}); };
    // Keeps two results apart: "nil" is a record found without a unicode, the invisible product,
    // while "none" means that no record was found.
    auto unicodeOf = [](const Ref<OVObject>& record) { return record ? utf8Of(nilForNull(record->valueForKey("unicode"_key)).get()) : std::string("none"); };
    struct Case {
        std::vector<const char*> tags;
        std::vector<const char*> sequences;
        const char* unicode;
    };
    // In content MathML cn is a number and ci an identifier. A number before an identifier needs
    // no sign, as in 2x, but a number after one gets the dot. For two apply elements the sequences
    // decide: with only numbers inside, the dot is chosen; with identifiers as in the last case,
    // the product stays invisible.
    const Case cases[] = {
        {{"cn", "ci"}, {"", ""}, "nil"},
        {{"ci", "cn"}, {"", ""}, "0x22C5"},
        {{"ci", "ci"}, {"", ""}, "nil"},
        {{"apply", "apply"}, {"plus cn cn", "minus cn"}, "0x22C5"},
        {{"apply", "apply"}, {"plus ci cn", "sin ci"}, "nil"},
    };
    for (const Case& c : cases) {
        auto tags = MutableArray::array();
        auto sequences = MutableArray::array();
        for (const char* tag : c.tags)
            tags->addObject(String::withUTF8(tag).get());
        for (const char* sequence : c.sequences)
            sequences->addObject(String::withUTF8(sequence).get());
        EXPECT_EQ(unicodeOf(manager.operatorForTag("times"_key, *tags, *sequences, *scalarAttributes())), c.unicode) << c.tags[0] << " " << c.tags[1];
    }
    // The last argument asks for the visible product, which two scalars get here whatever their
    // tags would have decided.
    EXPECT_EQ(unicodeOf(manager.operatorForTag("times"_key, "StandardScalar"_s.get(), "StandardScalar"_s.get(), true)), "0x22C5");
    EXPECT_EQ(unicodeOf(manager.operatorForTag("times"_key, nullptr)), "nil");
}

TEST(OperatorManager, ChoicesBeforeInitialisationAnswerNoneWithALogLine)
{
    // Tests run earlier in the same process may have set up the shared manager; passing null
    // brings it back to the state before a log-on, so this test does not depend on the order they
    // run in.
    SDMOperatorManager::sharedManager().initializeWithEditingContext(nullptr);
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    LogCapture log;
    EXPECT_EQ(manager.operatorForScreen("+"_s.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.operatorForTag("plus"_key, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.operatorForTag("times"_key, *Array::array(), *Array::array(), *Array::array()), nullptr);
    EXPECT_EQ(manager.anyOperatorForScreen("+"_s.get()), nullptr);
    // The significance is a number and cannot be null, so the missing manager state is answered
    // with the same -1 as an unknown screen.
    EXPECT_EQ(manager.significanceForOperatorWithScreen("+"_s.get()), -1);
    EXPECT_TRUE(log.containsText("_operatorDisplayGroup should be initialized here!"));
}

TEST(FunctionTable, TypedTextsFindFunctions)
{
    // The flag tells an editor whether to go on waiting for letters: "si" is no function but can
    // still grow into "sin", while no function begins with "sx".
    bool couldBecomeOne = false;
    EXPECT_EQ(SDMFunctionManager::functionForScreen(*"si"_s, &couldBecomeOne), nullptr);
    EXPECT_TRUE(couldBecomeOne);
    auto sine = SDMFunctionManager::functionForScreen(*"sin"_s, &couldBecomeOne);
    ASSERT_TRUE(sine);
    EXPECT_EQ(sine->mathml()->utf8(), "sin");
    EXPECT_EQ(sine->latex()->utf8(), "\\sin");
    SDMFunctionManager::functionForScreen(*"sx"_s, &couldBecomeOne);
    EXPECT_FALSE(couldBecomeOne);

    auto names = [](const Array& list) {
        std::vector<std::string> texts;
        for (const Ref<Object>& name : list.elements())
            texts.push_back(utf8Of(name.get()));
        return texts;
    };
    // The names returned are those the text ends with, the shorter first: "3 arcsinh" ends with
    // both sinh and arcsinh. The name sin also occurs in it, but not at the end, and is not
    // listed.
    EXPECT_EQ(names(*SDMFunctionManager::functionsForString(*"3 arcsinh"_s)), (std::vector<std::string> {"sinh", "arcsinh"}));
    EXPECT_EQ(names(*SDMFunctionManager::functionsForString(*"x sinh"_s)), (std::vector<std::string> {"sinh"}));
    // The MathML name and the shown name may differ: curl is displayed as rot, and its LaTeX text
    // is built from rot as well. Look a function up by the name that belongs to the notation at
    // hand.
    EXPECT_EQ(SDMFunctionManager::functionForMathML(*"curl"_s)->screenRep()->utf8(), "rot");
    EXPECT_EQ(SDMFunctionManager::functionForMathML(*"curl"_s)->latex()->utf8(), "\\mbox{rot}\\,");
    EXPECT_EQ(SDMFunctionManager::functionForMathML(*"curl"_s)->resultingClassName()->utf8(), "Standard3Vector");
    EXPECT_EQ(SDMFunctionManager::functions().count(), 34u);
    EXPECT_EQ(dabs(-2.5), 2.5);
    EXPECT_EQ(dabs(2.5), 2.5);
}

TEST_F(RealmTest, ReadOnlyContextKeepsItsOwnRecordsAndAsksTheDatabaseForTheRest)
{
    // Three articles in the database make the later count meaningful: a fetch that mixed both
    // contexts would return four.
    storeArticles({1, 2, 3});
    logOnAsRoot();
    SDMReadOnlyContext* readOnly = SDMRealmManager::sharedManager().flatFileContext();
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->parentContext(), context.get());

    // What a document file brings lives in the read-only context only.
    auto fromFile = readOnly->createObjectForEntity(article.get());
    ASSERT_TRUE(readOnly->insertObject(*fromFile));
    fromFile->takeValueForKey("From the file"_s.get(), "name"_key);
    auto articles = OVFetchSpecification::fetchSpecificationWithEntityName("Test_Article"_s.get(), nullptr, nullptr);
    // The context holds an article of its own, so the fetch is answered from its own records
    // alone: one article, not the three stored ones.
    Ref<Array> own = readOnly->objectsWithFetchSpecification(*articles);
    ASSERT_EQ(own->count(), 1u);
    EXPECT_EQ(utf8Of(own->lastObject()->valueForKey("name"_key).get()), "From the file");

    auto operators = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_Operator"_s.get(), nullptr, nullptr);
    // There is no operator of its own here, so this fetch goes on to the parent, and the records
    // belong to the parent's context.
    Ref<Array> stored = readOnly->objectsWithFetchSpecification(*operators);
    EXPECT_EQ(stored->count(), 52u);
    EXPECT_EQ(static_cast<OVObject*>(stored->lastObject())->editingContext(), context.get()) << "fetched through the parent";

    EXPECT_EQ(utf8Of(readOnly->currentUserName().get()), "ROOT");
    EXPECT_EQ(readOnly->currentUser(), context->currentUser());
    EXPECT_TRUE(readOnly->entityNamed("SDM_Operator"_key, false));

    // Shutting down the upper context must leave its parent working, because the parent is the
    // log-on context that the rest of the program uses.
    readOnly->shutdown();
    EXPECT_FALSE(context->hasBeenShutdown());
    EXPECT_EQ(fetch("Test_Article")->count(), 3u) << "the parent still answers";
}

// Ten log-ons and log-offs, each reading a document into the realm's read-only context: each
// log-on's read-only context, its objects and the log-on context it stood over go with the next
// log-on; only the last ones stay with the realm. The document's records hold each other (an
// article and its line, each in the other's relationship), and still go.
TEST_F(RealmTest, TenLogOnsLeaveOnlyTheLastReadOnlyContextBehind)
{
    // The checks below mean nothing unless the runtime counts living objects, so the test stops
    // here if it does not.
    ASSERT_TRUE(Class::liveCountsKept());
    auto liveCount = [](const char* name) { return Class::named(name)->liveCount(); };
    // Taken before the loop, so the fixture's own context is already in the number and only the
    // contexts made by the loop add to it.
    const long contextsBefore = liveCount("OVDatabaseEditingContext");
    long objectsAfterFirst = 0;
    for (int round = 0; round < 10; ++round) {
        auto logOn = make<OVDatabaseEditingContext>();
        ASSERT_TRUE(logOn->initWithModel(model.get(), true, false));
        SDMRealmManager::sharedManager().initializeWithEditingContext(logOn.get());
        SDMReadOnlyContext* readOnly = SDMRealmManager::sharedManager().flatFileContext();
        ASSERT_TRUE(readOnly);
        auto fromFile = readOnly->createObjectForEntity(article.get());
        ASSERT_TRUE(readOnly->insertObject(*fromFile));
        auto lineFromFile = readOnly->createObjectForEntity(line.get());
        ASSERT_TRUE(readOnly->insertObject(*lineFromFile));
        // Sets both directions at once, which makes a cycle of references. Reference counting
        // alone would never free such a pair, so the records go only if the context breaks the
        // cycle.
        ASSERT_TRUE(fromFile->addObjectToBothSidesOfRelationshipWithKey(lineFromFile.get(), *"lines"_s));
        ASSERT_EQ(lineFromFile->valueForKey("article"_key), fromFile) << "each holds the other";
        // The log-on context is shut down while the realm still refers to it, and the end of the
        // event lets postponed work run before anything is counted.
        logOn->shutdown();
        endOfEvent();
        // The baseline is taken after the first round and not before the loop, because the records
        // of the latest log-on rightly stay with the realm. From then on each round must replace
        // as many objects as it adds.
        if (round == 0)
            objectsAfterFirst = liveCount("OVObject");
    }
    EXPECT_EQ(liveCount("SDMReadOnlyContext"), 1);
    // One more than before is allowed for the context of the last log-on; ten rounds without
    // release would give ten more.
    EXPECT_LE(liveCount("OVDatabaseEditingContext"), contextsBefore + 1) << "the last log-on's context stays with the realm";
    EXPECT_EQ(liveCount("OVObject"), objectsAfterFirst) << "nothing piles up per log-on";
}
