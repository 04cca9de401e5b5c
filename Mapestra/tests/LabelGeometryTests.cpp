/*
 * Checks how map labels are laid along lines, how they are styled and ordered, how hint lines and
 * location marks take their colours, and how rectangles intersect. The placement tests build on
 * each other: the longest nearly straight run of a line is found first, then a text is centred on
 * such a run, and a path does both for its own name. Expected boxes are computed from the measured
 * size of the text, so they follow the installed font. Most tests walk a table of cases and name
 * the failing row, and a captured log shows which inputs are reported and which are passed over
 * silently.
 */
#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Geometry/SRRect.h"
#include "Mapestra/Geometry/VIZRectObject.h"

#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/tests/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The two ends longestStraightRun hands out through its reference parameters, kept in its order,
// because the order (left point first) is part of what is checked.
struct RunEnds {
    Point first;
    Point second;
};

RunEnds runOf(std::vector<Point> points)
{
    RunEnds run;
    longestStraightRun(points, false, run.first, run.second);
    return run;
}

// Builds nodes the way firstPoint and centerPointForNodes read them: dictionaries with "x" and
// "y". The numbers go in as doubles, so any rounding to single precision happens in the code under
// test.
Ref<Array> nodesAt(std::initializer_list<Point> points)
{
    Array::Elements nodes;
    for (Point point : points)
        nodes.push_back(Dictionary::withEntries({{"x"_s, Number::numberWithDouble(point.x)}, {"y"_s, Number::numberWithDouble(point.y)}}));
    return Array::withElements(std::move(nodes));
}

// Measures with the 11 point system style, the size the expected label boxes below are computed
// from.
Size textSize(const char* text) { return sizeWithAttributes(*String::withUTF8(text), &systemFont11TextStyle()); }

} // namespace

