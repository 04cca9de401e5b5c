/*
 * Draws a 400 by 300 map view into bitmaps and compares single pixels and pixel counts with the
 * colours expected there. The fixture tests mostly follow one path: set the visible section, hand
 * the view its roads, labels, marks or legend, call prepareOSMDrawing and let Picture::of draw.
 * One prepare serves a single vector drawing, so it is repeated before each further picture unless
 * setDrawInDrawRect is on. The last test needs a process that counts as an application, so it runs
 * a separate probe program and compares what that prints.
 */
#include "Mapestra/tests/SyntheticShapeStreamSupport.h"

#include "Mapestra/Desktop/VIZMapView.h"
#include "Mapestra/Desktop/tests/MapPictureTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

const Pixel land = pixelOf(VIZMapStyle::landColor());
const Pixel sea = pixelOf(VIZMapStyle::seaColor());
const Pixel red {255, 0, 0};

// setFill and fillRect take no context, so the bitmap's context has to be made current before they
// run.
Ref<Image> redImage(size_t wide, size_t high)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(wide, high, false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    Color::redColor()->setFill();
    BezierPath::fillRect(makeRect(0, 0, static_cast<double>(wide), static_cast<double>(high)));
    return make<Image>(bitmap);
}

// A visible section of the height in km (as the view works it out: at least that many).
Rect sectionOfKm(double km)
{
    // Length of arc turned into degrees: 10 km gives 1800 / 20410, about 0.088 degrees.
    double degrees = km * 180 / (3.14 * 6500);
    // Rounding can leave the height a hair under the wanted km. Stepping up one representable
    // double at a time ends at the smallest sufficient value, which matters for the case at
    // exactly 30 km, where slightly less would switch the inlay on.
    while (VIZMapStyle::kmForVisibleHeight(degrees) < km)
        degrees = std::nextafter(degrees, 1.0);
    return makeRect(8.5, 50.1, degrees, degrees);
}

Ref<VIZMapPath> horizontalPath(int32_t kind, double y, double fromX, double toX)
{
    auto path = make<VIZMapPath>(kind);
    Ref<BezierPath> bezier = BezierPath::bezierPath();
    bezier->moveToPoint({fromX, y});
    bezier->lineToPoint({toX, y});
    path->setBezierPath(bezier);
    return path;
}

// Counts each pixel that differs from land at all, so the softened edges of letters are ink too.
bool isInk(Pixel pixel) { return pixel != land; }

// GoogleTest builds a new fixture for each test, so labels, marks and modes set on the view do not
// carry over.
class MapViewTest : public ::testing::Test {
protected:
    Ref<VIZMapView> view = make<VIZMapView>(makeRect(0, 0, 400, 300));
    LogCapture log;
};

} // namespace

TEST_F(MapViewTest, WithoutOutlinesAllIsLandWithOutlinesSeaAround)
{
    view->setVisibleMapSection(sectionOfKm(10));
    view->prepareOSMDrawing();
    Picture plain = Picture::of(*view);
    EXPECT_EQ(plain.count(land), 400U * 300U);
    EXPECT_TRUE(log.contains("Someone has explicitly requested OSM drawing. We are cute ..."));

    // The rectangle spans x from 100 up to 300 and y from 50 up to 150, which fills the pixels 100
    // to 299 and 50 to 149.
    view->setBezierPathsForLand(Array::withObjects({BezierPath::bezierPathWithRect(makeRect(100, 50, 200, 100))}));
    // The picture above used up the first prepare, so the outlines need another one to be drawn as
    // vectors.
    view->prepareOSMDrawing();
    Picture outlined = Picture::of(*view);
    EXPECT_EQ(outlined.at(150, 100), land);
    EXPECT_EQ(outlined.at(299, 149), land);
    EXPECT_EQ(outlined.at(99, 100), sea);
    EXPECT_EQ(outlined.at(300, 100), sea);
    // The outline lies on pixel boundaries, so no pixel is a blend and the land count is exactly
    // 20000.
    EXPECT_EQ(outlined.count(land), 200U * 100U);
}

