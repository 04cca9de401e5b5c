// The plot of the graph window: sampling, value ranges, ranges widened by traces, axes and curves
// read back from the drawn pixels.
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Gui/Events/Event.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string mapping(const char* name, const char* rightSide)
{
    return std::string("<apply><eq/><apply><ci>") + name + "</ci><ci>x</ci></apply>" + rightSide + "</apply>";
}

const char* const Identity = "<ci>x</ci>";
const char* const Three = "<cn>3</cn>";
const char* const Reciprocal = "<apply><divide/><cn>1</cn><ci>x</ci></apply>";

// One pixel a point; the bitmap's rows count from the top.
struct Drawing {
    Ref<BitmapImageRep> bitmap;
    double height;
    Ref<Color> at(double x, double y) const { return bitmap->colorAtX(static_cast<size_t>(x), static_cast<size_t>(height - 1 - y)); }
    // Lines one point wide on whole coordinates cover two pixel rows or columns by half.
    bool isBlack(double x, double y) const { return at(x, y)->redComponent() < 0.75 && std::fabs(at(x, y)->redComponent() - at(x, y)->blueComponent()) < 0.05; }
    bool isRed(double x, double y) const { return at(x, y)->redComponent() > 0.6 && at(x, y)->greenComponent() < 0.4; }
    bool isWhite(double x, double y) const { return at(x, y)->redComponent() > 0.95 && at(x, y)->blueComponent() > 0.95; }
    // Red somewhere within the distance of the point (lines are drawn one point wide, antialiased).
    bool redNear(double x, double y, int distance = 1) const
    {
        for (int dx = -distance; dx <= distance; ++dx)
            for (int dy = -distance; dy <= distance; ++dy)
                if (isRed(x + dx, y + dy))
                    return true;
        return false;
    }
};

class FunctionGraphViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
        view = make<SDMFunctionGraph2DView>(makeRect(0, 0, 460, 460));
        view->setXScale(true, true, false);
        view->setXDensity(4, 4);
    }
    Ref<SDMFormulaCarrier> curve(const std::string& mathml, bool drawn = true)
    {
        auto carrier = SDMFormulaCarrier::formulaCarrierForMathML(*String::withUTF8(mathml), identifierDic.get());
        EXPECT_NE(carrier, nullptr) << mathml;
        carrier->setDrawEnabled(drawn);
        return carrier;
    }
    void show(std::initializer_list<Ref<Object>> carriers, Ref<Dictionary> coefficients = Dictionary::dictionary())
    {
        view->setFormulaCarriers(Array::withObjects(carriers).get(), coefficients.get());
    }
    Drawing draw()
    {
        const Size size = view->bounds().size;
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(size.width), static_cast<size_t>(size.height), false);
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        view->drawRect(view->bounds());
        return Drawing {bitmap, size.height};
    }
    static Ref<Dictionary> trace(std::initializer_list<std::pair<double, double>> points)
    {
        auto pairs = MutableArray::array();
        for (auto [key, value] : points)
            pairs->addObject(Dictionary::withEntries({{"key"_s, Number::numberWithDouble(key)}, {"value"_s, Number::numberWithDouble(value)}}).get());
        return Dictionary::withEntries({{"keyValueDics"_s, pairs}});
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<MutableDictionary> identifierDic;
    Ref<SDMFunctionGraph2DView> view;
};

// Listens for the widened range.
struct RangeListener {
    RangeListener()
    {
        token = NotificationCenter::defaultCenter().addObserverForName(&SDMFunctionGraph2DMapViewChangedFromXToXNotificationName, nullptr,
            [this](Notification& notification) {
                Dictionary* info = notification.userInfo().get();
                ranges.emplace_back(as<Number>(info->objectForKey("fromX"))->floatValue(), as<Number>(info->objectForKey("toX"))->floatValue());
            });
    }
    ~RangeListener() { NotificationCenter::defaultCenter().removeObserver(token.get()); }
    Ref<Object> token;
    std::vector<std::pair<float, float>> ranges;
};

} // namespace

