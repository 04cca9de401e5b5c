// The simulation plot: value ranges, the time axis, curves in their colours with their names, marks
// switched off, read back from the drawn pixels.
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records of t = 0, 0.1, … 1 with the quantities' values.
Ref<Array> recordsOf(std::initializer_list<std::pair<const char*, double (*)(double)>> quantities)
{
    auto records = MutableArray::array();
    for (int step = 0; step <= 10; ++step) {
        auto record = MutableDictionary::dictionary();
        record->setObjectForKey(Number::numberWithDouble(step / 10.0).get(), "t");
        for (auto [name, value] : quantities)
            record->setObjectForKey(Number::numberWithDouble(value(step / 10.0)).get(), name);
        records->addObject(record.get());
    }
    return records;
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
    view->setSimulationDics(recordsOf({{"u", [](double t) { return 4 * t - 2; }}}).get());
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
    view->setSimulationDics(recordsOf({{"v", [](double t) { return 1 + t; }}}).get());
    view->setSimulationVariables(Array::withObjects({"v"_s}).get());
    view->determineSmallestAndGreatest();
    EXPECT_EQ(view->smallestValue(), 0);
    EXPECT_EQ(view->greatestValue(), 2);
    drawn(*view);
    EXPECT_EQ(view->timeAxisHeight(), 25);

    view->setSimulationDics(recordsOf({{"v", [](double) { return 0.0; }}}).get());
    view->determineSmallestAndGreatest();
    drawn(*view);
    EXPECT_TRUE(std::isfinite(view->pixelsPerValue()));
    EXPECT_EQ(view->pixelsPerValue(), 400) << "0 … 1";
    EXPECT_TRUE(std::isfinite(view->axesPath()->bounds().size.height));
}

// A curve ending on the time axis has its name above it; one ending away from it below its end.
TEST_F(SimulationViewTest, ANameAboveACurveEndingOnTheAxis)
{
    view->setSimulationDics(recordsOf({{"down", [](double t) { return 1 - t; }}}).get());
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
    view->setSimulationDics(recordsOf({{"v", [](double t) { return t; }}}).get());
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
}
