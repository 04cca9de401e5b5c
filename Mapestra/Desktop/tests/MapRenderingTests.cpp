/*
 * Renders a synthetic town in vector mode and judges the result by its pixels. The fixture builds
 * the map, writes and reloads its land outlines, and encodes everything into one shape stream
 * before each test. One test checks the decoded lists and the amount of each style colour in the
 * view's picture; the other draws the same stream straight into a bitmap and expects an identical
 * picture. Both depend on the fixture's section and picture size belonging together.
 */
#include "Mapestra/tests/SyntheticShapeStreamSupport.h"

#include "Mapestra/Desktop/VIZMapView.h"
#include "Mapestra/Desktop/tests/MapPictureTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A town of 12 × 12 streets with its lake, arterials with road numbers and motorway links; land
// outlines 0.006 degrees around its streets with a bay in the south-east; a marked customer at its
// middle and an arrowed route across it.
class SyntheticTownRendering : public ::testing::Test {
protected:
    // With the section of 0.048 by 0.03 degrees this gives one scale on both axes: 800 / 0.048 and
    // 500 / 0.03 are both about 16667 pixels per degree.
    static constexpr double wide = 800;
    static constexpr double high = 500;

    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no test sees an empty
        // shapeData.
        if (!pyshpAvailable())
            GTEST_SKIP() << pyshpMissing() << ": the town's land outlines cannot be written";
        // The 2 and 12 return in the call that writes the outlines, and the 12 in
        // syntheticTownBounds, so they must change together.
        map = generateSyntheticMap(17, 2, 12);
        const Rect town = syntheticTownBounds(map, 0, 12);
        // Starts further out than the 0.006 degrees of land around the town, so sea shows at the
        // edges: 0.002 degrees or about 33 pixels in the west, 0.001 or about 17 in the south.
        section = makeRect(town.minX() - 0.008, town.minY() - 0.007, 0.048, 0.03);
        const std::string outlinesPath = (folder / "worldland-town.shp")->utf8();
        ASSERT_TRUE(writeLandOutlinesAroundTowns(outlinesPath, map, 2, 12, 0.006));
        auto outlines = make<VIZShapeFile>(String::withUTF8(outlinesPath));
        ASSERT_TRUE(outlines->loadShapeFile());

        SyntheticShapeStream stream;
        stream.addLandOutlines(*outlines, section);
        stream.addTile(*syntheticMapTile(map));
        middle = {town.midX(), town.midY()};
        stream.addLocation(middle, "Kunde", "1#0#0#1");
        // The points are relative to the town's bounds, so the route moves with the generated map.
        // It starts 0.003 degrees, about 50 pixels, above the section's lower edge.
        stream.addHintPath({{town.minX() + 0.002, town.minY() - 0.004}, {town.minX() + 0.008, town.minY() + 0.004},
                               {town.minX() + 0.014, town.minY() + 0.008}, {town.midX() + 0.006, town.maxY() - 0.003},
                               {town.maxX() + 0.002, town.maxY() + 0.002}},
            "0_0_255_255", true);
        shapeData = stream.data();
    }

    // The pixel of a point in degrees.
    Point pixelOfPoint(Point point) const
    {
        // The town's west edge, 0.008 degrees into the section, lands at 0.008 * 800 / 0.048,
        // about 133. The y axis is not flipped, because Picture::at also counts from the bottom.
        return {(point.x - section.minX()) * wide / section.size.width, (point.y - section.minY()) * high / section.size.height};
    }

    SyntheticMap map;
    Rect section;
    Point middle;
    Ref<Data> shapeData;
    ScratchFolder folder;
    LogCapture log;
};

} // namespace

