// The simulation engine without a window: real formula carriers from MathML integrated step by
// step, phases in turn, the width kept or changed, stops and failures, and the records beside
// SciPy's solve_ivp and the explicit recursion over the records' own widths.
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Docuvane/tests/PythonCheckSupport.h"
#include "Docuvane/tests/SimulationJobSupport.h"

#include "Platform/Core/Values/DecimalNumber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

namespace {

const std::string Growth = assignment("dX", apply("times", {ci("k"), ci("X"), ci("dt")}));

class DifferentialSimulationRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
    }
    void TearDown() override { tables.reset(); }

    SDMDifferentialSimulationOutcome run(const SimulationJob& job)
    {
        state = make<SDMDifferentialSimulationRunState>();
        state->beginRun();
        return runDifferentialSimulation(*jobDictionary(job, identifierDic.get()), *state, nullptr);
    }
    std::vector<Ref<Dictionary>> records() const
    {
        std::vector<Ref<Dictionary>> list;
        Ref<Array> results = state->resultsCopy();
        for (const Ref<Object>& each : *results)
            list.emplace_back(as<Dictionary>(each.get()));
        return list;
    }
    static double valueOf(const Dictionary& record, const char* key)
    {
        auto* number = as<Number>(record.objectForKey(key));
        return number ? number->doubleValue() : NAN;
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<MutableDictionary> identifierDic;
    Ref<SDMDifferentialSimulationRunState> state;
};

bool sameDecimal(Object* value, const char* expected)
{
    auto* number = as<Number>(value);
    return number && number->compare(*DecimalNumber::decimalNumberWithString(*String::withUTF8(expected))) == ComparisonResult::Same;
}

} // namespace

TEST(SimulationNumbers, TheBaseKeepsItsShortestDigitsTimesTheExponent)
{
    struct Case {
        float base;
        int exponent;
        const char* expected;
    };
    for (const Case& each : {Case {0.1f, -3, "0.0001"}, Case {0.1f, 0, "0.1"}, Case {4e-7f, 0, "4E-7"}, Case {1.5f, 2, "150"}, Case {0, -3, "0"},
             Case {-2.25f, -1, "-0.225"}, Case {45.3f, 0, "45.3"}}) {
        Ref<DecimalNumber> number = numberForBase(each.base, each.exponent);
        EXPECT_TRUE(sameDecimal(number.get(), each.expected)) << each.base << "E" << each.exponent << " gave " << number->stringValue()->utf8();
    }
    EXPECT_TRUE(numberForBase(INFINITY, 0)->isNotANumber());
    EXPECT_TRUE(numberForBase(NAN, 0)->isNotANumber());
}

TEST(SimulationPhases, CumulatedDurationsChooseThePhaseCyclically)
{
    const std::vector<std::optional<double>> tenAndThirty {10.0, 30.0};
    struct Case {
        double t;
        size_t phase;
    };
    for (const Case& each : {Case {0, 0}, Case {9.99, 0}, Case {10, 1}, Case {39.9, 1}, Case {40, 0}, Case {45, 0}, Case {79.9, 1}, Case {1e6 + 12, 1}})
        EXPECT_EQ(phaseIndexForTime(tenAndThirty, each.t), each.phase) << each.t;
    EXPECT_EQ(phaseIndexForTime({10.0, std::nullopt, 5.0}, 12), 1u) << "a missing duration stops the search";
    EXPECT_EQ(phaseIndexForTime({10.0, 0.0}, 50), 1u);
    EXPECT_EQ(phaseIndexForTime({7.0}, 50), 0u);
    EXPECT_EQ(phaseIndexForTime({}, 0), std::nullopt);
}