TEST(LabelRuns, LongestNearlyStraightRun)
{
    struct Case {
        const char* what;
        std::vector<Point> points;
        Point first, second;
    };
    // In the bend row the slopes are 0, 3, 0.125 and 0.125. The last two segments join into a run
    // about 80.6 long, which beats the 31.6 of the steep one. In the 15 % row the slopes are 1 and
    // 1.1, close enough to stay one run.
    const Case cases[] = {
        {"right to left comes back left point first", {{100, 50}, {10, 20}}, {10, 20}, {100, 50}},
        {"a straight horizontal polyline is one run", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {0, 0}, {30, 0}},
        {"segments of equal slope continue the run", {{0, 0}, {10, 5}, {30, 15}, {40, 20}}, {0, 0}, {40, 20}},
        {"slopes within 15 % continue it", {{0, 0}, {10, 10}, {20, 21}}, {0, 0}, {20, 21}},
        {"a bend starts a new run; the longer wins", {{0, 0}, {10, 0}, {20, 30}, {60, 35}, {100, 40}}, {20, 30}, {100, 40}},
        {"of equal runs the first wins", {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, {0, 0}, {10, 0}},
        {"a vertical run: the end comes first, as it lies no further right", {{5, 0}, {5, 10}, {5, 30}}, {5, 30}, {5, 0}},
        {"fewer than two points: one empty run", {{7, 8}}, {0, 0}, {0, 0}},
        {"no points", {}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const RunEnds run = runOf(c.points);
        // Exact comparison works because the ends are points of the input, not computed ones.
        EXPECT_EQ(run.first, c.first) << c.what;
        EXPECT_EQ(run.second, c.second) << c.what;
    }
}

TEST(LabelRuns, FamilyMembers)
{
    // Node entities in degrees, taken in single precision.
    Point first, second;
    // The nodes run from right to left, so the two points come back swapped.
    EXPECT_TRUE(VIZMapLabel::firstPoint(first, second, *nodesAt({{8.53, 50.17}, {8.51, 50.16}})));
    EXPECT_EQ(first, (Point {8.51f, 50.16f}));
    EXPECT_EQ(second, (Point {8.53f, 50.17f}));
    // No nodes still answers true, with a zero point. True alone therefore does not mean that a
    // run was found.
    EXPECT_TRUE(VIZMapLabel::firstPoint(first, second, *Array::array()));
    EXPECT_EQ(first, Point {});

    Ref<BezierPath> path = BezierPath::bezierPath();
    // The last two segments both have slope 4 and join into a run of about 45.4, still shorter
    // than the first segment of 50.
    const Point polyline[] = {{0, 0}, {50, 0}, {60, 40}, {61, 44}};
    path->appendBezierPathWithPoints(polyline);
    EXPECT_TRUE(VIZMapLabel::firstPoint(first, second, *path));
    EXPECT_EQ(first, (Point {0, 0}));
    EXPECT_EQ(second, (Point {50, 0}));

    // The same path without a name has nothing to write along it: firstPoint answers false and the
    // rectangle is zero.
    auto unnamed = make<VIZMapPath>(11);
    unnamed->setBezierPath(path);
    EXPECT_FALSE(unnamed->firstPoint(first, second));
    EXPECT_EQ(unnamed->labelRect(), Rect {});
    auto named = make<VIZMapPath>(11, "Ring"_s);
    named->setBezierPath(path);
    EXPECT_TRUE(named->firstPoint(first, second));
    EXPECT_EQ(second, (Point {50, 0}));
    // Without arguments these give the ends of the whole path, not of its longest run, which stops
    // at (50, 0).
    EXPECT_EQ(named->firstPoint(), (Point {0, 0}));
    EXPECT_EQ(named->lastPoint(), (Point {61, 44}));
    EXPECT_EQ(make<VIZMapPath>(0)->firstPoint(), Point {});
    EXPECT_EQ(make<VIZMapPath>(0)->lastPoint(), Point {});
}

TEST(LabelRects, AlongRunsOfEveryDirection)
{
    const Size ring = textSize("Ring");
    // With a text of no width the centring checks below would pass without proving anything.
    ASSERT_GT(ring.width, 10);
    const auto w = static_cast<float>(ring.width);
    const auto h = static_cast<float>(ring.height);
    Point anchor;
    // A value none of the cases expects, so that the 0 of the horizontal run must really have been
    // written.
    float angle = -1;

    // Horizontal: the text centred on the line, its box half below it.
    Rect rect = VIZMapLabel::labelRectForString("Ring"_s.get(), {10, 100}, {110, 100}, &anchor, &angle);
    EXPECT_EQ(angle, 0);
    // The space left over is split evenly: a text 24 wide on this run of 100 starts at 10 + 38 =
    // 48.
    EXPECT_FLOAT_EQ(anchor.x, 10 + (100 - w) * 0.5f);
    EXPECT_EQ(anchor.y, 100);
    EXPECT_FLOAT_EQ(rect.origin.x, anchor.x);
    EXPECT_FLOAT_EQ(rect.origin.y, 100 - 0.5f * h);
    EXPECT_FLOAT_EQ(rect.size.width, w);
    EXPECT_FLOAT_EQ(rect.size.height, h);

    // Vertical: angle 90, the box as high as the text is long.
    rect = VIZMapLabel::labelRectForString("Ring"_s.get(), {50, 10}, {50, 110}, &anchor, &angle);
    EXPECT_EQ(angle, 90);
    EXPECT_FLOAT_EQ(anchor.y, 10 + (100 - w) * 0.5f);
    // The box is not turned with the text; it only grows until it holds the longer side.
    EXPECT_FLOAT_EQ(rect.size.height, std::max(h, w));

    // Falling: the box reaches down by the text's drop, cut to whole points.
    rect = VIZMapLabel::labelRectForString("Ring"_s.get(), {10, 110}, {110, 10}, &anchor, &angle);
    // About -45.023 degrees. The tolerance of 0.001 is fine enough to tell this from -45.
    EXPECT_NEAR(angle, -45.0 * 3.141592654 / 3.14, 1e-3);
    // Negative, about -0.71 times the text width, so adding it to the origin moves the box down.
    const float drop = w * static_cast<float>(-std::sqrt(0.5));
    EXPECT_FLOAT_EQ(rect.origin.y, anchor.y - 0.5f * h + drop);
    // The height is the larger of text height and drop, not their sum. A drop of 17.4 counts as
    // 17.
    EXPECT_EQ(rect.size.height, std::max(h, static_cast<float>(static_cast<int>(-drop))));

    // Text that does not fit, a line to the left and no text give the zero rectangle and keep
    // what was handed out before.
    LogCapture log;
    const Point before = anchor;
    EXPECT_EQ(VIZMapLabel::labelRectForString("Ring"_s.get(), {10, 10}, {10 + w / 2, 10}, &anchor, &angle), Rect {});
    EXPECT_EQ(VIZMapLabel::labelRectForString("Ring"_s.get(), {100, 10}, {10, 10}, &anchor, &angle), Rect {});
    EXPECT_EQ(VIZMapLabel::labelRectForString(nullptr, {10, 10}, {100, 10}, &anchor, &angle), Rect {});
    EXPECT_EQ(anchor, before);
    // The dx in the message is 10 - 100. Only the leftward line is reported; the text that is too
    // long and the missing text add no line, hence the count of one.
    EXPECT_TRUE(log.contains("Warning: dx -90.000000 should be greater 0.0 (Ring)!"));
    EXPECT_EQ(log.lines.size(), 1u);

    // A path keeps the place of its own label; its vertical run comes back top first.
    auto path = make<VIZMapPath>(11, "Ring"_s);
    path->bezierPath().moveToPoint({20, 20});
    path->bezierPath().lineToPoint({20, 180});
    EXPECT_EQ(path->labelRect().size.height, std::max(h, static_cast<float>(static_cast<int>(w))));
    EXPECT_EQ(path->angle(), 90);
    EXPECT_EQ(path->anchor().x, 20);
    // The run starts at the top, (20, 180), so the anchor lies half the spare length below it.
    EXPECT_FLOAT_EQ(path->anchor().y, 180 - (160 - w) * 0.5f);
}

TEST(LabelStyles, ChosenByKindAndVisibleHeight)
{
    // These values index the table of expected styles below, so both must keep the same order.
    enum { None, Big, Middle, Small, Default };
    struct Case {
        int kind;
        float km;
        int style;
    };
    // The rows at 51 and 50 km stand on either side of a limit. Above it the kinds 5, 8 and -1 get
    // no style at all; at 50 km each of them has one, and kind 1 rises from Middle to Big.
    const Case cases[] = {
        {0, 51, Big}, {1, 51, Middle}, {2, 51, Small}, {4, 51, Small}, {5, 51, None}, {8, 51, None}, {-1, 51, None},
        {0, 50, Big}, {1, 50, Big}, {3, 50, Middle}, {5, 50, Small}, {6, 2, Small}, {7, 50, Default}, {8, 1, Default}, {-1, 50, Default},
    };
    struct Expected {
        double size;
        bool bold;
        double grey;
    };
    // The first row only fills the place of None; the loop goes on to the next case before reading
    // it.
    const Expected expected[] = {{0, false, 0}, {14, true, 1.0 / 3}, {12, false, 1.0 / 3}, {11, false, 1.0 / 3}, {10, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.km << " km");
        auto label = make<VIZMapLabel>(Point {5, 5}, "Mainz"_s, c.kind);
        // The style depends on the visible height, so this has to come before attributes().
        label->prepareForMapWithKm(c.km);
        Ref<Dictionary> style = label->attributes();
        ASSERT_EQ(static_cast<bool>(style), c.style != None);
        if (!style)
            continue;
        auto* font = as<Font>(style->objectForKey(FontAttributeName));
        auto* color = as<Color>(style->objectForKey(ForegroundColorAttributeName));
        ASSERT_TRUE(font && color);
        EXPECT_EQ(font->pointSize(), expected[c.style].size);
        // The point size does not tell bold from regular, so the font is compared with a freshly
        // made one.
        EXPECT_TRUE(font->isEqual((expected[c.style].bold ? Font::boldSystemFontOfSize(font->pointSize()) : Font::systemFontOfSize(font->pointSize())).get()));
        EXPECT_NEAR(color->rgba()[0], expected[c.style].grey, 1e-9);
    }
}

TEST(LabelStyles, OrderRectanglesAndCentres)
{
    std::vector<Ref<VIZMapLabel>> labels;
    for (int kind : {-1, 3, 0, -1, 8, 2})
        labels.push_back(make<VIZMapLabel>(Point {}, String::format("%d", kind), kind));
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a->compare(*b) == ComparisonResult::Ascending; });
    std::vector<int> kinds;
    for (const auto& label : labels)
        kinds.push_back(label->kind());
    // Ascending by kind, except that -1 goes behind all others although it is the smallest number.
    EXPECT_EQ(kinds, (std::vector<int> {0, 2, 3, 8, -1, -1}));
    EXPECT_EQ(labels[4]->compare(*labels[5]), ComparisonResult::Same);

    auto town = make<VIZMapLabel>(Point {40, 60}, "Mainz"_s, 1);
    town->prepareForMapWithKm(20);
    const Size size = sizeWithAttributes(*"Mainz"_s, town->attributes().get());
    // A town label hangs its measured text at its point, while the road name below answers the
    // rectangle it was given.
    EXPECT_EQ(town->labelRect(), (Rect {{40, 60}, size}));
    town->movePointBy({-5, 2});
    EXPECT_EQ(town->point(), (Point {35, 62}));
    auto road = make<VIZMapLabel>(Point {40, 60}, "Ring"_s, VIZMapLabel::RoadNameKind);
    road->setLabelRect(makeRect(1, 2, 3, 4));
    EXPECT_EQ(road->labelRect(), makeRect(1, 2, 3, 4));

    // The mean of the nodes, not the middle of their extent: 152 / 3 is 50.667, where the middle
    // would be 50.75.
    EXPECT_EQ(VIZMapLabel::centerPointForNodes(*nodesAt({{8, 50}, {9, 50.5}, {10, 51.5}})), (Point {9.0f, 50.6666679f}));
    EXPECT_FALSE(VIZMapLabel::centerPointForNodes(*Array::array()));
}