TEST_F(SyntheticTownRendering, TheViewDrawsTheTownAndKeepsThePicture)
{
    auto view = make<VIZMapView>(makeRect(0, 0, wide, high));
    view->setVisibleMapSection(section);
    view->setDrawTextMarks(true);
    view->setShapeData(shapeData);
    view->decodeShapeData();
    // Without this the view is in raster mode and drawRect would go to the image view instead of
    // the map drawing.
    view->prepareOSMDrawing();
    const Picture picture = Picture::of(*view);
    // Saved before the expectations and outside the scratch folder, so the picture can be looked
    // at when one of them fails.
    const std::string kept = std::string(TEST_BINARY_DIR) + "/map-rendering.png";
    ASSERT_TRUE(picture.bitmap()->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(kept), true));

    VIZVectorMapDrawing& drawing = view->vectorDrawing();
    EXPECT_EQ(drawing.bezierPathsForLand()->count(), 1U) << "the outline of the town in the section";
    EXPECT_GT(drawing.mapPaths().count(), 20U);
    EXPECT_GT(drawing.mapLabels().count(), 5U);
    EXPECT_GT(drawing.mapShields().count(), 1U);
    EXPECT_EQ(drawing.mapLocs().count(), 1U);
    EXPECT_EQ(drawing.mapLines().count(), 1U);
    EXPECT_TRUE(drawing.drawPrimaryInLays()) << "about 3.4 km high: roads get their inlays";

    // Of 400000 pixels, more than 20000 must be sea, 8000 land and 40000 residential. The colours
    // are matched exactly, so blended edge pixels do not count towards these lower bounds.
    const size_t pixels = static_cast<size_t>(wide * high);
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::seaColor())), pixels / 20) << "sea beyond the outlines";
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::landColor())), pixels / 50) << "land between town and coast";
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::residentialColor())), pixels / 10) << "the town's residential land";
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::waterColor())), 100U) << "the lake";
    EXPECT_GT(picture.count(Pixel {255, 255, 255}), 2000U) << "the inlays of the streets";
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::primaryColor())), 500U) << "the primary arterial's inlay and shields";
    EXPECT_GT(picture.count(pixelOf(VIZMapStyle::secondaryShieldColor())), 50U) << "shields of the secondary arterials";
    const Pixel frame = pixelOf(VIZMapStyle::motorWayFrameColor());
    // Allows a difference of up to 15 per channel, so slightly blended pixels count as well. The
    // casts to int are needed because the channels are unsigned and a negative difference would
    // wrap.
    auto nearFrame = [frame](Pixel pixel) {
        return std::abs(int(pixel[0]) - int(frame[0])) < 16 && std::abs(int(pixel[1]) - int(frame[1])) < 16 && std::abs(int(pixel[2]) - int(frame[2])) < 16;
    };
    EXPECT_GT(picture.count(nearFrame), 20U) << "the motorway links' frames";
    EXPECT_GT(picture.count([](Pixel pixel) { return pixel[0] < 100 && pixel[0] == pixel[1] && pixel[1] == pixel[2]; }), 200U)
        << "dark grey and black texts of labels";
    // The marked customer at the town's middle: its caption over the disc, the red ring around.
    const Point mark = pixelOfPoint(middle);
    // Both samples lie beyond the caption area checked below, which reaches only 4 pixels above
    // and below the mark.
    EXPECT_EQ(picture.at(mark.x, mark.y + 10), (Pixel {255, 0, 0}));
    EXPECT_EQ(picture.at(mark.x, mark.y - 11), (Pixel {255, 0, 0}));
    // The area holds 30 * 8 = 240 pixels; more than 40 must be pure white, which leaves room for
    // the caption's text.
    EXPECT_GT(picture.count([](Pixel pixel) { return pixel == Pixel {255, 255, 255}; }, makeRect(mark.x - 15, mark.y - 4, 30, 8)), 40U)
        << "the caption's white box";
    // The route: translucent blue over whatever lies under it.
    EXPECT_GT(picture.count([](Pixel pixel) { return pixel[2] > pixel[0] + 60 && pixel[2] > pixel[1] + 40 && pixel[2] > 150; }), 2000U);
}

// Neither side sets the legend or caption switches, so both draw with the defaults of
// VIZVectorMapDrawing.
TEST_F(SyntheticTownRendering, TheMapServerDrawsTheSamePictureWithoutWindows)
{
    auto view = make<VIZMapView>(makeRect(0, 0, wide, high));
    view->setVisibleMapSection(section);
    view->setShapeData(shapeData);
    view->decodeShapeData();
    view->prepareOSMDrawing();
    const Picture onScreen = Picture::of(*view);

    auto drawing = make<VIZVectorMapDrawing>();
    drawing->setVisibleMapSection(section);
    drawing->setShapeData(shapeData);
    // Must equal the view's frame size, which the view passes on when it decodes; another size
    // could place the map differently.
    drawing->decodeShapeData(makeSize(wide, high));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(wide), static_cast<size_t>(high), false);
    {
        // The block limits how long the bitmap is the current drawing target, ending it before the
        // pixels are read.
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        drawing->drawRect(makeRect(0, 0, wide, high));
    }
    const Picture withoutWindows(bitmap);
    // Stops here on a mismatch, because the loop reads the same coordinates from both pictures.
    ASSERT_EQ(onScreen.bounds(), withoutWindows.bounds());
    // Differences are summed so that a failure reports one number instead of a message for each of
    // up to 400000 pixels.
    size_t different = 0;
    for (double y = 0; y < high; ++y) {
        for (double x = 0; x < wide; ++x)
            different += onScreen.at(x, y) == withoutWindows.at(x, y) ? 0 : 1;
    }
    EXPECT_EQ(different, 0U);
}