// 200 steps over a first set of 20 units make dt 0.1 units; X grows by 1 + k·dt a step, the
// width of each step being the record's, and the width stays during the first 11 steps.
TEST_F(DifferentialSimulationRunTest, AGrowthRateStepsByItsWidthAndMultipliesEachStep)
{
    for (int exponent : {0, -3}) {
        SimulationJob job {{{{Growth}, 20.0}}, {{"k", 1}}, {{"X", 1}}, 200, exponent, 20};
        SDMDifferentialSimulationOutcome outcome = run(job);
        ASSERT_EQ(outcome.code, SDMSimulationSucceeded);
        auto list = records();
        ASSERT_GE(list.size(), 200u);
        const double scale = std::pow(10.0, exponent);
        EXPECT_TRUE(sameDecimal(list[0]->objectForKey("dt"), exponent == 0 ? "0.1" : "0.0001"));
        EXPECT_EQ(valueOf(*list[0], "t"), 0);
        EXPECT_EQ(valueOf(*list[0], "counter"), 0);
        EXPECT_EQ(valueOf(*list[0], "X"), 1);
        EXPECT_EQ(list[0]->objectForKey("k"), nullptr) << "coefficients stay out of the records";
        EXPECT_EQ(list[0]->objectForKey("dX"), nullptr) << "derivatives stay out of the records";
        bool widthChanged = false;
        for (size_t n = 1; n < list.size(); ++n) {
            const double dt = valueOf(*list[n - 1], "dt");
            EXPECT_NEAR(valueOf(*list[n], "X"), valueOf(*list[n - 1], "X") * (1 + dt), 1e-12 * valueOf(*list[n], "X")) << n;
            EXPECT_NEAR(valueOf(*list[n], "t"), valueOf(*list[n - 1], "t") + dt, 1e-6 * scale * n) << n;
            EXPECT_EQ(valueOf(*list[n], "counter"), n);
            if (n <= 11)
                EXPECT_EQ(valueOf(*list[n], "dt"), valueOf(*list[0], "dt")) << n;
            widthChanged = widthChanged || valueOf(*list[n], "dt") != valueOf(*list[0], "dt");
        }
        // Growing by a tenth a step the increments become big against the running mean; by a
        // ten-thousandth they never do.
        EXPECT_EQ(widthChanged, exponent == 0);
        EXPECT_GE(valueOf(*list.back(), "t") + valueOf(*list.back(), "dt"), 20 * scale * (1 - 1e-6));
    }
}

// Sets of 10 and 30 units: at t = 10 the second is in force, at t = 45 the first again. A record
// holds the state at the start of its step, so the value chosen at t shows in the next record.
TEST_F(DifferentialSimulationRunTest, PhasesFollowOneAnotherCyclically)
{
    SimulationJob job {{{{assignment("P", cn("1"))}, 10.0}, {{assignment("P", cn("2"))}, 30.0}}, {}, {}, 10, 0, 80};
    ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
    std::map<long, double> phaseAt;
    auto list = records();
    ASSERT_EQ(list.size(), 80u);
    for (size_t n = 1; n < list.size(); ++n)
        phaseAt[std::lround(valueOf(*list[n - 1], "t"))] = valueOf(*list[n], "P");
    EXPECT_EQ(phaseAt[9], 1);
    EXPECT_EQ(phaseAt[10], 2);
    EXPECT_EQ(phaseAt[39], 2);
    EXPECT_EQ(phaseAt[45], 1);
    EXPECT_EQ(phaseAt[50], 2);
}

// Y needs Z and dX needs Y, written in the wrong order: each is moved behind what it needs in the
// first step, and X grows by 2·k·dt from then on.
TEST_F(DifferentialSimulationRunTest, AFormulaIsMovedBehindTheOneItNeeds)
{
    SimulationJob job {{{{assignment("dX", apply("times", {ci("Y"), ci("dt")})), assignment("Y", apply("times", {cn("2"), ci("Z")})),
                            assignment("Z", ci("k"))},
                          1.0}},
        {{"k", 3}}, {{"X", 0}}, 10, 0, 1};
    ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
    auto list = records();
    ASSERT_EQ(list.size(), 10u);
    for (size_t n = 1; n < list.size(); ++n)
        EXPECT_NEAR(valueOf(*list[n], "X"), n * 0.6, 1e-6) << n;
}

TEST_F(DifferentialSimulationRunTest, FailuresEndWithTheirCodeAndNoRecords)
{
    const std::string dependsOnB = assignment("A", apply("plus", {ci("B"), ci("q")}));
    const std::string dependsOnA = assignment("B", apply("plus", {ci("A"), ci("q")}));
    struct Case {
        const char* what;
        SimulationJob job;
        int code;
    };
    const Case cases[] = {
        {"a phase without formulas", {{{{}, 10.0}}, {}, {}, 10, 0, 10}, SDMSimulationWithoutFormulas},
        {"two formulas needing each other at the end", {{{{Growth, dependsOnB, dependsOnA}, 10.0}}, {{"k", 1}, {"q", 1}}, {{"X", 1}}, 10, 0, 10},
            SDMSimulationNotCalculable},
        {"a value that is no number", {{{{assignment("dX", ci("q"))}, 10.0}}, {{"q", NAN}}, {{"X", 1}}, 10, 0, 10}, SDMSimulationNotANumber},
    };
    for (const Case& each : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run(each.job).code, each.code) << each.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << each.what;
        EXPECT_EQ(state->resultCount(), 0u) << each.what;
        EXPECT_FALSE(state->isRunning()) << each.what;
    }
}

