#include "Platform/Graphics/tests/CanvasTestSupport.h"

#include "Mapestra/Drawing/VIZLabelGeometry.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Styles/VIZMapStyle.h"

#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

namespace {

constexpr Pixel HintRed {255, 153, 153};

// Drawing on the map pixels of objects that the map view draws.
class MapDrawingTest : public CanvasTest {
protected:
    // The pixel under a point given in drawing coordinates.
    Pixel under(Point point) const { return at(static_cast<int>(std::floor(point.x)), static_cast<int>(std::floor(point.y))); }
    static bool isLighter(Pixel pixel, Pixel than) { return pixel[0] > than[0] && pixel[1] > than[1] && pixel[2] > than[2]; }

    LogCapture log_;
};

} // namespace

TEST_F(MapDrawingTest, ShieldIsFilledInsideAWhiteOutline)
{
    auto probe = make<VIZMapShield>(Point {}, "A7"_s, Ref<Color>(&VIZMapStyle::motorWayColor()));
    const Size text = probe->size();
    // The text starts on whole pixels at (100, 100).
    auto shield = make<VIZMapShield>(Point {100 + text.width / 2, 100 + text.height / 2}, "A7"_s, Ref<Color>(&VIZMapStyle::motorWayColor()));
    const Rect outline = shield->labelRect();
    EXPECT_NEAR(outline.minX(), 98, 1e-9);
    EXPECT_NEAR(outline.minY(), 100, 1e-9);
    shield->drawShield();

    const Pixel fill {77, 89, 164};
    const int middle = static_cast<int>(outline.midY());
    // Between outline and text the shield's colour; on the outline (x = 98) white shares the
    // pixels; 2 beyond it the grown oval ends.
    EXPECT_EQ(at(99, middle), fill);
    EXPECT_TRUE(isLighter(at(98, middle), fill)) << at(98, middle)[0];
    EXPECT_TRUE(isLighter(at(97, middle), fill)) << at(97, middle)[0];
    EXPECT_EQ(at(94, middle), White);
    const int right = static_cast<int>(outline.maxX());
    EXPECT_EQ(at(right - 2, middle), fill);
    EXPECT_TRUE(isLighter(at(right, middle), fill));
    EXPECT_EQ(at(right + 3, middle), White);
    // The white text: pixels inside the text's box lighter than the fill.
    int lighterInText = 0;
    for (int y = 100; y < 100 + static_cast<int>(text.height); ++y) {
        for (int x = 100; x < 100 + static_cast<int>(text.width); ++x)
            lighterInText += isLighter(at(x, y), fill) ? 1 : 0;
    }
    EXPECT_GT(lighterInText, 10);
}

TEST_F(MapDrawingTest, LocationMarkWithCaptionAndWithout)
{
    const Point point {100, 100};
    make<VIZMapLoc>(point, "Kunde"_s, nullptr)->drawLoc();
    EXPECT_TRUE(log_.contains("drawLoc _showMark 1 _mark Kunde"));

    // The ring of radius 10, 4 wide, shows above and below the caption box.
    EXPECT_EQ(at(99, 109), Red);
    EXPECT_EQ(at(100, 110), Red);
    EXPECT_EQ(at(99, 90), Red);
    EXPECT_EQ(at(100, 106), White); // inside the ring, above the box
    EXPECT_EQ(at(99, 113), White);
    // The box: white, framed in black one point inside its edges, centred on the point and
    // covering the disc and the ring's sides.
    const Size caption = sizeWithAttributes(*"Kunde"_s, &systemFont11TextStyle());
    const double textX = point.x - (caption.width + 4) * 0.5;
    const int boxLeft = static_cast<int>(std::floor(textX - 2));
    const int boxBottom = static_cast<int>(std::floor(point.y - 0.5 * caption.height));
    const int boxRight = boxLeft + static_cast<int>(std::floor(caption.width + 8)) - 1;
    const int boxTop = boxBottom + static_cast<int>(std::floor(caption.height)) - 1;
    EXPECT_EQ(at(boxLeft, 100), Black);
    EXPECT_EQ(at(boxRight, 100), Black);
    EXPECT_EQ(at(100, boxTop), Black);
    EXPECT_EQ(at(boxLeft - 1, 100), White);
    EXPECT_EQ(at(boxLeft + 1, boxBottom + 1), White);
    EXPECT_NE(at(89, 100), Red);
    EXPECT_NE(at(111, 100), Red);
    EXPECT_NE(at(100, 100), Red);
    int captionInk = 0;
    for (int x = boxLeft + 2; x < boxRight - 1; ++x)
        captionInk += at(x, 100)[0] < 128 ? 1 : 0;
    EXPECT_GT(captionInk, 3);

    // Without caption only the disc, in the mark's colour.
    auto blueMark = make<VIZMapLoc>(Point {50, 40}, "Kunde"_s, "0#0#1#1"_s.get());
    blueMark->disableMark();
    blueMark->drawLoc();
    EXPECT_EQ(at(50, 40), Blue);
    EXPECT_EQ(at(53, 40), Blue);
    EXPECT_EQ(at(50, 46), White);
    EXPECT_EQ(at(49, 49), White); // no ring
    make<VIZMapLoc>(Point {150, 40}, ""_s, nullptr)->drawLoc();
    EXPECT_EQ(at(150, 40), Red);
    EXPECT_EQ(at(149, 49), White);
}

