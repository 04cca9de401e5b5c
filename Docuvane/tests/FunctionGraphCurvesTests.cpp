// What the graph window works out from a graph's records before drawing: coefficient rows,
// constants, factors, the stored coefficient list and caption, traces and range steps.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Values/Data.h"

#include <set>

namespace {

// In this formula y(x) = a·x + b, the left side applies y to x, which makes x an argument and
// leaves a and b as the only free names.
const char* const Linear = "<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><plus/><apply><times/><ci>a</ci><ci>x</ci></apply><ci>b</ci></apply></apply>";
// Here y(x, t) = x + t has two arguments and no free name, so t needs a value from elsewhere
// before the curve can be computed.
const char* const Moving = "<apply><eq/><apply><ci>y</ci><ci>x</ci><ci>t</ci></apply><apply><plus/><ci>x</ci><ci>t</ci></apply></apply>";

// Builds name = 2·factor. The left side is a bare identifier without arguments, which makes it a
// constant rather than a mapping such as y(x).
std::string constant(const char* name, const char* factor)
{
    return std::string("<apply><eq/><ci>") + name + "</ci><apply><times/><cn>2</cn><ci>" + factor + "</ci></apply></apply>";
}

class FunctionGraphCurvesTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it registers its own carrier under "formula", and run
        // later it would replace the one registered below.
        DocumentModuleTest::SetUp();
        // The library's carrier in place of the test carrier the fixture registers.
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        tables = std::make_unique<SeededFormulaTables>();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // dictionary, section or graph. TearDown still runs.
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
        section = newSection(nullptr, "Results");
        graph = newTextObjectOfSection(*section, "SDM_FunctionGraph2D");
    }
    void TearDown() override
    {
        tables.reset();
        DocumentModuleTest::TearDown();
    }
    // Stores a formula object and a curve row pointing to it, links the row to the graph and
    // appends it to `rows`. The order of calls is therefore the order of the list that the tests
    // evaluate.
    Ref<OVObject> curve(const std::string& mathml, const char* label, bool drawn = true)
    {
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(String::withUTF8(mathml).get(), text("mathxml").get());
        auto row = insertRecord("SDM_FunctionGraph2DFormula");
        graph->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("functiongraph2d_formulas"));
        row->takeValueForKey(formula.get(), text("formula").get());
        row->takeValueForKey(text(label).get(), text("label").get());
        // A curve that is not drawn gets null here, not 0. The temporary Number lives until the
        // end of the statement, so passing its raw pointer is sound.
        row->takeValueForKey(drawn ? Number::numberWithInt(1).get() : nullptr, text("draw").get());
        rows->addObject(row.get());
        return row;
    }
    // Builds the carriers anew from the present contents of `rows`. A list fetched earlier does
    // not follow later changes, so the tests call this again after they replace the rows.
    Ref<MutableArray> carriers() { return formulaCarriersOfCurveRows(*rows, identifierDic.get(), true); }
    // Collects the names into a set, so comparisons depend neither on the order of the coefficient
    // rows nor on a name occurring twice.
    static std::set<std::string> names(const Array& coefficientRows)
    {
        std::set<std::string> found;
        for (const Ref<Object>& each : coefficientRows)
            found.insert(textOf(*as<String>(as<Dictionary>(each.get())->objectForKey("coefficient"))));
        return found;
    }
    // Reads the result that evaluateConstants leaves in the curve row itself. The row must have a
    // value by then, since the Number is dereferenced unchecked.
    static double valueOf(OVObject& row) { return as<Number>(row.valueForKey(*text("value")).get())->doubleValue(); }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<MutableDictionary> identifierDic;
    Ref<OVObject> section, graph;
    // GoogleTest creates a new fixture for each test, so this list starts empty every time.
    // Clearing it within a test does not unlink the earlier rows from the graph.
    Ref<MutableArray> rows = MutableArray::array();
};

} // namespace