// Nothing to do ends at once with code 0 and no records: no total time, no phase (its first
// width is 0), no steps, a first width that is not finite, an exponent beyond what the window
// accepts.
TEST_F(DifferentialSimulationRunTest, NothingToDoEndsAtOnceWithoutRecords)
{
    for (const SimulationJob& job : {SimulationJob {{{{Growth}, 20.0}}, {{"k", 1}}, {{"X", 1}}, 200, 0, 0}, SimulationJob {{}, {}, {}, 10, 0, 10},
             SimulationJob {{{{Growth}, 20.0}}, {{"k", 1}}, {{"X", 1}}, 0, 0, 20}, SimulationJob {{{{Growth}, 1e39}}, {{"k", 1}}, {{"X", 1}}, 1, 0, 20},
             SimulationJob {{{{Growth}, 20.0}}, {{"k", 1}}, {{"X", 1}}, 200, 31, 20}}) {
        EXPECT_EQ(run(job).code, SDMSimulationSucceeded);
        EXPECT_EQ(state->resultCount(), 0u);
    }
}

// A width of 4e-7 units reaches the formulas as 4E-7, not as 0.
TEST_F(DifferentialSimulationRunTest, ATinyWidthReachesTheFormulasWithItsDigits)
{
    SimulationJob job {{{{assignment("W", ci("dt"))}, 4e-7}}, {}, {}, 1, 0, 8e-7};
    ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
    auto list = records();
    ASSERT_GE(list.size(), 2u);
    EXPECT_TRUE(sameDecimal(list[1]->objectForKey("W"), "4E-7")) << as<Number>(list[1]->objectForKey("W"))->stringValue()->utf8();
}

// The limit is tested after the step's record was appended: 500,001 records, then code 0.
TEST_F(DifferentialSimulationRunTest, ARunEndsAfterItsMaximumCountOfSteps)
{
    SimulationJob job {{{{assignment("Y", cn("1"))}, 1.0}}, {}, {}, 1, 0, 1e9};
    ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
    EXPECT_EQ(state->resultCount(), 500001u);
}

// Stopped before its first step a run ends with code 0 and nothing; stopped from another thread it
// ends within a step and keeps what it computed.
TEST_F(DifferentialSimulationRunTest, StoppingEndsTheRunWithCodeZeroAndKeepsItsRecords)
{
    SimulationJob job {{{{Growth}, 1.0}}, {{"k", 1e-9}}, {{"X", 1}}, 1, 0, 1e9};
    auto dictionary = jobDictionary(job, identifierDic.get());
    state = make<SDMDifferentialSimulationRunState>();
    state->beginRun();
    state->setRunning(false);
    EXPECT_EQ(runDifferentialSimulation(*dictionary, *state, nullptr).code, SDMSimulationSucceeded);
    EXPECT_EQ(state->resultCount(), 0u);

    state->beginRun();
    int code = -1;
    std::thread runner([&] { code = runDifferentialSimulation(*dictionary, *state, nullptr).code; });
    while (state->resultCount() < 100)
        std::this_thread::yield();
    state->setRunning(false);
    runner.join();
    EXPECT_EQ(code, SDMSimulationSucceeded);
    const size_t kept = state->resultCount();
    EXPECT_GE(kept, 100u);
    EXPECT_LT(kept, 500001u);
}

// Progress is reported every 51 accepted steps at most, with the time reached stored first.
TEST_F(DifferentialSimulationRunTest, ProgressIsReportedWithTheTimeReached)
{
    SimulationJob job {{{{Growth}, 20.0}}, {{"k", 1}}, {{"X", 1}}, 200, 0, 20};
    state = make<SDMDifferentialSimulationRunState>();
    state->beginRun();
    std::vector<double> times;
    runDifferentialSimulation(*jobDictionary(job, identifierDic.get()), *state, [&] { times.push_back(state->lastReportedTime()); });
    ASSERT_EQ(times.size(), 1u) << "one report in the first 2 seconds";
    EXPECT_NEAR(times[0], valueOf(*records()[51], "t"), 1e-6) << "the time after the 51st step";
    EXPECT_NEAR(state->lastReportedTime(), 20, 1e-5);
}

