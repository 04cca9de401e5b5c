// The numbers, texts and axes the plots of graphs and simulations share.
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"

#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the helpers that plots draw with: number texts, glyph outlines, arrows and scaled range
// ends. The tests share no state; each one passes fixed inputs to static functions of
// SDMPlotDrawing and compares the resulting text, path bounds or float. The path helpers append to
// a path the caller owns, so the tests read the result back from that path.
TEST(PlotDrawing, NumbersAreWrittenWithTwoDecimalsOrAsRoundedScientificText)
{
    struct Case {
        double value;
        bool scientific;
        const char* expected;
    };
    // The cases sit around the switch of notation: 999 stays plain and 999.5 turns scientific,
    // 0.001 stays plain although it shows as 0.00, and 0.0005 turns scientific. The mantissa is
    // rounded without being normalised again: 999.5 is 9.995E+02, and 9.995 becomes 10.0 while the
    // exponent stays 02.
    for (const Case& each : {Case {1234, false, "1.2E+03"}, Case {12.5, false, "12.50"}, Case {0.0005, false, "5.0E-04"}, Case {0, false, "0.00"},
             Case {999.5, false, "10.0E+02"}, Case {999, false, "999.00"}, Case {0.001, false, "0.00"}, Case {-0.25, false, "-0.25"},
             Case {-1234, false, "-1.2E+03"}, Case {-0.0005, false, "-5.0E-04"}, Case {12.5, true, "1.2E+01"}, Case {0, true, "0.0E+00"},
             Case {1.25e-7, true, "1.2E-07"}, Case {9.96, true, "10.0E+00"}}) {
        SCOPED_TRACE(each.value);
        EXPECT_EQ(SDMPlotDrawing::formattedStringForDouble(each.value, each.scientific)->utf8(), each.expected);
    }
    // Without a mantissa with a point the "%E" text stands as it is.
    EXPECT_EQ(SDMPlotDrawing::formattedStringForDouble(INFINITY, false)->utf8(), "INF");
}

TEST(PlotDrawing, TextsBecomeGlyphOutlinesAtTheCurrentPoint)
{
    Ref<Font> font = SDMPlotDrawing::fontForPlottting();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 10);
    auto path = make<BezierPath>();
    path->moveToPoint(Point {100, 50});
    SDMPlotDrawing::addPathForString(*path, *"0.25"_s, *font);
    const Rect bounds = path->bounds();
    EXPECT_GE(bounds.origin.x, 100 - 0.5);
    EXPECT_NEAR(bounds.origin.y, 50, 1.5) << "digits stand on the baseline";
    EXPECT_GT(bounds.size.height, 4);
    const double width = SDMPlotDrawing::widthOfString(*"0.25"_s, *font);
    EXPECT_GT(width, 10);
    EXPECT_NEAR(path->currentPoint().x, 100 + width, 1e-9) << "the pen stands after the text";
    EXPECT_LE(bounds.origin.x + bounds.size.width, 100 + width + 0.5);
}

TEST(PlotDrawing, ArrowsEndInTwoStrokesBackFromTheirTip)
{
    auto path = make<BezierPath>();
    // The head reaches 5 to either side of the shaft and not past the tip: y runs from 35 to 45, x
    // from 25 to 375.
    SDMPlotDrawing::addArrow(*path, Point {25, 40}, Point {375, 40});
    EXPECT_EQ(path->bounds(), (Rect {{25, 35}, {350, 10}}));
    auto upwards = make<BezierPath>();
    SDMPlotDrawing::addArrow(*upwards, Point {60, 25}, Point {60, 290});
    EXPECT_EQ(upwards->bounds(), (Rect {{55, 25}, {10, 265}}));
}

TEST(PlotDrawing, RangeEndsAreScaledThroughTheirDecimalText)
{
    EXPECT_EQ(SDMPlotDrawing::valueTimesPowerOfTen(1.5f, 3), 1500.0f);
    EXPECT_EQ(SDMPlotDrawing::valueTimesPowerOfTen(-2, -2), -0.02f);
    EXPECT_EQ(SDMPlotDrawing::valueTimesPowerOfTen(0.1f, 0), 0.1f) << "six decimals: 0.100000";
    EXPECT_EQ(SDMPlotDrawing::valueTimesPowerOfTen(1e-7f, 0), 0.0f) << "below the six decimals of its text";
}
