// The simulation plot: value ranges, the time axis, curves in their colours with their names, marks
// switched off, the points of a run's records and the range of values of a long run's pixel
// columns, read back from the drawn pixels.
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"
#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace {

// A run's records of t = 0, 0.1, … 1 with the quantities' values.
Ref<SDMDifferentialSimulationRunState> recordsOf(std::initializer_list<std::pair<const char*, double (*)(double)>> quantities)
{
    auto records = make<SDMDifferentialSimulationRunState>();
    auto excluded = Dictionary::dictionary();
    for (int step = 0; step <= 10; ++step) {
        auto record = MutableDictionary::dictionary();
        record->setObjectForKey(Number::numberWithDouble(step / 10.0).get(), "t");
        for (auto [name, value] : quantities)
            record->setObjectForKey(Number::numberWithDouble(value(step / 10.0)).get(), name);
        records->appendResult(*record, *excluded, nullptr, 0, 0);
    }
    return records;
}

void show(SDMDifferentialSimulationView& view, SDMDifferentialSimulationRunState& records)
{
    view.setSimulationRecords(&records, 0, records.resultCount());
}

Ref<BitmapImageRep> drawn(SDMDifferentialSimulationView& view)
{
    const Size size = view.bounds().size;
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(size.width), static_cast<size_t>(size.height), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    view.drawRect(view.bounds());
    return bitmap;
}

// Darkness of the pixel column x, rows from y0 to y1 (from the bottom), the darkest found.
double darkest(const BitmapImageRep& bitmap, double height, int x, int y0, int y1)
{
    double darkest = 1;
    for (int y = y0; y <= y1; ++y)
        darkest = std::min(darkest, bitmap.colorAtX(x, static_cast<size_t>(height - 1 - y))->redComponent());
    return darkest;
}

class SimulationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = make<SDMDifferentialSimulationView>(makeRect(0, 0, 500, 460));
        view->setFromX(0, 1, 0);
        view->setXScale(true, true);
        view->setXDensity(4, 4);
    }
    Ref<SDMDifferentialSimulationView> view;
};

} // namespace

TEST_F(SimulationViewTest, ValuesAroundZeroPutTheTimeAxisAtTheirZero)
{
    show(*view, *recordsOf({{"u", [](double t) { return 4 * t - 2; }}}));
    view->setSimulationVariables(Array::withObjects({"u"_s}).get());
    view->setColorDic(Dictionary::withEntries({{"u"_s, Color::redColor()}}).get());
    view->determineSmallestAndGreatest();
    EXPECT_EQ(view->smallestValue(), -2);
    EXPECT_EQ(view->greatestValue(), 2);
    auto bitmap = drawn(*view);
    EXPECT_EQ(view->pixelsPerValue(), 100);
    EXPECT_EQ(view->timeAxisHeight(), 225);
    // The time axis across, the curve red where u = 1 (t = 0.75): above the axis by 100.
    for (int x : {100, 250, 400})
        EXPECT_LT(darkest(*bitmap, 460, x, 224, 226), 0.6) << x;
    const double L = view->valueAxisX();
    EXPECT_GT(L, 25) << "room for \"-2.00\"";
    const double usable = std::ceil(500 - 75) - (L - 25);
    const int x = static_cast<int>(L + 0.75 * usable);
    bool red = false;
    for (int y = 322; y <= 328; ++y) {
        Ref<Color> pixel = bitmap->colorAtX(x, static_cast<size_t>(459 - y));
        red = red || (pixel->redComponent() > 0.6 && pixel->greenComponent() < 0.5);
    }
    EXPECT_TRUE(red) << "at " << x;
}

TEST_F(SimulationViewTest, PositiveValuesStartAtZeroAndEqualValuesStillDraw)
{
    show(*view, *recordsOf({{"v", [](double t) { return 1 + t; }}}));
    view->setSimulationVariables(Array::withObjects({"v"_s}).get());
    view->determineSmallestAndGreatest();
    EXPECT_EQ(view->smallestValue(), 0);
    EXPECT_EQ(view->greatestValue(), 2);
    drawn(*view);
    EXPECT_EQ(view->timeAxisHeight(), 25);

    show(*view, *recordsOf({{"v", [](double) { return 0.0; }}}));
    view->determineSmallestAndGreatest();
    drawn(*view);
    EXPECT_TRUE(std::isfinite(view->pixelsPerValue()));
    EXPECT_EQ(view->pixelsPerValue(), 400) << "0 … 1";
    EXPECT_TRUE(std::isfinite(view->axesPath()->bounds().size.height));
}

