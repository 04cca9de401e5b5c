// What the simulation window works out from a simulation's records before a run: stored window
// settings and value lists, the coefficient and start-value rows of the formulas, the values a run
// takes, the caption, the drawn quantities and the time windows.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDifferentialSimulationSettings.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/SimulationJobSupport.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <map>

namespace {

std::string utf8(Object* value) { return value ? value->description()->utf8() : "nil"; }

class SimulationSettingsTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        // The library's carrier in place of the test carrier the fixture registers.
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
        section = newSection(nullptr, "Results");
        set = insertRecord("SDM_DifferentialSimulationSet");
    }
    void TearDown() override
    {
        tables.reset();
        DocumentModuleTest::TearDown();
    }
    Ref<OVObject> row(const std::string& mathml, const char* label)
    {
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(String::withUTF8(mathml).get(), ::text("mathxml").get());
        auto record = insertRecord("SDM_DifferentialSimulationFormula");
        set->addObjectToBothSidesOfRelationshipWithKey(record.get(), *::text("differentialsimulationset_formulas"));
        record->takeValueForKey(formula.get(), ::text("formula").get());
        record->takeValueForKey(::text(label).get(), ::text("label").get());
        rows->addObject(record.get());
        return record;
    }
    std::unique_ptr<SeededFormulaTables> tables;
    Ref<MutableDictionary> identifierDic;
    Ref<OVObject> section, set;
    Ref<MutableArray> rows = MutableArray::array();
};

} // namespace

TEST(SimulationIntervalString, FourFieldsSetTheWindowAndFewerTheDefaults)
{
    SDMSimulationInterval read = readSimulationIntervalString(*::text("40;500;-2;3"));
    EXPECT_EQ(utf8(read.width.get()) + " " + utf8(read.numberOfSteps.get()) + " " + utf8(read.exponent.get()) + " " + utf8(read.count.get()), "40 500 -2 3");
    read = readSimulationIntervalString(*::text("20;200"));
    EXPECT_EQ(utf8(read.width.get()) + " " + utf8(read.numberOfSteps.get()) + " " + utf8(read.exponent.get()) + " " + utf8(read.count.get()), "20 200 -3 1");
    read = readSimulationIntervalString(*::text("(null);;;"));
    EXPECT_EQ(read.width->length() + read.numberOfSteps->length() + read.exponent->length() + read.count->length(), 0u);
    EXPECT_EQ(utf8(simulationIntervalString(nullptr, ::text("200").get(), -3, 2).get()), "(null);200;-3;2");
    EXPECT_EQ(utf8(simulationIntervalString(::text("20").get(), ::text("200").get(), 0, 1).get()), "20;200;0;1");
}

// "a=2E-3;b=7;c": a with 2 and exponent text "-3", b with 7 and "0", c skipped with a note; the
// start values are the same list under "variable".
TEST(SimulationValueLists, TermsReadIntoRowsAndMalformedOnesAreNoted)
{
    LogCapture log;
    auto coefficients = MutableArray::array();
    readCoefficientList(*::text("a=2E-3;b=7;c"), *coefficients);
    ASSERT_EQ(coefficients->count(), 2u);
    auto* a = as<Dictionary>(coefficients->objectAtIndex(0));
    EXPECT_EQ(utf8(a->objectForKey("coefficient")) + " " + utf8(a->objectForKey("value")) + " " + utf8(a->objectForKey("exponent")), "a 2 -3");
    auto* b = as<Dictionary>(coefficients->objectAtIndex(1));
    EXPECT_EQ(utf8(b->objectForKey("coefficient")) + " " + utf8(b->objectForKey("value")) + " " + utf8(b->objectForKey("exponent")), "b 7 0");
    EXPECT_TRUE(log.contains("term c does not have two components"));

    auto startValues = MutableArray::array();
    readCoefficientList(*::text("X=1.5E0"), *startValues, "variable");
    EXPECT_EQ(utf8(coefficientListForRows(*startValues, "variable").get()), "X=1.5E0");

    // The values a run takes: "%@E%@"; a row whose texts are no number stays out.
    as<MutableDictionary>(coefficients->objectAtIndex(1))->setObjectForKey(::text("x").get(), "exponent");
    Ref<MutableDictionary> values = simulationValues(*coefficients, "coefficient");
    EXPECT_EQ(values->count(), 1u);
    EXPECT_EQ(as<Number>(values->objectForKey("a"))->compare(*DecimalNumber::decimalNumberWithString(*::text("0.002"))), ComparisonResult::Same);
    EXPECT_TRUE(log.containsText("is no number and stays out of the simulation"));
}