TEST(LabelStyles, NodeKindNames)
{
    LogCapture log;
    EXPECT_EQ(VIZMapLabel::nodekindForString(*"place_city"_s), 0);
    EXPECT_EQ(VIZMapLabel::nodekindForString(*"highway_bus_stop"_s), 8);
    EXPECT_EQ(VIZMapLabel::nodekindForString(*"place_island"_s), -1);
    EXPECT_TRUE(log.contains("ATTENTION: No kind for string place_island"));
    EXPECT_EQ(VIZMapLabel::stringForNodekind(6)->utf8(), "natural_peak");
    // Numbers outside the known kinds have no name, and neither has -1, the answer for an unknown
    // string.
    EXPECT_FALSE(VIZMapLabel::stringForNodekind(9));
    EXPECT_FALSE(VIZMapLabel::stringForNodekind(-1));
}

TEST(HintLines, ColoursFromNames)
{
    struct Case {
        const char* name;
        bool hasColor;
        std::array<double, 4> rgba;
    };
    // A colour needs exactly four parts. The first three are divided by 255, so 51 gives 0.2; the
    // fourth must be there but its text does not count, and the opacity is 0.4 either way.
    const Case cases[] = {
        {"255_0_0_1", true, {1, 0, 0, 0.4}},
        {"0_51_255_anything", true, {0, 0.2, 1, 0.4}},
        {"255_0_0", false, {}},
        {"255_0_0_1_1", false, {}},
        {"blue", false, {}},
    };
    for (const Case& c : cases) {
        auto line = make<VIZMapLine>(String::withUTF8(c.name));
        // The name is kept even when no colour can be read from it.
        EXPECT_EQ(line->colorName()->utf8(), c.name);
        ASSERT_EQ(static_cast<bool>(line->color()), c.hasColor) << c.name;
        if (!c.hasColor)
            continue;
        for (size_t index = 0; index < 4; ++index)
            EXPECT_NEAR(line->color()->rgba()[index], c.rgba[index], 1e-12) << c.name;
    }
    auto given = make<VIZMapLine>(Color::greenColor());
    EXPECT_FALSE(given->colorName());
    EXPECT_TRUE(given->color()->isEqual(Color::greenColor().get()));
}