TEST_F(FunctionGraphCurvesTest, ALinearCurveGetsRowsForItsCoefficientsAndTheirList)
{
    curve(Linear, "y");
    auto coefficients = MutableArray::array();
    updateCoefficientRows(*coefficients, *carriers());
    EXPECT_EQ(names(*coefficients), (std::set<std::string> {"a", "b"}));
    for (const Ref<Object>& each : *coefficients) {
        auto* row = as<Dictionary>(each.get());
        // A new coefficient starts as 1 with exponent 0, which the stored list below writes as
        // 1E0.
        EXPECT_EQ(as<Number>(row->objectForKey("value"))->doubleValue(), 1.0);
        EXPECT_EQ(as<Number>(row->objectForKey("exponent"))->intValue(), 0);
    }
    encodeCoefficients(*graph, *coefficients, *rows, *MutableArray::array());
    const std::string list = textOf(*as<String>(graph->valueForKey(*text("coefficientList")).get()));
    // Both orders are accepted because the order in which a and b get their rows is not fixed by
    // this test.
    EXPECT_TRUE(list == "a=1E0;b=1E0" || list == "b=1E0;a=1E0") << list;

    // A row the user changed stays; a name no longer used goes; π is no coefficient.
    as<MutableDictionary>(coefficients->objectAtIndex(0))->setObjectForKey(Number::numberWithFloat(2.5f).get(), "value");
    // The first row may be a or b, so its name is read back and built into the next formula. That
    // keeps the changed row in use whichever name it has.
    const std::string kept = textOf(*as<String>(as<Dictionary>(coefficients->objectAtIndex(0))->objectForKey("coefficient")));
    rows->removeAllObjects();
    curve(std::string("<apply><eq/><apply><ci>y</ci><ci>x</ci></apply><apply><times/><ci>") + kept + "</ci><ci>π</ci><ci>x</ci></apply></apply>", "y");
    updateCoefficientRows(*coefficients, *carriers());
    // Of a and b only the kept name is still used, and neither π nor x adds a row, so one row
    // remains. The 2.5 is exact as a float, which permits the plain comparison after widening to
    // double.
    ASSERT_EQ(coefficients->count(), 1u);
    EXPECT_EQ(as<Number>(as<Dictionary>(coefficients->objectAtIndex(0))->objectForKey("value"))->doubleValue(), 2.5);
}

TEST_F(FunctionGraphCurvesTest, ConstantsAreComputedInTheOrderTheyCanBe)
{
    // c = 2·d with d = 2·a defined later in the list; a is a coefficient of 3 × 10^1.
    auto c = curve(constant("c", "d"), "c", false);
    auto d = curve(constant("d", "a"), "d", false);
    curve(Linear, "y");
    auto coefficients = MutableArray::array();
    auto list = carriers();
    updateCoefficientRows(*coefficients, *list);
    EXPECT_EQ(names(*coefficients), (std::set<std::string> {"a", "b"})) << "c and d are defined, not free";
    // Mantissa and exponent are read separately: 3E1 gives a = 3 × 10^1 = 30, while b keeps its
    // starting value.
    readCoefficientList(*text("a=3E1"), *coefficients);
    // Null for the name means that nothing is animated, so the values come from the coefficient
    // rows alone.
    auto values = coefficientValues(*coefficients, nullptr, 0);
    // With a = 30, d = 2·30 = 60 and then c = 2·60 = 120. Since c stands before d, one pass in
    // list order would not do. Results go both to the curve rows and into `values`, where later
    // formulas find them.
    ASSERT_TRUE(evaluateConstants(*list, *values, false));
    EXPECT_DOUBLE_EQ(valueOf(*d), 60);
    EXPECT_DOUBLE_EQ(valueOf(*c), 120);
    EXPECT_DOUBLE_EQ(as<Number>(values->objectForKey("c"))->doubleValue(), 120);

    // A constant that never computes ends the step; the curve is still drawn.
    rows->removeAllObjects();
    // No coefficient row is made for "unknown", because updateCoefficientRows is not called again.
    // The constant e therefore can't be computed, yet the result must stay true for the sake of
    // the linear curve.
    curve(constant("e", "unknown"), "e", false);
    curve(Linear, "y");
    auto failing = carriers();
    EXPECT_TRUE(evaluateConstants(*failing, *coefficientValues(*coefficients, nullptr, 0), false));
}

