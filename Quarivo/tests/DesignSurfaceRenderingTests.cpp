// What the design surface shows, rendered offscreen while a rubber rectangle is dragged and checked
// by pixels: the outlines of a row, a column and a grid box, a selected carrier's eight handles
// with their shadows, the grey rubber rectangle and the black rubber path of a connection. The
// picture is kept in the build folder ("pictures/DesignSurface.png").

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Desivo/Elements/UIBoxElement.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/AnchorView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using Rgba = std::array<unsigned, 4>;

// Reads the one pixel that holds the point, taking a point of the surface as a pixel of the
// picture. Both coordinates are floored, so 229.9 still reads column 229. They must not be
// negative, because the cast to size_t cannot represent such a value.
Rgba pixelAt(const BitmapImageRep& picture, double x, double y)
{
    unsigned samples[4] = {};
    picture.getPixel(samples, static_cast<size_t>(std::floor(x)), static_cast<size_t>(std::floor(y)));
    return {samples[0], samples[1], samples[2], samples[3]};
}

std::string describePixel(const Rgba& pixel)
{
    return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + " " + std::to_string(pixel[3]);
}

// Wants full opacity and lets each channel be off by at most 3, so a grey of 128 passes from 125
// to 131.
bool isColour(const Rgba& pixel, unsigned red, unsigned green, unsigned blue)
{
    // The smaller value is taken from the larger because the samples are unsigned: 126 - 128 would
    // wrap to a huge number instead of giving 2.
    auto near = [](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 3; };
    return pixel[3] == 255 && near(pixel[0], red) && near(pixel[1], green) && near(pixel[2], blue);
}

// Accepts partly transparent black (alpha above 100), so soft shadows and smoothed lines count.
// The handles' grey of 85 fails the limit of 40, which keeps a square from passing as its own
// shadow.
bool isBlackish(const Rgba& pixel) { return pixel[3] > 100 && pixel[0] < 40 && pixel[1] < 40 && pixel[2] < 40; }

bool isEmpty(const Rgba& pixel) { return pixel[3] == 0; }

} // namespace