TEST(HintLines, ArrowOnAShortLineOnlyMarksItThick)
{
    auto line = make<VIZMapLine>("red"_s);
    line->addArrow();
    EXPECT_TRUE(line->drawThick());
    line->addPoint({10, 10});
    line->addArrow();
    // The single element is the move to the first point; an arrow needs a second point for its
    // direction.
    EXPECT_EQ(line->bezierPath().elementCount(), 1u);
    EXPECT_EQ(line->bezierPath().lineCapStyle(), BezierPath::defaultLineCapStyle());

    LogCapture log;
    line->addPoint({30, 10});
    line->addArrow();
    // Two elements for the line itself and four for the arrow.
    EXPECT_EQ(line->bezierPath().elementCount(), 6u);
    EXPECT_EQ(line->bezierPath().lineCapStyle(), LineCapStyle::Round);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("leftArrowPoint {", 0), 0u) << log.lines[0];
}

TEST(LocationMarks, ColourPointAndCaptionSwitch)
{
    // Marks separate their parts with '#' and take them as fractions, unlike the hint lines with
    // '_' and 0 to 255. The same test shows that the underscore form gives no colour here.
    auto mark = make<VIZMapLoc>(Point {20, 30}, "Kunde"_s, "0#0#1#1"_s.get());
    ASSERT_TRUE(mark->color());
    EXPECT_TRUE(mark->color()->isEqual(Color::colorWithDeviceRed(0, 0, 1, 1).get()));
    EXPECT_TRUE(mark->showsMark());
    mark->disableMark();
    EXPECT_FALSE(mark->showsMark());
    mark->enableMark();
    EXPECT_TRUE(mark->showsMark());
    mark->driftPoint();
    // Each coordinate drifts by 3.
    EXPECT_EQ(mark->point(), (Point {23, 33}));
    EXPECT_FALSE(make<VIZMapLoc>(Point {}, "Kunde"_s, "255_0_0_1"_s.get())->color());
    EXPECT_FALSE(make<VIZMapLoc>(Point {}, "Kunde"_s, nullptr)->color());
    EXPECT_EQ(VIZMapLoc::shiftedPixelPositionForPoint({4, 5}, nullptr), (Point {4, 5}));
}

TEST(Rectangles, IntersectionAndRectangleObjects)
{
    // SRRect holds two corners instead of origin and size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(SRRectFromNSRect(makeRect(1, 2, 3, 4)), (SRRect {1, 2, 4, 6}));
    struct Case {
        SRRect a, b;
        bool intersect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true}, // sharing an edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true}, // sharing a corner
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {{0, 0, 10, 10}, {10.5, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {0, -5, 10, -0.1}, false},
        {{0, 0, 10, 10}, {-5, 3, -1, 4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SRRectIntersectsRect(c.a, c.b), c.intersect);
        // The answer must not depend on which rectangle comes first.
        EXPECT_EQ(SRRectIntersectsRect(c.b, c.a), c.intersect);
    }

    EXPECT_EQ(VIZRectObject::initWithRect(makeRect(1, 2, 3, 4))->rect(), makeRect(1, 2, 3, 4));
    // A rectangle without positive width and height gives no object.
    for (Rect rect : {makeRect(1, 2, 0, 4), makeRect(1, 2, 3, 0), makeRect(1, 2, -3, 4)})
        EXPECT_FALSE(VIZRectObject::initWithRect(rect));
}