TEST_F(MapDrawingTest, HintLineIsEightWideAndTranslucent)
{
    auto line = make<VIZMapLine>("red"_s);
    line->addPoint({20, 100});
    line->addPoint({180, 100});
    line->drawLine();
    int rows = 0;
    for (int y = 80; y < 120; ++y) {
        if (at(100, y) == HintRed)
            ++rows;
        else
            EXPECT_EQ(at(100, y), White) << y;
    }
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(at(100, 96), HintRed);
    EXPECT_EQ(at(100, 103), HintRed);

    // A line without colour draws nothing; another name draws purple, a colour name its colour.
    make<VIZMapLine>(Ref<String>())->drawLine();
    auto purple = make<VIZMapLine>("255_0_0"_s);
    purple->addPoint({20, 150});
    purple->addPoint({180, 150});
    purple->drawLine();
    const Pixel purplePixel = at(100, 150);
    EXPECT_NEAR(purplePixel[0], 255 - 0.4 * 128, 1.5);
    EXPECT_EQ(purplePixel[1], 153u);
    EXPECT_NEAR(purplePixel[2], 255 - 0.4 * 128, 1.5);
    auto blue = make<VIZMapLine>("0_0_255_1"_s);
    blue->addPoint({20, 30});
    blue->addPoint({180, 30});
    blue->drawLine();
    EXPECT_EQ(at(100, 30), (Pixel {153, 153, 255}));
}

TEST_F(MapDrawingTest, ArrowHeadsAreSeventeenPointsAtSevenTenthsOfARadian)
{
    const Point tip {150, 100};
    auto line = make<VIZMapLine>("red"_s);
    line->addPoint({20, 100});
    line->addPoint(tip);
    line->addArrow();
    line->drawLine();
    EXPECT_EQ(line->bezierPath().lineCapStyle(), LineCapStyle::Round);

    // From the tip back along the line, turned by ±0.7: the strokes reach 17 points (and the
    // round cap 4 beyond); one path, so the overlaps are no darker.
    auto along = [&](double angle, double distance) {
        return Point {tip.x - distance * std::cos(angle) + 0.5, tip.y - distance * std::sin(angle) + 0.5};
    };
    for (double angle : {0.7, -0.7}) {
        SCOPED_TRACE(angle);
        for (double distance : {6.0, 12.0, 16.0})
            EXPECT_EQ(under(along(angle, distance)), HintRed) << distance;
        EXPECT_EQ(under(along(angle, 23)), White);
        EXPECT_EQ(under(along(angle * 1.8, 14)), White);
    }
    EXPECT_EQ(under(Point {tip.x - 2, tip.y}), HintRed);
    EXPECT_EQ(under(Point {tip.x + 6, tip.y}), White);
    // The heads are the path's elements after the line: move to a head's end, line to the tip.
    const Point leftEnd = line->bezierPath().points()[2];
    const Point rightEnd = line->bezierPath().points()[4];
    EXPECT_NEAR(leftEnd.x, tip.x - 17 * std::cos(0.7), 1e-9);
    EXPECT_NEAR(leftEnd.y, tip.y - 17 * std::sin(0.7), 1e-9);
    EXPECT_NEAR(rightEnd.x, tip.x - 17 * std::cos(0.7), 1e-9);
    EXPECT_NEAR(rightEnd.y, tip.y + 17 * std::sin(0.7), 1e-9);
    EXPECT_EQ(line->bezierPath().points()[3], tip);
    ASSERT_FALSE(log_.lines.empty());
    EXPECT_EQ(log_.lines.back(), "leftArrowPoint " + textFromPoint(leftEnd)->utf8() + " rightArrowPoint " + textFromPoint(rightEnd)->utf8());
}