TEST(DesignSurfaceRendering, BoxesHandlesRubberRectangleAndPathShowWhereComputed)
{
    DesignSurface surface(makeSize(320, 220));
    surface.addBox(makeRect(10, 10, 80, 60), UIBoxElement::row);
    surface.addBox(makeRect(100, 10, 80, 60), UIBoxElement::column);
    surface.addBox(makeRect(190, 10, 80, 60), UIBoxElement::grid);
    auto selected = surface.addElement(makeRect(20, 120, 60, 30));
    auto target = surface.addElement(makeRect(200, 130, 60, 30));
    surface.content().updateForDesign();
    surface.view().selectObject(&surface.carrierOf(selected.get()));

    Ref<BitmapImageRep> picture;
    bool selectingWhileCaptured = false;
    // The drag is tracked in a nested loop while the input is delivered, so the picture has to be
    // taken from inside that loop. This one-shot timer does it, then posts the mouse release that
    // lets the drag end. It writes to locals by reference and must not outlive the test body.
    auto capture = make<Timer>(0.05, false, [&](Timer&) {
        surface.view().createRubberbandFromSource(&surface.carrierOf(selected.get()), &surface.carrierOf(target.get()));
        selectingWhileCaptured = surface.view().isSelecting();
        picture = surface.view().bitmapImageRepForCachingDisplayInRect(surface.view().bounds());
        surface.view().cacheDisplayInRect(surface.view().bounds(), *picture);
        postMouseRelease(*surface.window, 180, 160);
    });
    // Added for the event tracking mode, so it fires while the drag is being tracked and not in an
    // ordinary turn of the run loop, when no rubber rectangle exists yet.
    RunLoop::main().addTimer(*capture, EventTrackingRunLoopMode);
    // The press hits bare background: the boxes end at y 70, and the elements lie left of x 80 and
    // right of x 200. Shift keeps the carrier selected, without which its handles would be missing
    // from the picture.
    postMousePress(*surface.window, 110, 100, Qt::LeftButton, Qt::ShiftModifier);
    postMouseMove(*surface.window, 180, 160, Qt::LeftButton);
    deliverPostedInput();
    capture->invalidate();
    // The picture is still null if the timer did not fire during the drag. The test has to stop
    // here, since the lines below dereference it.
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(selectingWhileCaptured);

    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    ASSERT_TRUE(picture->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/DesignSurface.png"), true));

    struct Expected {
        std::string what;
        Point point;
        bool (*test)(const Rgba&);
    };
    // A box from x 100 with a width of 80 covers columns 100 to 179, hence 179 for the right edge;
    // the bottom edge is 10 + 60 - 1 = 69 in the same way. The path runs from the centre 50, 135
    // of the selected carrier to the centre 230, 145 of the target, and its frame is read one
    // point above the target's top at 130.
    const Expected expected[] = {
        {"the row's red top edge", makePoint(50, 10), [](const Rgba& p) { return isColour(p, 255, 0, 0); }},
        {"the row's red left edge", makePoint(10, 40), [](const Rgba& p) { return isColour(p, 255, 0, 0); }},
        {"the column's blue top edge", makePoint(140, 10), [](const Rgba& p) { return isColour(p, 0, 0, 255); }},
        {"the column's blue right edge", makePoint(179, 40), [](const Rgba& p) { return isColour(p, 0, 0, 255); }},
        {"the grid's brown bottom edge", makePoint(230, 69), [](const Rgba& p) { return isColour(p, 153, 102, 51); }},
        {"inside a box nothing", makePoint(50, 40), isEmpty},
        {"the rubber rectangle's grey top edge", makePoint(140, 100), [](const Rgba& p) { return isColour(p, 128, 128, 128); }},
        {"its grey left edge", makePoint(110, 130), [](const Rgba& p) { return isColour(p, 128, 128, 128); }},
        {"its grey bottom edge", makePoint(150, 159), [](const Rgba& p) { return isColour(p, 128, 128, 128); }},
        {"inside it nothing", makePoint(150, 110), isEmpty},
        {"the path across from the selected carrier's centre", makePoint(150, 134), isBlackish},
        {"the path down to the target's centre", makePoint(229, 140), isBlackish},
        {"the path's frame around the target", makePoint(240, 129), isBlackish},
        {"nothing off the path", makePoint(150, 140), isEmpty},
    };
    for (const Expected& e : expected) {
        const Rgba pixel = pixelAt(*picture, e.point.x, e.point.y);
        EXPECT_TRUE(e.test(pixel)) << e.what << " at " << e.point.x << ", " << e.point.y << ": " << describePixel(pixel);
    }

    // Each handle: dark grey at its own place, its black shadow 1.125 points right and down.
    const double h = SelectedComponentCarrier::halfHandle();
    const Rect frame = makeRect(20 - h, 120 - h, 60 + 2 * h, 30 + 2 * h);
    // Half a handle's size. Taking twice this from the frame's width gives the origin of the
    // rightmost handles, and taking it once from half the width centres the middle ones.
    const double s = AnchorView::size() / 2;
    const double right = frame.size.width - 2 * s;
    const double bottom = frame.size.height - 2 * s;
    // Origins relative to the frame, clockwise from the top left, so the position in a failure
    // message tells the place: 0 top left, 2 top right, 4 bottom right, 6 bottom left.
    const Point handles[8] = {makePoint(0, 0), makePoint(frame.size.width / 2 - s, 0), makePoint(right, 0), makePoint(right, frame.size.height / 2 - s),
        makePoint(right, bottom), makePoint(frame.size.width / 2 - s, bottom), makePoint(0, bottom), makePoint(0, frame.size.height / 2 - s)};
    for (int position = 0; position < 8; ++position) {
        const Point origin = makePoint(frame.origin.x + handles[position].x, frame.origin.y + handles[position].y);
        const Rgba square = pixelAt(*picture, origin.x + 2, origin.y + 2);
        const Rgba shadow = pixelAt(*picture, origin.x + 5, origin.y + 5);
        const Rgba beyond = pixelAt(*picture, origin.x + 7, origin.y + 7);
        EXPECT_TRUE(isColour(square, 85, 85, 85)) << "handle " << position << ": " << describePixel(square);
        EXPECT_TRUE(isBlackish(shadow)) << "shadow of handle " << position << ": " << describePixel(shadow);
        // The pixel past the shadow need not be empty, since for the top left handle it lies
        // towards the inside of the carrier. It must merely be neither handle grey nor shadow
        // black.
        EXPECT_FALSE(isBlackish(beyond) || isColour(beyond, 85, 85, 85)) << "past handle " << position << ": " << describePixel(beyond);
    }
}