// −1 … 1, y = x in red: 400 points of width and height for 2 units, the ordinate axis at the
// abscissa 0 and the abscissa axis at the value 0, both at 225.
TEST_F(FunctionGraphViewTest, ASymmetricRangePutsBothAxesAtZero)
{
    auto line = curve(mapping("f", Identity));
    show({line});
    view->setFromX(-1, 1, 0);
    const Drawing drawing = draw();
    ASSERT_FALSE(view->failure());
    EXPECT_EQ(view->smallestValue(), -1);
    EXPECT_EQ(view->greatestValue(), 1);
    for (double y : {40.0, 150.0, 300.0, 430.0})
        EXPECT_TRUE(drawing.isBlack(225, y)) << "ordinate axis at " << y;
    for (double x : {40.0, 150.0, 300.0, 420.0})
        EXPECT_TRUE(drawing.isBlack(x, 225)) << "abscissa axis at " << x;
    EXPECT_TRUE(drawing.isWhite(300, 150)) << "below the curve";
    // The curve in black without colour, through the mapping: x ↦ 25 + (x + 1) · 200.
    for (double x : {-0.75, -0.4, 0.3, 0.8})
        EXPECT_TRUE(drawing.isBlack(25 + (x + 1) * 200, 225 + x * 200) || drawing.isBlack(25 + (x + 1) * 200, 224 + x * 200)) << x;
    EXPECT_EQ(view->pixelPointForPoint(Point {0.5, 0.5}), (Point {325, 325}));
    for (Point point : {Point {-0.3, 0.7}, Point {0.9, -0.25}}) {
        const Point back = view->pointForPixelPoint(view->pixelPointForPoint(point));
        EXPECT_NEAR(back.x, point.x, 1e-9) << "the inverse";
        EXPECT_NEAR(back.y, point.y, 1e-9);
    }
}

TEST_F(FunctionGraphViewTest, ValueRangesFollowTheCurves)
{
    struct Case {
        const char* rightSide;
        float fromX, toX;
        double smallest, greatest;
    };
    // 0 … 10: 10 rounded up to the densities' multiple 12; y = 3: smallest 2 is raised to 0.
    for (const Case& each : {Case {Identity, 0, 10, 0, 12}, Case {Three, -1, 1, 0, 3}, Case {Identity, -1, 1, -1, 1}}) {
        SCOPED_TRACE(each.rightSide);
        show({curve(mapping("f", each.rightSide))});
        view->setFromX(each.fromX, each.toX, 0);
        draw();
        EXPECT_FALSE(view->failure());
        EXPECT_EQ(view->smallestValue(), each.smallest);
        EXPECT_EQ(view->greatestValue(), each.greatest);
    }
    // A fixed ordinate range stands.
    view->setFromY(Number::numberWithInt(-5).get(), Number::numberWithInt(20).get());
    draw();
    EXPECT_EQ(view->smallestValue(), -5);
    EXPECT_EQ(view->greatestValue(), 20);
}

TEST_F(FunctionGraphViewTest, AReciprocalDrawsTwoBranchesAndNothingUnboundedReachesThePath)
{
    auto hyperbola = curve(mapping("f", Reciprocal));
    show({hyperbola});
    view->setFromX(-1, 1, 0);
    const Drawing drawing = draw();
    ASSERT_FALSE(view->failure());
    Array* samples = view->samplesOfCarrier(*hyperbola);
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->count(), 41u) << "every 10 points across 400";
    EXPECT_TRUE(Null::isNull(samples->objectAtIndex(20))) << "no value at 0";
    EXPECT_DOUBLE_EQ(as<Number>(samples->objectAtIndex(0))->doubleValue(), -1);
    EXPECT_NEAR(as<Number>(samples->objectAtIndex(21))->doubleValue(), 20, 1e-4);
    // Both branches drawn, none across the gap: left of 0 low, right of 0 high (ordinate 225 ± v · 200/24).
    EXPECT_TRUE(drawing.isBlack(25 + 0.5 * 200, 225 - 2 * 200 / 24.0) || drawing.isBlack(25 + 0.5 * 200, 224 - 2 * 200 / 24.0));
    EXPECT_TRUE(drawing.isBlack(25 + 1.5 * 200, 225 + 2 * 200 / 24.0) || drawing.isBlack(25 + 1.5 * 200, 224 + 2 * 200 / 24.0));
    EXPECT_TRUE(drawing.isWhite(226, 400)) << "no line joins the branches";
    EXPECT_TRUE(std::isfinite(view->greatestValue()));
    // The largest sample, 1/0.05 in the formulas' single precision a hair above 20, rounded up to
    // the densities' multiple.
    EXPECT_EQ(view->greatestValue(), 24);
    EXPECT_EQ(view->smallestValue(), -24);
}

TEST_F(FunctionGraphViewTest, NothingToDrawOrAnEmptyRangeIsAFailureOnWhite)
{
    view->setFromX(-1, 1, 0);
    Drawing drawing = draw();
    EXPECT_TRUE(view->failure()) << "no curves nor traces";
    EXPECT_TRUE(drawing.isWhite(225, 225));
    show({curve(mapping("f", Identity))});
    for (auto [from, to] : {std::pair {2.0f, 2.0f}, std::pair {0.0f, INFINITY}}) {
        view->setFromX(from, to, 0);
        drawing = draw();
        EXPECT_TRUE(view->failure()) << from << " … " << to;
        EXPECT_TRUE(drawing.isWhite(225, 225));
    }
    // A curve that never has a value fails even when tried last.
    show({curve(mapping("f", "<apply><times/><ci>q</ci><ci>x</ci></apply>"))});
    view->setFromX(-1, 1, 0);
    draw();
    EXPECT_TRUE(view->failure());
}