TEST_F(FunctionGraphCurvesTest, AFunctionOfTimeIsDrawnOnlyWhileAnimating)
{
    curve(Moving, "y");
    auto list = carriers();
    auto coefficients = MutableArray::array();
    updateCoefficientRows(*coefficients, *list);
    EXPECT_EQ(coefficients->count(), 0u) << "t is an argument of the mapping";
    EXPECT_FALSE(evaluateConstants(*list, *coefficientValues(*coefficients, nullptr, 0), false)) << "x and t both unbound";
    // The animated name and its present value join the dictionary without a coefficient row. With
    // t = 0.2 only x is left open, so the same list now evaluates to true.
    auto animated = coefficientValues(*coefficients, text("t").get(), 0.2);
    EXPECT_DOUBLE_EQ(as<Number>(animated->objectForKey("t"))->doubleValue(), 0.2);
    EXPECT_TRUE(evaluateConstants(*list, *animated, true));
    // A row of the animated name replaces its value.
    readCoefficientList(*text("t=5E-1"), *coefficients);
    EXPECT_DOUBLE_EQ(as<Number>(coefficientValues(*coefficients, text("t").get(), 0.2)->objectForKey("t"))->doubleValue(), 0.5);
}

TEST_F(FunctionGraphCurvesTest, FactorsAndTheCaptionComeFromDrawnRowsAndTraces)
{
    // The label "dy" differs from the y(x) that the formula defines, so the expectations below
    // tell the two apart: the factor is filed under y(x), and the caption says y.
    auto row = curve(Linear, "dy");
    row->takeValueForKey(Number::numberWithDouble(2.5).get(), text("factor").get());
    auto hidden = curve(constant("c", "a"), "c", false);
    hidden->takeValueForKey(Number::numberWithDouble(7).get(), text("factor").get());
    auto trace = insertRecord("SDM_FunctionGraph2DPointTrace");
    // Only the first pair spells out its type. The element type of the list is deduced from it,
    // and the other brace lists are converted to it.
    for (auto [key, value] : {std::pair<const char*, Ref<Object>> {"ordinateKey", text("temperature")}, {"label", text("Temperature")},
             {"factor", Number::numberWithDouble(12)}, {"draw", Number::numberWithInt(1)}})
        trace->takeValueForKey(value.get(), text(key).get());
    auto traces = Array::withObjects({trace});
    auto list = carriers();
    auto factors = displayFactors(*rows, *traces);
    EXPECT_EQ(factors->count(), 2u) << "a row not drawn has no factor";
    // Fatal, because the next line dereferences the entry. On failure the message shows which keys
    // the dictionary has.
    ASSERT_NE(factors->objectForKey("y(x)"), nullptr) << textOf(*factors->description());
    EXPECT_EQ(as<Number>(factors->objectForKey("y(x)"))->doubleValue(), 2.5) << "keyed by the register key, the assignment identifier";
    // A trace is filed under its ordinateKey, while the caption below uses its label.
    EXPECT_EQ(as<Number>(factors->objectForKey("temperature"))->doubleValue(), 12);

    auto coefficients = MutableArray::array();
    readCoefficientList(*text("a=2E-3;b=5E0"), *coefficients);
    graph->takeValueForKey(Number::numberWithInt(1).get(), text("autocaption").get());
    encodeCoefficients(*graph, *coefficients, *rows, *traces);
    EXPECT_EQ(textOf(*as<String>(graph->valueForKey(*text("coefficientList")).get())), "a=2E-3;b=5E0");
    // Unlike the stored list, the caption leaves out a zero exponent, so 5E0 becomes 5, and it
    // gives factors with two decimals. The factor 7 of the undrawn row must not appear.
    EXPECT_EQ(textOf(*as<String>(graph->valueForKey(*text("caption")).get())), "a=2E-3; b=5; Factor y: 2.50; Factor Temperature: 12.00");
    graph->takeValueForKey(Number::numberWithInt(0).get(), text("autocaption").get());
    graph->takeValueForKey(text("kept").get(), text("caption").get());
    encodeCoefficients(*graph, *coefficients, *rows, *traces);
    EXPECT_EQ(textOf(*as<String>(graph->valueForKey(*text("caption")).get())), "kept") << "no automatic caption";
}

