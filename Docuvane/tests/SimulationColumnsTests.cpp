// A run's curves per pixel column against a pass over every record's dictionary: in each column
// each quantity hands on its first, lowest, highest and last finite point, in the order of the
// records, or every point when the column holds at most four records; the same whether the
// records were followed as a run added them or taken at once, also while a run's thread adds them.
#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/Documents/SDMSimulationColumns.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

const char* const ColumnQuantities[] = {"walk", "wave", "late"};

// A record of the run: times rising by random widths; "walk" a random walk with a few values that
// are no number, "wave" a fast oscillation, "late" only from a third of the run on.
Ref<Dictionary> columnsRecordOf(size_t step, size_t count, double t, double walk)
{
    auto record = MutableDictionary::dictionary();
    record->setObjectForKey(Number::numberWithDouble(t).get(), "t");
    record->setObjectForKey(Number::numberWithDouble(step % 997 == 500 ? NAN : walk).get(), "walk");
    record->setObjectForKey(Number::numberWithDouble(std::sin(7.3 * t) + 0.2 * std::sin(311 * t)).get(), "wave");
    if (step > count / 3)
        record->setObjectForKey(Number::numberWithDouble(-1 - t * t / 50).get(), "late");
    return record;
}

struct ColumnPoint {
    size_t quantity;
    double t;
    double value;
    bool operator==(const ColumnPoint& other) const { return std::tie(quantity, t, value) == std::tie(other.quantity, other.t, other.value); }
};

std::vector<ColumnPoint> columnPointsOf(const SDMSimulationColumns& columns, const SDMSimulationColumns::XOf& xOf)
{
    std::vector<ColumnPoint> points;
    columns.visitPoints(xOf, [&](size_t quantity, double t, double value) { points.push_back({quantity, t, value}); });
    return points;
}

struct ColumnsCase {
    const char* name;
    size_t records;
    size_t first, last; // the shown records
    double left, width; // where the plot's columns begin, and how many there are
    size_t reports; // progress reports while the run adds its records
    bool clustered; // bursts of tiny widths between long gaps
};

} // namespace