// A curve ending on the time axis has its name above it; one ending away from it below its end.
TEST_F(SimulationViewTest, ANameAboveACurveEndingOnTheAxis)
{
    show(*view, *recordsOf({{"down", [](double t) { return 1 - t; }}}));
    view->setSimulationVariables(Array::withObjects({"down"_s}).get());
    view->determineSmallestAndGreatest();
    view->setXScale(false, false);
    auto bitmap = drawn(*view);
    const double endX = std::ceil(500 - 75) + 25;
    EXPECT_LT(darkest(*bitmap, 460, static_cast<int>(endX + 8), 28, 40), 0.6) << "name above the axis";
    EXPECT_GT(darkest(*bitmap, 460, static_cast<int>(endX + 8), 10, 22), 0.95) << "nothing below it";
}

TEST_F(SimulationViewTest, MarksOffLeaveTheLabels)
{
    show(*view, *recordsOf({{"v", [](double t) { return t; }}}));
    view->setSimulationVariables(Array::withObjects({"v"_s}).get());
    view->setAbsizzeIdent("time"_s.get(), "volts"_s.get());
    view->determineSmallestAndGreatest();
    auto withMarks = drawn(*view);
    view->setXScale(false, false);
    auto withoutMarks = drawn(*view);
    const double L = view->valueAxisX();
    // The tick of the middle time mark, 3 below the axis at 25.
    const double middle = L + (std::ceil(500 - 75) - (L - 25)) / 2;
    EXPECT_LT(darkest(*withMarks, 460, static_cast<int>(middle), 22, 23), 0.6);
    EXPECT_GT(darkest(*withoutMarks, 460, static_cast<int>(middle), 15, 23), 0.95);
    // The labels stay: the ordinate label left of the axis at the top, the time label at the right.
    EXPECT_LT(view->axesPath()->bounds().origin.x, L - 6 - 10) << "the ordinate label left of the axis";
    EXPECT_LT(darkest(*withoutMarks, 460, 480, 5, 15), 0.6) << "time label";

    // Densities below 1 count as 1: marks at the axes' ends only, none in the middle.
    view->setXScale(true, true);
    view->setXDensity(0, 0);
    auto endsOnly = drawn(*view);
    EXPECT_TRUE(std::isfinite(view->axesPath()->bounds().size.width));
    const int end = static_cast<int>(L + std::ceil(500 - 75) - (L - 25));
    EXPECT_LT(std::min(darkest(*endsOnly, 460, end - 1, 22, 23), darkest(*endsOnly, 460, end, 22, 23)), 0.6) << "the tick at the end";
    EXPECT_GT(darkest(*endsOnly, 460, static_cast<int>(middle), 15, 23), 0.95) << "no tick in the middle";
}