// dX = a·X·dt and Y = X + e: a coefficient row a (1.0, 0) and a start-value row X (0.0); e, t and
// dt get none. Rows of names no longer used go, and existing rows keep their values.
TEST_F(SimulationSettingsTest, TheFormulasGiveTheirCoefficientAndStartValueRows)
{
    row(assignment("dX", apply("times", {ci("a"), ci("X"), ci("dt")})), "dX");
    row(assignment("Y", apply("plus", {ci("X"), ci("e")})), "Y");
    auto coefficients = MutableArray::array();
    auto startValues = MutableArray::array();
    startValues->addObject(Dictionary::withEntries({{::text("variable"), ::text("Z")}, {::text("value"), Number::numberWithInt(3)},
                                                       {::text("exponent"), Number::numberWithInt(0)}})
                               ->mutableCopy()
                               .get());
    Ref<MutableArray> carriers = formulaCarriersOfSimulationRows(*rows, identifierDic.get());
    ASSERT_EQ(carriers->count(), 2u);
    updateSimulationRows(*carriers, *coefficients, *startValues);
    EXPECT_EQ(utf8(coefficientListForRows(*coefficients).get()), "a=1E0");
    EXPECT_EQ(utf8(coefficientListForRows(*startValues, "variable").get()), "X=0E0");

    // Y made a start-value formula needs one too; a's row keeps the value given it.
    as<MutableDictionary>(coefficients->objectAtIndex(0))->setObjectForKey(Number::numberWithInt(2).get(), "value");
    as<OVObject>(rows->objectAtIndex(1))->takeValueForKey(Number::numberWithInt(1).get(), ::text("startValueVariable").get());
    updateSimulationRows(*formulaCarriersOfSimulationRows(*rows, identifierDic.get()), *coefficients, *startValues);
    EXPECT_EQ(utf8(coefficientListForRows(*coefficients).get()), "a=2E0");
    EXPECT_EQ(utf8(coefficientListForRows(*startValues, "variable").get()), "X=0E0;Y=0E0");
}

// A coefficient a of 2 and a drawn row dX of factor 10 make "a=2; Factor X: 10.00"; the drawn
// quantities, colours and factors go by the label without "d".
TEST_F(SimulationSettingsTest, TheCaptionAndTheDrawnQuantities)
{
    auto dX = row(assignment("dX", apply("times", {ci("a"), ci("X"), ci("dt")})), "dX");
    dX->takeValueForKey(Number::numberWithInt(1).get(), ::text("draw").get());
    dX->takeValueForKey(Number::numberWithDouble(10).get(), ::text("factor").get());
    dX->takeValueForKey(::text("1#0#0#1").get(), ::text("colorString").get());
    row(assignment("Y", ci("X")), "Y")->takeValueForKey(Number::numberWithDouble(3).get(), ::text("factor").get());
    auto coefficients = MutableArray::array();
    readCoefficientList(*::text("a=2E0"), *coefficients);
    EXPECT_EQ(utf8(simulationCaption(*coefficients, *rows).get()), "a=2; Factor X: 10.00");

    SDMSimulationCurves curves = simulationCurves(*rows);
    EXPECT_EQ(utf8(curves.drawn->componentsJoinedByString(*::text(",")).get()), "X");
    EXPECT_NE(curves.colors->objectForKey("X"), nullptr);
    EXPECT_EQ(curves.colors->objectForKey("Y"), nullptr);
    EXPECT_EQ(as<Number>(curves.factors->objectForKey("Y"))->doubleValue(), 3);
}

// Sets of 10 and of no duration fill 20 units; with width 20 and count 3 the windows read 1/3,
// 2/3, 3/3 and stay at 3/3; moving left at the first one is refused.
TEST(SimulationWindows, WidthExcerptAndMoves)
{
    EXPECT_EQ(utf8(excerptText(0, 20, 3).get()), "1/3");
    double start = 0;
    std::vector<std::string> shown;
    for (int move = 0; move < 3; ++move) {
        start = nextWindowStart(start, 20, 3);
        shown.push_back(utf8(excerptText(start, 20, 3).get()));
    }
    EXPECT_EQ(shown, (std::vector<std::string> {"2/3", "3/3", "3/3"}));
    EXPECT_EQ(previousWindowStart(start, 20), 20.0);
    EXPECT_EQ(previousWindowStart(0, 20), std::nullopt);
    EXPECT_EQ(previousWindowStart(5, 20), 0.0);
}

TEST_F(SimulationSettingsTest, SetsFillTheWidthByTheirDurations)
{
    auto second = insertRecord("SDM_DifferentialSimulationSet");
    set->takeValueForKey(Number::numberWithDouble(30).get(), ::text("duration").get());
    EXPECT_EQ(widthOfSets(*Array::withObjects({set, second})), 40.0f) << "a missing duration counts 10";
}