TEST_F(FunctionGraphCurvesTest, TracesAreDrawnOnlyWithAnOrdinateForEveryAbscissa)
{
    // Packs numbers into the Data form in which records keep them. A Null holds the place of a
    // missing number, so later entries keep their index.
    auto numbers = [](std::initializer_list<Ref<Object>> values) { return dataForNumberArray(*Array::withObjects(values)); };
    auto abscissas = numbers({Number::numberWithDouble(1), Number::numberWithDouble(2), Number::numberWithDouble(3)});
    auto trace = [&](Ref<Data> ordinates, int draw) {
        auto record = insertRecord("SDM_FunctionGraph2DPointTrace");
        record->takeValueForKey(ordinates.get(), text("ordinateValues").get());
        record->takeValueForKey(Number::numberWithInt(draw).get(), text("draw").get());
        record->takeValueForKey(text("#ff0000").get(), text("colorString").get());
        return record;
    };
    auto whole = trace(numbers({Number::numberWithDouble(10), Null::null(), Number::numberWithDouble(30)}), 1);
    auto shortTrace = trace(numbers({Number::numberWithDouble(10), Number::numberWithDouble(20)}), 1);
    auto hidden = trace(numbers({Number::numberWithDouble(1), Number::numberWithDouble(2), Number::numberWithDouble(3)}), 0);
    // Only `whole` qualifies: `shortTrace` has two ordinates for three abscissas, and `hidden` has
    // draw 0 although its length fits.
    auto dictionaries = traceDictionaries(abscissas.get(), *Array::withObjects({whole, shortTrace, hidden}));
    ASSERT_EQ(dictionaries->count(), 1u);
    auto* drawn = as<Dictionary>(dictionaries->objectAtIndex(0));
    auto* points = as<Array>(drawn->objectForKey("keyValueDics"));
    ASSERT_EQ(points->count(), 2u) << "the index without an ordinate is left out";
    // Points are paired by index before the gap is dropped, so the second point is abscissa 3 with
    // 30, not abscissa 2.
    EXPECT_EQ(as<Number>(as<Dictionary>(points->objectAtIndex(1))->objectForKey("key"))->doubleValue(), 3);
    EXPECT_EQ(as<Number>(as<Dictionary>(points->objectAtIndex(1))->objectForKey("value"))->doubleValue(), 30);
    EXPECT_NE(drawn->objectForKey("color"), nullptr);
}

TEST(FunctionGraphSteps, RangesMoveByTenthsAndDensitiesStopAtThree)
{
    struct Case {
        SDMAbscissaStep step;
        float from, to;
    };
    // The range from -1 to 1 is 2 wide. Zooming shifts each end by a tenth of the width, 0.2, and
    // moving shifts both ends by two tenths, 0.4, in the same direction.
    for (const Case& each : {Case {SDMAbscissaStep::ZoomIn, -0.8f, 0.8f}, Case {SDMAbscissaStep::ZoomOut, -1.2f, 1.2f},
             Case {SDMAbscissaStep::MoveLeft, -1.4f, 0.6f}, Case {SDMAbscissaStep::MoveRight, -0.6f, 1.4f}}) {
        const SDMAbscissaRange moved = steppedAbscissaRange({-1, 1}, each.step);
        EXPECT_FLOAT_EQ(moved.from, each.from);
        EXPECT_FLOAT_EQ(moved.to, each.to);
    }
    // A range not centred on zero shows that the step follows the width: two tenths of 10 is 2.
    const SDMAbscissaRange shifted = steppedAbscissaRange({0, 10}, SDMAbscissaStep::MoveRight);
    EXPECT_FLOAT_EQ(shifted.from, 2);
    EXPECT_FLOAT_EQ(shifted.to, 12);
    EXPECT_EQ(decreasedMarkDensity(4), 3);
    // At the lower limit there is no value at all rather than 3 again, so a caller can tell that
    // no step is left.
    EXPECT_EQ(decreasedMarkDensity(3), std::nullopt);
}