TEST(SimulationColumns, EachColumnHandsOnTheExtremesOfItsRecords)
{
    const ColumnsCase cases[] = {
        {"a long run across the plot", 70001, 0, 70001, 37.25, 431.5, 9, false},
        {"a window within the run", 5000, 1234, 4321, 25, 300, 4, false},
        {"at most four records a column", 1000, 0, 1000, 25, 900, 3, false},
        {"columns of one to thousands of records", 3000, 0, 3000, 30, 417, 5, true},
    };
    for (const ColumnsCase& each : cases) {
        SCOPED_TRACE(each.name);
        std::mt19937 random(static_cast<unsigned>(each.records));
        std::exponential_distribution<double> width(1.0);
        std::normal_distribution<double> step(0, 1);
        auto run = make<SDMDifferentialSimulationRunState>();
        auto excluded = Dictionary::dictionary();
        std::vector<Ref<String>> names;
        for (const char* name : ColumnQuantities)
            names.push_back(String::withUTF8(name));
        // The run adds its records; the followed columns take them at each report.
        SDMSimulationColumns followed;
        double t = 0, walk = 0;
        for (size_t index = 0; index < each.records; ++index) {
            t += each.clustered && (index / 500) % 2 == 0 ? 1e-4 * width(random) : width(random);
            walk += step(random);
            run->appendResult(*columnsRecordOf(index, each.records, t, walk), *excluded, nullptr, 0, 0);
            if ((index + 1) % (each.records / each.reports) == 0)
                followed.follow(*run, names, each.first, std::min(each.last, run->resultCount()));
        }
        followed.follow(*run, names, each.first, each.last);
        ASSERT_EQ(followed.count(), each.last - each.first);
        SDMSimulationColumns atOnce;
        atOnce.follow(*run, names, each.first, each.last);

        Ref<Array> records = run->resultsCopy();
        const auto timeOf = [&](size_t index) { return as<Number>(as<Dictionary>(records->objectAtIndex(index))->objectForKey("t"))->doubleValue(); };
        const double from = timeOf(each.first), to = timeOf(each.last - 1);
        const SDMSimulationColumns::XOf xOf = [&](double time) { return each.left + (time - from) * each.width / (to - from); };
        const std::vector<ColumnPoint> points = columnPointsOf(atOnce, xOf);
        EXPECT_EQ(columnPointsOf(followed, xOf), points);

        // The reference: every record's finite numbers, column by column.
        std::map<double, std::vector<std::vector<ColumnPoint>>> expected;
        std::map<double, size_t> recordsInColumn;
        for (size_t index = each.first; index < each.last; ++index) {
            auto* record = as<Dictionary>(records->objectAtIndex(index));
            const double column = std::floor(xOf(timeOf(index)));
            ++recordsInColumn[column];
            auto& ofColumn = expected[column];
            ofColumn.resize(std::size(ColumnQuantities));
            for (size_t quantity = 0; quantity < std::size(ColumnQuantities); ++quantity) {
                auto* number = as<Number>(record->objectForKey(ColumnQuantities[quantity]));
                if (number && std::isfinite(number->doubleValue()))
                    ofColumn[quantity].push_back({quantity, timeOf(index), number->doubleValue()});
            }
        }
        std::map<double, std::vector<std::vector<ColumnPoint>>> handed;
        for (const ColumnPoint& point : points) {
            auto& ofColumn = handed[std::floor(xOf(point.t))];
            ofColumn.resize(std::size(ColumnQuantities));
            ofColumn[point.quantity].push_back(point);
        }
        size_t fullColumns = 0;
        for (auto& [column, quantities] : expected) {
            SCOPED_TRACE(column);
            handed[column].resize(std::size(ColumnQuantities));
            for (size_t quantity = 0; quantity < std::size(ColumnQuantities); ++quantity) {
                const std::vector<ColumnPoint>& all = quantities[quantity];
                const std::vector<ColumnPoint>& got = handed[column][quantity];
                if (recordsInColumn[column] <= 4) {
                    EXPECT_EQ(got, all);
                    continue;
                }
                fullColumns += quantity == 0;
                ASSERT_EQ(all.empty(), got.empty()) << ColumnQuantities[quantity];
                if (all.empty())
                    continue;
                EXPECT_LE(got.size(), 4u);
                EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const ColumnPoint& a, const ColumnPoint& b) { return a.t <= b.t; }));
                EXPECT_EQ(got.front(), all.front());
                EXPECT_EQ(got.back(), all.back());
                const auto byValue = [](const ColumnPoint& a, const ColumnPoint& b) { return a.value < b.value; };
                EXPECT_EQ(std::min_element(got.begin(), got.end(), byValue)->value, std::min_element(all.begin(), all.end(), byValue)->value) << ColumnQuantities[quantity];
                EXPECT_EQ(std::max_element(got.begin(), got.end(), byValue)->value, std::max_element(all.begin(), all.end(), byValue)->value) << ColumnQuantities[quantity];
                for (const ColumnPoint& point : got)
                    EXPECT_NE(std::find(all.begin(), all.end(), point), all.end()) << "a point of a record of the column";
            }
        }
        EXPECT_EQ(handed.size(), expected.size()) << "no points outside the records' columns";
        // Each case has many columns of the kind it is about.
        const bool mostlyShort = each.width > static_cast<double>(each.last - each.first) / 2;
        EXPECT_GT(mostlyShort ? expected.size() - fullColumns : fullColumns, 100u);
    }
}

// A new run, other quantities or another first record start the kept numbers afresh; a run that
// dropped its records too.
TEST(SimulationColumns, FollowsOnlyTheSameRunAndWindow)
{
    auto excluded = Dictionary::dictionary();
    const auto runOfValues = [&](double offset) {
        auto run = make<SDMDifferentialSimulationRunState>();
        for (int index = 0; index < 40; ++index)
            run->appendResult(*Dictionary::withEntries({{"t"_s, Number::numberWithInt(index)}, {"x"_s, Number::numberWithDouble(offset + index)}}), *excluded, nullptr, 0, 0);
        return run;
    };
    const auto xOf = [](double t) { return t; };
    auto run = runOfValues(0), other = runOfValues(100);
    const std::vector<Ref<String>> x {"x"_s};
    SDMSimulationColumns columns;
    columns.follow(*run, x, 5, 20);
    columns.follow(*other, x, 5, 30);
    ASSERT_EQ(columns.count(), 25u);
    EXPECT_EQ(columnPointsOf(columns, xOf).front(), (ColumnPoint {0, 5, 105}));
    columns.follow(*other, x, 10, 30);
    EXPECT_EQ(columnPointsOf(columns, xOf).front(), (ColumnPoint {0, 10, 110}));
    columns.follow(*other, {"y"_s}, 10, 30);
    EXPECT_TRUE(columnPointsOf(columns, xOf).empty()) << "no numbers under y";
    columns.follow(*other, x, 10, 20);
    EXPECT_EQ(columnPointsOf(columns, xOf).size(), 10u) << "a shorter window";
    other->removeAllResults();
    for (int index = 0; index < 15; ++index)
        other->appendResult(*Dictionary::withEntries({{"t"_s, Number::numberWithInt(index)}, {"x"_s, Number::numberWithDouble(-index)}}), *excluded, nullptr, 0, 0);
    columns.follow(*other, x, 10, 15);
    EXPECT_EQ(columnPointsOf(columns, xOf).back(), (ColumnPoint {0, 14, -14})) << "the run's new records";
}