TEST_F(MapViewTest, RoadsGetTheirInlayBelowThirtyKilometres)
{
    // The colours expected on the road's outer pixel rows and in its centre row at a given visible
    // height.
    struct Case {
        double km;
        Pixel edge;
        Pixel middle;
    };
    const Pixel motorway = pixelOf(VIZMapStyle::motorWayColor());
    const Pixel frame = pixelOf(VIZMapStyle::motorWayFrameColor());
    // A motorway 5 points wide (3 for its inlay) centred between two rows of pixels.
    for (const Case& c : {Case {20, frame, motorway}, Case {29.9, frame, motorway}, Case {30, motorway, motorway}}) {
        SCOPED_TRACE(std::to_string(c.km) + " km");
        // The three rounds share one view, so the road of the round before has to go first.
        view->removeAllPathsAndMapLabels();
        view->setVisibleMapSection(sectionOfKm(c.km));
        // At y = 100.5 a width of 5 covers 98 to 103, the rows 98 to 102, and an inlay of 3 covers
        // the rows 99 to 101. Rows 97 and 103 therefore stay land.
        view->vectorDrawing().mapPaths().addObject(horizontalPath(0, 100.5, 50, 350).get());
        view->prepareOSMDrawing();
        Picture picture = Picture::of(*view);
        // The limit is strict: 29.9 km still has the inlay, 30 km has the plain road in one
        // colour.
        EXPECT_EQ(view->vectorDrawing().drawPrimaryInLays(), c.km < 30);
        EXPECT_EQ(picture.at(200, 98), c.edge);
        EXPECT_EQ(picture.at(200, 102), c.edge);
        EXPECT_EQ(picture.at(200, 100), c.middle);
        EXPECT_EQ(picture.at(200, 97), land);
        EXPECT_EQ(picture.at(200, 103), land);
    }
}

TEST_F(MapViewTest, LabelsKeepClearOfEachOther)
{
    view->setVisibleMapSection(sectionOfKm(10));
    auto first = make<VIZMapLabel>(Point {40, 150}, "Neustadt"_s, 0);
    // labelRect measures with the text style that this call stores. Without it the size would come
    // from whatever style was stored last, or be zero if there was none.
    first->prepareForMapWithKm(10);
    const Rect firstRect = first->labelRect();
    // One 3 points right of the first (within the 4 points kept free), one 5 points right.
    auto tooClose = make<VIZMapLabel>(Point {firstRect.maxX() + 3, 150}, "Altdorf"_s, 0);
    auto clear = make<VIZMapLabel>(Point {firstRect.maxX() + 5, 220}, "Altdorf"_s, 0);
    clear->setAngle(0);
    // A road name whose rectangle has no height.
    auto flat = make<VIZMapLabel>(Point {60, 40}, "Hauptstraße"_s, VIZMapLabel::RoadNameKind);
    // A road name reports the rectangle set here instead of measuring its text, so the height of 0
    // reaches the view unchanged.
    flat->setLabelRect(makeRect(60, 40, 120, 0));
    // The first label goes in ahead of the one too close to it, and the test expects the earlier
    // one to keep its place.
    for (const auto& label : {first, tooClose, clear, flat})
        view->vectorDrawing().mapLabels().addObject(label.get());
    view->prepareOSMDrawing();
    Picture picture = Picture::of(*view);

    // A label drawn from 3 points right of the first would leave ink in this area, which begins
    // one point further on.
    const Rect closeArea = makeRect(firstRect.maxX() + 4, 150, firstRect.size.width, firstRect.size.height);
    EXPECT_GT(picture.count(isInk, firstRect), 20U);
    EXPECT_EQ(picture.count(isInk, closeArea), 0U) << "3 points from another label";
    EXPECT_GT(picture.count(isInk, makeRect(firstRect.maxX() + 5, 220, firstRect.size.width, firstRect.size.height)), 20U);
    // The area surrounds the label's point (60, 40), where its text would appear if it were drawn.
    EXPECT_EQ(picture.count(isInk, makeRect(50, 25, 150, 30)), 0U) << "a rectangle of height 0";

    // The free-space rule itself: 4 points around each drawn rectangle.
    EXPECT_FALSE(view->writableLabelRect(makeRect(firstRect.maxX() + 3.5, firstRect.minY(), 10, 5)));
    EXPECT_TRUE(view->writableLabelRect(makeRect(firstRect.maxX() + 4, firstRect.minY(), 10, 5))) << "touching the grown rectangle";
}