// The records of a time window are found by binary search on t; every window shows at least the
// last record. A progress report widens the plot's range by the values of the records since the
// last one.
TEST_F(DifferentialSimulationRunTest, ATimeWindowHoldsTheRecordsOfItsTimes)
{
    SimulationJob job {{{{Growth}, 10.0}}, {{"k", 1}}, {{"X", 1}}, 10, 0, 10};
    ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
    using Numbers = std::pair<size_t, size_t>;
    ASSERT_EQ(state->resultsInTimeWindow(2, 5), Numbers(2, 6));
    EXPECT_NEAR(valueOf(*records()[2], "t"), 2, 1e-6);
    EXPECT_EQ(state->resultsInTimeWindow(50, 60), Numbers(9, 10)) << "the last record";
    EXPECT_EQ(state->resultsInTimeWindow(-5, -1), Numbers(0, 0)) << "a window before the first record holds none";
    using Range = std::optional<std::pair<double, double>>;
    EXPECT_EQ(state->valueRange(*"X"_s, 7, 10), Range(std::pair {128.0, 512.0}));
    EXPECT_EQ(state->valueRange(*"X"_s, 0, 10), Range(std::pair {1.0, 512.0}));
    EXPECT_EQ(state->valueRange(*"X"_s, 10, 10), std::nullopt);
    EXPECT_EQ(state->valueRange(*"Z"_s, 0, 10), std::nullopt);
}

// n steps of a width T ÷ n reach T: the single-precision width falling short of T ÷ n by rounding
// makes no step beyond it.
TEST_F(DifferentialSimulationRunTest, NStepsOfTheTotalTimeDividedByNAreNSteps)
{
    struct Case {
        long steps;
        double duration;
    };
    for (const Case& each : {Case {500, 20}, Case {200, 20}, Case {300, 7}, Case {1000, 0.3}, Case {77, 1.1}, Case {3, 0.1}, Case {49, 13}}) {
        SimulationJob job {{{{assignment("Y", ci("t"))}, each.duration}}, {}, {}, each.steps, 0, each.duration};
        ASSERT_EQ(run(job).code, SDMSimulationSucceeded);
        EXPECT_EQ(state->resultCount(), static_cast<size_t>(each.steps)) << each.steps << " steps over " << each.duration;
        EXPECT_NEAR(state->lastReportedTime(), each.duration, each.duration * 1e-6) << each.steps << " steps over " << each.duration;
    }
}

namespace {

const std::string Minus = "minus";

// A system run by the engine and read again by SciPy: the formulas as MathML and as Python, and
// the bound of the difference from solve_ivp per unit of the run's largest width (explicit steps
// are first order).
struct OracleSystem {
    const char* name;
    SimulationJob job;
    // Per phase: name, expression; f32(x) marks a difference, which the formulas take in single
    // precision.
    std::vector<std::vector<std::pair<std::string, std::string>>> python;
    double boundPerWidth;
};

std::string json(const std::string& text) { return "\"" + text + "\""; }

std::string jsonOf(const OracleSystem& system, const std::vector<Ref<Dictionary>>& records)
{
    std::ostringstream out;
    out.precision(17);
    out << "{\"name\":" << json(system.name) << ",\"coefficients\":{";
    const char* separator = "";
    for (const auto& [name, value] : system.job.coefficients) {
        out << separator << json(name) << ":" << value;
        separator = ",";
    }
    out << "},\"phases\":[";
    for (size_t index = 0; index < system.python.size(); ++index) {
        out << (index ? "," : "") << "{\"duration\":" << system.job.phases[index].duration.value_or(0) << ",\"formulas\":[";
        separator = "";
        for (const auto& [name, expression] : system.python[index]) {
            out << separator << "[" << json(name) << "," << json(expression) << "]";
            separator = ",";
        }
        out << "]}";
    }
    out << "],\"records\":[";
    separator = "";
    for (const Ref<Dictionary>& record : records) {
        out << separator << "{";
        const char* inner = "";
        for (const auto& [key, value] : record->entries()) {
            out << inner << json(as<String>(key.get())->utf8()) << ":" << as<Number>(value.get())->doubleValue();
            inner = ",";
        }
        out << "}";
        separator = ",";
    }
    out << "]}";
    return out.str();
}

} // namespace