// Trace keys beyond the range widen it once, to multiples of the mark density rounded outwards to
// two digits, and the window hears of it.
TEST_F(FunctionGraphViewTest, TraceKeysWidenTheRangeOnce)
{
    struct Case {
        double key;
        float fromX, toX;
    };
    for (const Case& each : {Case {12, -4, 16}, Case {1234, -4, 1300}}) {
        SCOPED_TRACE(each.key);
        RangeListener listener;
        view->setTraceArray(Array::withObjects({trace({{0.5, 1}, {each.key, 2}})}).get());
        show({});
        view->setFromX(-1, 1, 0);
        draw();
        EXPECT_FALSE(view->failure());
        ASSERT_EQ(listener.ranges.size(), 1u) << "worked out again once";
        EXPECT_EQ(listener.ranges[0], (std::pair {each.fromX, each.toX}));
        EXPECT_EQ(view->toX(), each.toX);
        EXPECT_GE(view->toX(), each.key) << "the trace lies inside";
        EXPECT_EQ(view->greatestValue(), 2);
    }
}

TEST_F(FunctionGraphViewTest, PiScaleSamplesMultiplesOfPi)
{
    auto line = curve(mapping("f", Identity));
    show({line});
    view->setXScale(true, true, true);
    view->setFromX(0, 2, 0);
    draw();
    ASSERT_FALSE(view->failure());
    Array* samples = view->samplesOfCarrier(*line);
    ASSERT_NE(samples, nullptr);
    EXPECT_NEAR(as<Number>(samples->lastObject())->doubleValue(), 2 * 3.1415926, 1e-3);
}

// A double click with Control held announces where it was; other clicks go to the image view.
TEST_F(FunctionGraphViewTest, AControlDoubleClickAnnouncesItsPlace)
{
    std::vector<std::string> places;
    Ref<Object> token = NotificationCenter::defaultCenter().addObserverForName(&SDMFunctionGraph2DMapViewDoubleClickedNotificationName, view.get(),
        [&](Notification& notification) { places.push_back(as<String>(notification.userInfo()->objectForKey("mouseDownLoc"))->utf8()); });
    for (auto [flags, clicks] : {std::pair {uint64_t {ControlKeyMask}, 2}, std::pair {uint64_t {0}, 2}, std::pair {uint64_t {ControlKeyMask}, 1}})
        view->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, Point {120, 80}, flags, 0, nullptr, clicks).get());
    NotificationCenter::defaultCenter().removeObserver(token.get());
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(pointFromText(*String::withUTF8(places[0])), (Point {120, 80}));
}

// A curve defined through a later one is sampled after it, at the same samples; two curves defined
// through each other end the drawing with failure.
TEST_F(FunctionGraphViewTest, CurvesDefinedThroughOtherCurves)
{
    const char* twiceF = "<apply><times/><cn>2</cn><apply><ci>f</ci><ci>x</ci></apply></apply>";
    auto doubled = curve(mapping("g", twiceF));
    auto base = curve(mapping("f", "<apply><plus/><ci>x</ci><cn>1</cn></apply>"));
    show({doubled, base});
    view->setFromX(-1, 1, 0);
    draw();
    ASSERT_FALSE(view->failure());
    Array* samples = view->samplesOfCarrier(*doubled);
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(samples->count(), 41u);
    for (size_t k : {0, 10, 40})
        EXPECT_NEAR(as<Number>(samples->objectAtIndex(k))->doubleValue(), 2 * (-1 + 0.05 * k + 1), 1e-5) << k;

    auto other = curve(mapping("f", "<apply><times/><cn>3</cn><apply><ci>g</ci><ci>x</ci></apply></apply>"));
    show({doubled, other});
    draw();
    EXPECT_TRUE(view->failure());
}

// The abscissa marks: the one left out is the first from 0 on and the middle one across 0.
TEST_F(FunctionGraphViewTest, AbscissaMarkTextsLeaveOutOneMark)
{
    struct Case {
        float from, to;
        bool pi;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, 2, true, {"0.50\u03C0", "1.00\u03C0", "1.50\u03C0", "2.00\u03C0"}},
        {-1, 1, false, {"-1.00", "-0.75", "-0.50", "-0.25", "0.25", "0.50", "0.75", "1.00"}},
        {0, 2000, false, {"5.0E+02", "1.0E+03", "1.5E+03", "2.0E+03"}},
    };
    for (const Case& each : cases) {
        view->setXScale(true, true, each.pi);
        view->setFromX(each.from, each.to, 0);
        std::vector<std::string> texts;
        const Ref<Array> marks = view->abscissaMarkTexts();
        for (const Ref<Object>& mark : *marks)
            texts.push_back(as<String>(mark.get())->utf8());
        EXPECT_EQ(texts, each.texts) << each.from << " … " << each.to;
    }
}