// The run's thread appends records and keeps them in the plot's numbers before each report while
// the main thread reads the plot's value ranges and points: each read matches the records' own
// dictionaries and the same records taken at once.
TEST(SimulationColumns, TheRunKeepsThemWhileThePlotReads)
{
    constexpr size_t total = 40000, reportEvery = 500;
    auto run = make<SDMDifferentialSimulationRunState>();
    auto excluded = Dictionary::dictionary();
    std::vector<Ref<String>> names;
    for (const char* name : ColumnQuantities)
        names.push_back(String::withUTF8(name));
    run->useColumns(names, 0, 0, [](const SDMSimulationColumns&) {}); // shown before the run starts
    std::atomic<size_t> reads = 0;
    std::atomic<bool> ended = false;
    std::thread runThread([&] {
        std::mt19937 random(11);
        std::exponential_distribution<double> width(1.0);
        std::normal_distribution<double> step(0, 1);
        double t = 0, walk = 0;
        for (size_t index = 0; index < total; ++index) {
            t += width(random);
            walk += step(random);
            run->appendResult(*columnsRecordOf(index, total, t, walk), *excluded, nullptr, 0, 0);
            if ((index + 1) % reportEvery == 0) {
                run->extendColumns();
                // As the window does, the main thread reads once per report; the run goes on meanwhile.
                while (reads < (index + 1) / reportEvery - 1)
                    std::this_thread::yield();
            }
        }
        run->extendColumns();
        ended = true;
    });
    struct Read {
        size_t from, to;
        SDMSimulationRecords::Ranges ranges;
        bool samePoints;
    };
    std::vector<Read> seen;
    const SDMSimulationColumns::XOf xOf = [](double time) { return 25 + time / 100; };
    size_t reported = 0;
    while (!ended) {
        const size_t count = run->resultCount();
        Read read {reported, count, {}, false};
        run->useColumns(names, reported, count, [&](const SDMSimulationColumns& columns) { read.ranges = columns.ranges(); });
        std::vector<ColumnPoint> points;
        run->useColumns(names, 0, count, [&](const SDMSimulationColumns& columns) { points = columnPointsOf(columns, xOf); });
        SDMSimulationColumns atOnce;
        atOnce.follow(*run, names, 0, count);
        read.samePoints = points == columnPointsOf(atOnce, xOf);
        seen.push_back(std::move(read));
        reported = count;
        ++reads;
    }
    runThread.join();
    ASSERT_GE(seen.size(), total / reportEvery - 1);

    Ref<Array> records = run->resultsCopy();
    ASSERT_EQ(records->count(), total);
    for (const Read& read : seen) {
        SCOPED_TRACE(std::to_string(read.from) + "…" + std::to_string(read.to));
        EXPECT_TRUE(read.samePoints);
        ASSERT_EQ(read.ranges.size(), std::size(ColumnQuantities));
        for (size_t quantity = 0; quantity < std::size(ColumnQuantities); ++quantity) {
            std::optional<std::pair<double, double>> expected;
            for (size_t index = read.from; index < read.to; ++index) {
                auto* number = as<Number>(as<Dictionary>(records->objectAtIndex(index))->objectForKey(ColumnQuantities[quantity]));
                if (!number || !std::isfinite(number->doubleValue()))
                    continue;
                const double value = number->doubleValue();
                expected = expected ? std::pair {std::min(expected->first, value), std::max(expected->second, value)} : std::pair {value, value};
            }
            EXPECT_EQ(read.ranges[quantity], expected) << ColumnQuantities[quantity];
        }
    }
}