// Decay, logistic growth, an oscillator of two rates, predator and prey with an auxiliary value,
// and two phases switching a rate: the records stay within the first-order bound of solve_ivp's
// solution, and each follows from the one before by the explicit rule over its own width.
TEST_F(DifferentialSimulationRunTest, RecordsFollowTheSolutionOfSciPyAndTheExplicitRule)
{
    const std::string decay = assignment("dX", apply(Minus, {apply("times", {ci("k"), ci("X"), ci("dt")})}));
    const std::string logistic =
        assignment("dN", apply("times", {ci("r"), ci("N"), apply(Minus, {cn("1"), apply("divide", {ci("N"), ci("K")})}), ci("dt")}));
    const std::string position = assignment("dx", apply("times", {ci("v"), ci("dt")}));
    const std::string velocity = assignment("dv", apply(Minus, {apply("times", {ci("w"), ci("x"), ci("dt")})}));
    const std::string encounters = assignment("P", apply("times", {ci("R"), ci("W")}));
    const std::string prey = assignment("dR", apply("times", {apply(Minus, {apply("times", {ci("a"), ci("R")}), apply("times", {ci("b"), ci("P")})}), ci("dt")}));
    const std::string predators =
        assignment("dW", apply("times", {apply(Minus, {apply("times", {ci("c"), ci("P")}), apply("times", {ci("m"), ci("W")})}), ci("dt")}));
    const std::string growing = assignment("dX", apply("times", {ci("g"), ci("X"), ci("dt")}));
    const std::vector<OracleSystem> systems {
        {"decay", {{{{decay}, 10.0}}, {{"k", 0.5}}, {{"X", 2}}, 500, 0, 10}, {{{"dX", "-(k*X*dt)"}}}, 2},
        {"logistic", {{{{logistic}, 20.0}}, {{"r", 0.8}, {"K", 10}}, {{"N", 0.5}}, 400, 0, 20}, {{{"dN", "r*N*f32(1-N/K)*dt"}}}, 2},
        {"oscillator", {{{{position, velocity}, 10.0}}, {{"w", 4}}, {{"x", 1}, {"v", 0}}, 2000, 0, 10}, {{{"dx", "v*dt"}, {"dv", "-(w*x*dt)"}}}, 30},
        {"predator and prey", {{{{encounters, prey, predators}, 10.0}}, {{"a", 1}, {"b", 0.5}, {"c", 0.2}, {"m", 0.6}}, {{"R", 4}, {"W", 2}}, 1000, 0, 10},
            {{{"P", "R*W"}, {"dR", "f32(a*R-b*P)*dt"}, {"dW", "f32(c*P-m*W)*dt"}}}, 20},
        {"two phases", {{{{growing}, 5.0}, {{decay}, 5.0}}, {{"g", 0.3}, {"k", 0.5}}, {{"X", 1}}, 80, 0, 20},
            {{{"dX", "g*X*dt"}}, {{"dX", "-(k*X*dt)"}}}, 5},
    };
    std::string input = "[";
    for (const OracleSystem& system : systems) {
        SDMDifferentialSimulationOutcome outcome = run(system.job);
        ASSERT_EQ(outcome.code, SDMSimulationSucceeded) << system.name;
        ASSERT_GT(state->resultCount(), 10u) << system.name;
        input += (input.size() > 1 ? "," : "") + jsonOf(system, records());
    }
    input += "]";

    const PythonCheck check = runPythonCheck("scipy", "simulation_check.py", input);
    if (!check.available)
        GTEST_SKIP() << "/usr/bin/python3 with SciPy (python3-scipy) is not installed";
    ASSERT_EQ(check.status, 0) << check.report;
    std::istringstream lines(check.report);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line) && index < systems.size()) {
        std::istringstream fields(line);
        std::string name, difference, width, recursion;
        std::getline(fields, name, '\t');
        std::getline(fields, difference, '\t');
        std::getline(fields, width, '\t');
        std::getline(fields, recursion, '\t');
        const OracleSystem& system = systems[index++];
        ASSERT_EQ(name, system.name) << check.report;
        EXPECT_LE(std::stod(difference), system.boundPerWidth * std::stod(width)) << line;
        EXPECT_LE(std::stod(recursion), 1e-12) << line;
    }
    EXPECT_EQ(index, systems.size()) << check.report;
}