TEST_F(MapViewTest, MarksAtOnePlaceDriftApart)
{
    view->setVisibleMapSection(sectionOfKm(10));
    const Point place {200, 150};
    std::vector<Ref<VIZMapLoc>> marks;
    for (const char* mark : {"A", "B", "C"}) {
        marks.push_back(make<VIZMapLoc>(place, String::withUTF8(mark), nullptr));
        // The test keeps its own references in marks, so it can read the positions after the view
        // has moved them.
        view->addMapLoc(*marks.back());
    }
    // Without captions the discs alone should colour the pixels checked below.
    view->setDrawTextMarks(false);
    view->prepareOSMDrawing();
    Picture picture = Picture::of(*view);
    EXPECT_EQ(marks[0]->point().x, 200);
    // Each further mark at the same place moves 3 right and 3 up from the one before: 200, 203,
    // 206 and 150, 153, 156.
    EXPECT_EQ(marks[1]->point().x, 203);
    EXPECT_EQ(marks[1]->point().y, 153);
    EXPECT_EQ(marks[2]->point().x, 206);
    EXPECT_EQ(marks[2]->point().y, 156);
    // Discs of radius 5: the last reaches to 211 and 161.
    EXPECT_EQ(picture.at(209, 156), red) << "the third disc alone covers this";
    EXPECT_EQ(picture.at(206, 159), red);
    EXPECT_EQ(picture.at(212, 156), land);
    // The first disc reaches left to 195, so pixel 194 is just outside it and 196 inside.
    EXPECT_EQ(picture.at(194, 150), land);
    EXPECT_EQ(picture.at(196, 150), red);
    EXPECT_TRUE(log.contains("Draw 3 mapLocs ... _drawTextMarks 0"));

    // A second drawing leaves them where they are.
    view->prepareOSMDrawing();
    // The picture itself is not needed; drawing is run for its effect on the marks, which a
    // repeated shift would carry beyond 206.
    Picture::of(*view);
    EXPECT_EQ(marks[2]->point().x, 206);
}

TEST_F(MapViewTest, LegendBoxInTheLowerRightCorner)
{
    view->setVisibleMapSection(sectionOfKm(10));
    // The first two entries give their colour as numbers separated by #, expected to appear as red
    // and blue. The third has no colourString and must still take up a line.
    view->setLegendDics(Array::withObjects({Dictionary::withEntries({{"denotation"_s, "Kunden"_s}, {"colorString"_s, "1#0#0#1"_s}}),
        Dictionary::withEntries({{"denotation"_s, "Lieferanten"_s}, {"colorString"_s, "0#0#1#1"_s}}),
        Dictionary::withEntries({{"denotation"_s, "ohne Farbe"_s}})}));
    view->setDrawLegend(true);
    view->prepareOSMDrawing();
    Picture picture = Picture::of(*view);

    auto style = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::fontWithName(*"Courier"_s, 12)}});
    // The box is as wide as its longest line, so the test measures the bullet, a space and the
    // longest of the three names in the same font.
    const Size measured = sizeWithAttributes(*String::format("%@ %@", String::withCharacter(u'\u2022'), "Lieferanten"_s), style.get());
    const double width = measured.width + 18;
    // Three entries plus one extra line make the factor 4.
    const double height = 4 * (measured.height + 3);
    // The box ends 15 points before the view's right edge at 400.
    const double left = 400 - 15 - width;
    const Rect box = makeRect(left, 15, width, height);
    const Pixel black {0, 0, 0};
    const Pixel white {255, 255, 255};
    // The frame is one point wide along the box's edges, which lie between pixels where the
    // text's width is fractional: it darkens the pixel or the two that share its edge.
    auto frameAt = [&](double x, double y, bool vertical) {
        const Pixel first = vertical ? picture.at(x - 0.5, y) : picture.at(x, y - 0.5);
        const Pixel second = vertical ? picture.at(x + 0.5, y) : picture.at(x, y + 0.5);
        return first == black || second == black || (first[0] < 200 && second[0] < 200);
    };
    const double middleY = 15 + height / 2;
    // A column near the right edge where no text is expected, so the checks along it meet only
    // frame and background.
    const double insideX = box.maxX() - 4;
    EXPECT_TRUE(frameAt(box.minX() + 0.5, middleY, true)) << "the frame's left edge";
    EXPECT_TRUE(frameAt(box.maxX() - 0.5, middleY, true)) << "its right edge, 15 from the right";
    EXPECT_EQ(picture.at(box.minX() - 2, middleY), land);
    EXPECT_EQ(picture.at(box.maxX() + 1, middleY), land);
    EXPECT_EQ(picture.at(insideX, 15), black) << "the frame's bottom edge at y = 15";
    EXPECT_EQ(picture.at(insideX, 14), land);
    EXPECT_TRUE(frameAt(insideX, box.maxY() - 0.5, false)) << "entries + 1 lines high";
    EXPECT_EQ(picture.at(insideX, box.maxY() + 1), land);
    EXPECT_EQ(picture.at(insideX, middleY), white);
    // The entries in their colours.
    EXPECT_GT(picture.count([](Pixel pixel) { return pixel[0] > 200 && pixel[1] < 80 && pixel[2] < 80; }, box), 5U);
    // The thresholds accept letter pixels that are slightly blended with the white background.
    EXPECT_GT(picture.count([](Pixel pixel) { return pixel[2] > 200 && pixel[0] < 80 && pixel[1] < 80; }, box), 5U);
}