TEST_F(MapDrawingTest, AnArrowRoundsTheCapsOfItsOwnLineOnly)
{
    const LineCapStyle before = BezierPath::defaultLineCapStyle();
    auto arrow = make<VIZMapLine>("red"_s);
    arrow->addPoint({20, 60});
    arrow->addPoint({120, 60});
    arrow->addArrow();
    arrow->drawLine();
    EXPECT_EQ(BezierPath::defaultLineCapStyle(), before);
    // A path stroked afterwards with the default cap ends where it ends; the arrow's line goes on
    // by its round cap, half its width.
    Color::blackColor()->setStroke();
    Ref<BezierPath> plain = BezierPath::bezierPath();
    plain->moveToPoint({20, 120});
    plain->lineToPoint({120, 120});
    plain->setLineWidth(8);
    plain->stroke();
    EXPECT_EQ(at(118, 120), Black);
    EXPECT_EQ(at(122, 120), White);
    EXPECT_EQ(at(18, 120), White);
    EXPECT_EQ(at(18, 60), HintRed);
}

TEST_F(MapDrawingTest, TheRingOfAMarkHasNoRadius)
{
    // A caption one letter wide leaves room between its box and the ring, where the old path drew
    // its line from the point to the start of the ring.
    const Point point {100, 100};
    make<VIZMapLoc>(point, "i"_s, nullptr)->drawLoc();
    const Size caption = sizeWithAttributes(*"i"_s, &systemFont11TextStyle());
    const int boxRight = static_cast<int>(std::floor(point.x - (caption.width + 4) * 0.5 - 2)) + static_cast<int>(std::floor(caption.width + 8)) - 1;
    ASSERT_LT(boxRight, 106);
    for (int x = boxRight + 1; x <= 106; ++x)
        EXPECT_EQ(at(x, 100), White) << x;
    EXPECT_EQ(at(110, 100), Red);
    EXPECT_EQ(at(89, 100), Red);
}

TEST_F(MapDrawingTest, RoadNameLabelTurnedByNinetyDegrees)
{
    const Size text = sizeWithAttributes(*"Hauptstrasse"_s, &systemFont11TextStyle());
    auto label = make<VIZMapLabel>(Point {100, 30}, "Hauptstrasse"_s, VIZMapLabel::RoadNameKind);
    label->setAngle(90);
    label->prepareForMapWithKm(5);
    label->drawLabel();
    const InkBox box = ink();
    ASSERT_FALSE(box.empty());
    EXPECT_GT(box.maxY - box.minY, 3 * (box.maxX - box.minX));
    EXPECT_GE(box.minY, 30);
    EXPECT_LE(box.maxY, 30 + text.width);
    EXPECT_GE(box.minX, 100 - text.height / 2 - 1);
    EXPECT_LE(box.maxX, 100 + text.height / 2 + 1);

    // Above 50 km road names are not drawn.
    auto hidden = make<VIZMapLabel>(Point {20, 30}, "Nebenweg"_s, VIZMapLabel::RoadNameKind);
    hidden->setAngle(90);
    hidden->prepareForMapWithKm(60);
    hidden->drawLabel();
    EXPECT_GE(ink().minX, box.minX);
}