// The value axis stands right of its widest number, whichever end of the range has more digits:
// the lowest number (at y = 25) is drawn whole, its ink as wide as the text but for the glyphs'
// side bearings, within the plot.
TEST_F(SimulationViewTest, TheWidestValueNumberIsDrawnWhole)
{
    const struct {
        const char* lowest;
        double (*value)(double t);
    } ranges[] = {
        {"-55.46", [](double t) { return 6.30 - 61.76 * t; }}, // smallest widest
        {"-5.50", [](double t) { return -5.5 + 65.96 * t; }}, // greatest widest: 60.46
    };
    for (const auto& range : ranges) {
        show(*view, *recordsOf({{"u", range.value}}));
        view->setSimulationVariables(Array::withObjects({"u"_s}).get());
        view->determineSmallestAndGreatest();
        auto bitmap = drawn(*view);
        EXPECT_GE(view->axesPath()->bounds().origin.x, 0) << range.lowest;
        // The ink of the number's row, left of the marks on the value axis.
        int left = -1, right = -1;
        for (int x = 0; x < static_cast<int>(view->valueAxisX()) - 4; ++x) {
            if (darkest(*bitmap, 460, x, 20, 34) < 0.6) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        const double width = SDMPlotDrawing::widthOfString(*String::withUTF8(range.lowest), *SDMPlotDrawing::fontForPlottting());
        EXPECT_GE(right - left + 1, width - 3) << range.lowest << " from " << left << " to " << right;
    }
}

// The plot reads the numbers where the run keeps them and makes no dictionary of a record; each
// record's point, placed from the record's dictionary, lies on its curve in the curve's colour:
// times made from single-precision bases, values held as decimals, a quantity appearing midway
// and one missing a number, a display factor, a window not starting at the run's start, and a
// quantity named twice drawn once.
TEST_F(SimulationViewTest, EveryRecordOfTheWindowIsAPointOfItsCurve)
{
    const int exponent = -1;
    auto records = make<SDMDifferentialSimulationRunState>();
    auto excluded = Dictionary::dictionary();
    for (int step = 0; step <= 40; ++step) {
        const float timeBase = static_cast<float>(step) * 10;
        Ref<DecimalNumber> time = numberForBase(timeBase, exponent);
        const double t = time->doubleValue();
        auto record = MutableDictionary::dictionary();
        record->setObjectForKey(time.get(), "t");
        const double position = step == 20 ? NAN : 2.5 + 0.5 * std::sin(t / 5);
        if (step <= 6)
            record->setObjectForKey(DecimalNumber::decimalWithDouble(position).get(), "x");
        else
            record->setObjectForKey(Number::numberWithDouble(position).get(), "x");
        record->setObjectForKey(Number::numberWithDouble(0.5 * std::cos(t / 7)).get(), "v");
        if (step >= 10)
            record->setObjectForKey(Number::numberWithDouble(-2 - t / 40).get(), "P");
        records->appendResult(*record, *excluded, time.get(), timeBase, exponent);
    }
    view->setSimulationVariables(Array::withObjects({"x"_s, "v"_s, "P"_s, "x"_s}).get());
    view->setColorDic(Dictionary::withEntries({{"x"_s, Color::redColor()}, {"P"_s, Color::blueColor()}}).get());
    view->setFactorDic(Dictionary::withEntries({{"v"_s, Number::numberWithDouble(3)}}).get());
    view->setXScale(false, false);
    view->setFromX(50, 350, exponent);
    const auto [first, last] = records->resultsInTimeWindow(5, 35);
    ASSERT_EQ(first, 5u);
    ASSERT_EQ(last, 36u);
    const long liveDictionaries = Dictionary::staticClass().liveCount();
    view->setSimulationRecords(records.get(), first, last);
    view->determineSmallestAndGreatest();
    auto bitmap = drawn(*view);
    EXPECT_EQ(Dictionary::staticClass().liveCount(), liveDictionaries) << "the plot holds no record's dictionary";
    EXPECT_NEAR(view->smallestValue(), -2 - 35.0 / 40, 1e-6);
    EXPECT_NEAR(view->greatestValue(), 3, 1e-3);

    const double L = view->valueAxisX(), y0 = view->timeAxisHeight();
    const double timeScale = (std::ceil(500 - 75) - (L - 25)) / 30;
    // Whether a pixel within a pixel and a half of (x, y) has the colour.
    const auto colouredNear = [&](double x, double y, const std::function<bool(const Color&)>& isTheColour) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
                if (px >= 0 && px < 500 && py >= 0 && py < 460 && isTheColour(*bitmap->colorAtX(px, static_cast<size_t>(459 - py))))
                    return true;
            }
        }
        return false;
    };
    const auto red = [](const Color& pixel) { return pixel.redComponent() > 0.6 && pixel.greenComponent() < 0.5 && pixel.blueComponent() < 0.5; };
    const auto blue = [](const Color& pixel) { return pixel.blueComponent() > 0.6 && pixel.redComponent() < 0.5 && pixel.greenComponent() < 0.5; };
    const auto dark = [](const Color& pixel) { return pixel.redComponent() < 0.6 && pixel.greenComponent() < 0.6; };
    Ref<Array> dictionaries = records->resultsCopy(); // the records as a caller asking for them gets them
    int redPoints = 0, bluePoints = 0;
    for (size_t index = first; index < last; ++index) {
        auto* record = as<Dictionary>(dictionaries->objectAtIndex(index));
        const double x = L + (as<Number>(record->objectForKey("t"))->doubleValue() - 5) * timeScale;
        const double position = as<Number>(record->objectForKey("x"))->doubleValue();
        if (std::isfinite(position)) {
            EXPECT_TRUE(colouredNear(x, y0 + position * view->pixelsPerValue(), red)) << "x of record " << index;
            ++redPoints;
        }
        EXPECT_TRUE(colouredNear(x, y0 + 3 * as<Number>(record->objectForKey("v"))->doubleValue() * view->pixelsPerValue(), dark)) << "v of record " << index;
        if (auto* p = as<Number>(record->objectForKey("P"))) {
            EXPECT_TRUE(colouredNear(x, y0 + p->doubleValue() * view->pixelsPerValue(), blue)) << "P of record " << index;
            ++bluePoints;
        }
    }
    EXPECT_EQ(redPoints, 30);
    EXPECT_EQ(bluePoints, 26);
    // Between the records the curves run straight: halfway from record 30 to 31, the red line.
    auto* before = as<Dictionary>(dictionaries->objectAtIndex(30));
    auto* after = as<Dictionary>(dictionaries->objectAtIndex(31));
    const auto middleOf = [&](const char* key) { return (as<Number>(before->objectForKey(key))->doubleValue() + as<Number>(after->objectForKey(key))->doubleValue()) / 2; };
    EXPECT_TRUE(colouredNear(L + (middleOf("t") - 5) * timeScale, y0 + middleOf("x") * view->pixelsPerValue(), red));
    // Away from every curve the plot is white: below the red curve's lowest point at t = 30.
    EXPECT_FALSE(colouredNear(L + 25 * timeScale, y0 + 1.8 * view->pixelsPerValue(), red));
}