// Prepare asks for vectors once: the next drawing shows land, clears isOSMDrawing, and the one
// after shows the red image again without further calls.
TEST_F(MapViewTest, OneVectorDrawingAfterPrepareThenTheRasterPicture)
{
    view->setImage(redImage(400, 300).get());
    view->setVisibleMapSection(sectionOfKm(10));
    EXPECT_EQ(Picture::of(*view).at(200, 150), red) << "raster mode by default";
    EXPECT_TRUE(log.contains("We are dump and simply pass to super"));
    view->prepareOSMDrawing();
    EXPECT_EQ(Picture::of(*view).at(200, 150), land);
    EXPECT_FALSE(view->isOSMDrawing());
    EXPECT_EQ(Picture::of(*view).at(200, 150), red);

    // A tool keeps always-vector whatever the user default says (only applications ask it).
    view->setDrawInDrawRect(true);
    EXPECT_EQ(Picture::of(*view).at(200, 150), land);
    // The second picture comes without any prepare, which is what sets this mode apart from a
    // single prepared drawing.
    EXPECT_EQ(Picture::of(*view).at(200, 150), land);
    EXPECT_TRUE(log.contains("We are configured to behave cute"));
    // rfind with position 0 matches only at the start, so the varying address after the prefix
    // does not matter.
    EXPECT_EQ(view->description()->utf8().rfind("<VIZMapView: 0x", 0), 0U);
}

TEST(MapViewInAnApplication, TheUserDefaultEndsAlwaysVector)
{
    // The argument given to the probe and the whole output expected from it. With NO or no default
    // at all, drawing falls back to the image and also switches always-vector off.
    struct Case {
        const char* value;
        const char* expected;
    };
    for (const Case& c : {Case {"YES", "first: vector\nsecond: vector\nalways: 1\n"}, Case {"NO", "first: raster\nsecond: raster\nalways: 0\n"},
             Case {"unset", "first: raster\nsecond: raster\nalways: 0\n"}}) {
        SCOPED_TRACE(c.value);
        Ref<Data> output;
        Ref<Data> error;
        const int status = Task::run(*String::withUTF8(MAP_VIEW_MODE_PROBE), Array::withObjects({String::withUTF8(c.value)}).get(), nullptr, &output,
            &error);
        // ASSERT leaves the test at once, so output is not read after a failed run. The error text
        // is used only if there is one.
        ASSERT_EQ(status, 0) << (error ? std::string(error->view()) : "");
        EXPECT_EQ(std::string(output->view()), c.expected);
    }
}