// A run with many records to a pixel column: each column of the curve reaches from the lowest to
// the highest value of its records, worked out from every record's dictionary, and stays within
// the values of its own and its neighbours' records.
TEST_F(SimulationViewTest, ALongRunShowsEachColumnsRangeOfValues)
{
    auto records = make<SDMDifferentialSimulationRunState>();
    auto excluded = Dictionary::dictionary();
    std::mt19937 random(20000);
    std::normal_distribution<double> noise(0, 1);
    double walk = 0;
    for (int step = 0; step <= 20000; ++step) {
        walk += noise(random);
        records->appendResult(*Dictionary::withEntries({{"t"_s, Number::numberWithDouble(step / 2000.0)}, {"x"_s, Number::numberWithDouble(walk + 5 * noise(random))}}),
            *excluded, nullptr, 0, 0);
    }
    view->setFromX(0, 10, 0);
    view->setXScale(false, false);
    view->setSimulationVariables(Array::withObjects({"x"_s}).get());
    view->setColorDic(Dictionary::withEntries({{"x"_s, Color::redColor()}}).get());
    show(*view, *records);
    view->determineSmallestAndGreatest();
    auto bitmap = drawn(*view);

    const double L = view->valueAxisX(), y0 = view->timeAxisHeight(), ppv = view->pixelsPerValue();
    const double timeScale = (std::ceil(500 - 75) - (L - 25)) / 10;
    std::map<int, std::pair<double, double>> ranges; // pixel column → lowest and highest y
    Ref<Array> dictionaries = records->resultsCopy();
    for (const Ref<Object>& each : *dictionaries) {
        auto* record = as<Dictionary>(each.get());
        const int column = static_cast<int>(std::floor(L + as<Number>(record->objectForKey("t"))->doubleValue() * timeScale));
        const double y = y0 + as<Number>(record->objectForKey("x"))->doubleValue() * ppv;
        auto [found, added] = ranges.try_emplace(column, y, y);
        found->second = {std::min(found->second.first, y), std::max(found->second.second, y)};
    }
    const auto reddish = [&](int x, int y) {
        if (x < 0 || x >= 500 || y < 0 || y >= 460)
            return false;
        Ref<Color> pixel = bitmap->colorAtX(x, static_cast<size_t>(459 - y));
        return pixel->redComponent() > 0.9 && pixel->greenComponent() < 0.75;
    };
    const auto reddishNear = [&](int x, double y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -2; dy <= 1; ++dy)
                if (reddish(x + dx, static_cast<int>(std::floor(y)) + dy))
                    return true;
        return false;
    };
    ASSERT_GT(ranges.size(), 390u);
    for (const auto& [column, range] : ranges) {
        if (column == ranges.begin()->first || column == ranges.rbegin()->first)
            continue;
        EXPECT_TRUE(reddishNear(column, range.first)) << "lowest of column " << column;
        EXPECT_TRUE(reddishNear(column, range.second)) << "highest of column " << column;
        double low = range.first, high = range.second;
        for (int neighbour : {column - 1, column + 1}) {
            low = std::min(low, ranges.at(neighbour).first);
            high = std::max(high, ranges.at(neighbour).second);
        }
        for (int y = 0; y < 460; ++y)
            EXPECT_FALSE(reddish(column, y) && (y < low - 2.5 || y > high + 2.5)) << "column " << column << " at " << y;
    }
}
