/*
 * Draws shapes, text and images into small bitmaps and checks the resulting pixels, together with
 * the drawing state and the errors raised for misuse. The CanvasTest cases share a white canvas of
 * 200 by 200, reading single pixels with at() and the extent of what was drawn with ink(). Drawing
 * coordinates and at() count y from the bottom, while getPixel() on a bitmap counts rows from the
 * top. Drawing goes to the current context, so the tests outside that fixture set one up
 * themselves or check what happens without one.
 */
#include "Platform/Graphics/tests/CanvasTestSupport.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST_F(CanvasTest, FilledOval)
{
    Color::redColor()->set();
    BezierPath::bezierPathWithOvalInRect(makeRect(40, 60, 120, 80))->fill();
    // Pixels wholly inside or outside take the exact colour; those the outline crosses a blend.
    EXPECT_EQ(at(100, 100), Red);
    // The oval's left edge is at x = 40, so pixel 40 is cut by the curve at mid-height and 41 is
    // the first one tested as full colour.
    EXPECT_EQ(at(41, 100), Red);
    EXPECT_EQ(at(100, 138), Red);
    EXPECT_EQ(at(5, 5), White);
    EXPECT_EQ(at(42, 62), White);  // inside the bounding box, outside the oval
    EXPECT_EQ(at(100, 141), White);
    EXPECT_EQ(at(161, 100), White);
    EXPECT_TRUE(isBlend(at(100, 139), Red)) << at(100, 139)[1];
    const InkBox box = ink();
    EXPECT_EQ(box.minX, 40);
    // Pixel 159 covers x from 159 to 160, so it is the last one the oval reaches although its
    // rectangle ends at 160. The same holds for 139 and the top edge at 140.
    EXPECT_EQ(box.maxX, 159);
    EXPECT_EQ(box.minY, 60);
    EXPECT_EQ(box.maxY, 139);
}

// Follows a dash pattern of 20 on and 10 off along a path with a corner, then repeats it with a
// phase. The pattern runs on through the corner instead of starting afresh on the second leg.
TEST_F(CanvasTest, DashedStrokedPolyline)
{
    Color::blueColor()->setStroke();
    Ref<BezierPath> path = BezierPath::bezierPath();
    const Point corners[] = {{10, 100}, {190, 100}, {190, 10}};
    path->appendBezierPathWithPoints(corners);
    path->setLineWidth(4);
    const double dashes[] = {20, 10};
    path->setLineDash(dashes, 0);
    path->stroke();
    // The horizontal leg: dashes over x 10-30, 40-60, ..., the line 4 wide around y = 100.
    for (int x : {10, 25, 29, 40, 59, 160, 175})
        EXPECT_EQ(at(x, 100), Blue) << x;
    // A dash from 10 to 30 fills pixels 10 to 29, so 30 already belongs to the gap.
    for (int x : {30, 35, 39, 60, 69, 180})
        EXPECT_EQ(at(x, 100), White) << x;
    // A width of 4 around y = 100 covers 98 to 102, which is pixels 98 to 101; 97 and 102 are the
    // first ones outside.
    EXPECT_EQ(at(20, 98), Blue);
    EXPECT_EQ(at(20, 101), Blue);
    EXPECT_EQ(at(20, 102), White);
    EXPECT_EQ(at(20, 97), White);
    // 180 points make six whole periods, so the vertical leg starts with a dash (y 100-80), then a
    // gap (80-70).
    EXPECT_EQ(at(190, 85), Blue);
    // The vertical leg covers x from 188 to 192 in the same way, so 189 is inside and 193 is
    // outside.
    EXPECT_EQ(at(189, 85), Blue);
    EXPECT_EQ(at(190, 75), White);
    EXPECT_EQ(at(190, 65), Blue);
    EXPECT_EQ(at(193, 85), White);

    // The phase shifts the pattern along the path.
    Color::whiteColor()->setFill();
    // Clears the first stroke, whose dashes would otherwise show in the gaps of the second. White
    // was set as fill colour only, so the next stroke is still blue.
    BezierPath::fillRect(makeRect(0, 0, 200, 200));
    path->setLineDash(dashes, 5);
    path->stroke();
    // A phase of 5 starts the pattern 5 into its first dash. That dash has 15 left and covers x 10
    // to 25, the gap runs from 25 to 35, and the next dash begins at 35.
    EXPECT_EQ(at(12, 100), Blue);
    EXPECT_EQ(at(26, 100), White);
    EXPECT_EQ(at(35, 100), Blue);
}

// A path of one segment is stroked as a line; its outline, the segment widened by half the line
// width on either side (and lengthened as much for square caps), filled as a path gives the
// same pixels within a few shades at any offset, scale, width and cap. Lines a pixel wide or less
// Qt draws with its thin-line stroker on either route: they are left out.
TEST(Stroking, OneSegmentMatchesItsOutlineFilled)
{
    struct Case {
        Point from, to;
        double width;
        LineCapStyle cap;
    };
    // The thinnest line, 1 wide at the smallest scale of 2, still measures 2 pixels, which keeps
    // the cases clear of the thin-line stroker.
    const Case cases[] = {
        {{3.3, 20.4}, {61.7, 20.4}, 1, LineCapStyle::Butt},
        {{3.3, 20.25}, {61.7, 20.25}, 1.25, LineCapStyle::Butt},
        {{10.1, 2.6}, {10.1, 70.9}, 1.5, LineCapStyle::Square},
        {{4.8, 3.1}, {50.2, 66.7}, 1, LineCapStyle::Butt},
        {{60.5, 7.3}, {5.1, 40.6}, 3, LineCapStyle::Square},
    };
    // Runs draw on a fresh white bitmap under the given scale and offset and returns the bitmap,
    // so that both routes start from the same conditions. The background is filled before the
    // transform is applied, while one unit is still one pixel.
    auto drawn = [](double scale, Point offset, const std::function<void()>& draw) {
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(160, 160, false);
        auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        CurrentGraphicsContext current(*context);
        Color::whiteColor()->setFill();
        BezierPath::fillRect(makeRect(0, 0, 160, 160));
        // The negative scale turns y over: a point lands at 155 + offset.y - scale * y. At scale 4
        // parts of the segments fall outside the bitmap, for example x = 61.7 at about 248, and
        // both drawings are cut off alike.
        context->concatTransform(AffineTransformStruct {scale, 0, 0, -scale, offset.x, 155 + offset.y});
        Color::blackColor()->set();
        draw();
        // Finishes the drawing before the pixels are compared. A flushed context accepts no
        // further drawing, so this has to come after draw().
        context->flushGraphics();
        return bitmap;
    };
    for (const Case& c : cases) {
        for (double scale : {2.0, 2.5, 4.0}) {
            // Shifts the shapes by fractions of a pixel so that their edges do not line up with
            // the pixel grid; at scale 2 the offset is 0.74 and 1.22.
            const Point offset {0.37 * scale, 0.61 * scale};
            auto line = drawn(scale, offset, [&] {
                auto path = BezierPath::bezierPath();
                path->moveToPoint(c.from);
                path->lineToPoint(c.to);
                path->setLineWidth(c.width);
                path->setLineCapStyle(c.cap);
                path->stroke();
            });
            auto outlined = drawn(scale, offset, [&] {
                const double length = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
                // The unit vector along the segment. It needs two distinct end points, since a
                // length of zero would divide by zero.
                const double ux = (c.to.x - c.from.x) / length, uy = (c.to.y - c.from.y) / length;
                const double half = c.width / 2, extend = c.cap == LineCapStyle::Square ? half : 0;
                const Point start {c.from.x - ux * extend, c.from.y - uy * extend};
                const Point end {c.to.x + ux * extend, c.to.y + uy * extend};
                // (-uy, ux) is the direction across the segment. The corners go round the outline
                // in order; swapping two of them would make the sides cross. For the first case
                // the direction is (1, 0) and half is 0.5, so the corners are (3.3, 20.9), (61.7,
                // 20.9), (61.7, 19.9) and (3.3, 19.9).
                const Point corners[] = {{start.x - uy * half, start.y + ux * half}, {end.x - uy * half, end.y + ux * half},
                    {end.x + uy * half, end.y - ux * half}, {start.x + uy * half, start.y - ux * half}};
                auto outline = BezierPath::bezierPath();
                outline->appendBezierPathWithPoints(corners);
                outline->closePath();
                outline->fill();
            });
            unsigned most = 0;
            long inkLine = 0, inkOutlined = 0;
            for (size_t y = 0; y < 160; ++y) {
                for (size_t x = 0; x < 160; ++x) {
                    unsigned a[4] = {}, b[4] = {};
                    line->getPixel(a, x, y);
                    outlined->getPixel(b, x, y);
                    // The samples are unsigned, so they are converted to int before subtracting; a
                    // negative difference would otherwise wrap to a huge value. Black on white
                    // leaves the three colour samples alike, so comparing the first is enough.
                    most = std::max(most, static_cast<unsigned>(std::abs(int(a[0]) - int(b[0]))));
                    inkLine += 255 - long(a[0]);
                    inkOutlined += 255 - long(b[0]);
                }
            }
            const std::string where = std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " width " + std::to_string(c.width) + " at " + std::to_string(scale) + "x";
            // Two blank bitmaps would agree perfectly, so this makes sure that something was
            // drawn.
            EXPECT_GT(inkOutlined, 0) << where;
            EXPECT_LE(most, 16u) << where;
            // The total darkness may differ by one percent. This catches a line that is slightly
            // too wide or too narrow throughout, which the limit on single pixels could let
            // through.
            EXPECT_LE(std::abs(inkLine - inkOutlined), inkOutlined / 100) << where;
        }
    }
}

// Draws text under a quarter turn and works out from the font's metrics where its ink must lie,
// then checks that restoring the state removes the turn.
TEST_F(CanvasTest, RotatedText)
{
    Ref<Font> helvetica = Font::fontWithName(*"Helvetica"_s, 40);
    ASSERT_TRUE(helvetica);
    Ref<Dictionary> attributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), helvetica}});
    const Size size = sizeWithAttributes(*"HHH"_s, attributes.get());

    // Turned a quarter counter-clockwise about (120, 20): the text runs upwards, its top to the left.
    GraphicsContext::saveGraphicsState();
    Ref<AffineTransform> transform = AffineTransform::transform();
    transform->translateXBy(120, 20);
    // Points are turned first and then moved, although the calls come in the other order: (x, y)
    // ends up at (120 - y, 20 + x). Rotating before translating would move the text elsewhere.
    transform->rotateByDegrees(90);
    transform->concat();
    drawAtPoint(*"HHH"_s, {0, 0}, attributes.get());
    GraphicsContext::restoreGraphicsState();

    const InkBox box = ink();
    ASSERT_FALSE(box.empty());
    // The baseline lies the descender and the leading above the text box's bottom, which the turn
    // puts at x = 120; the capitals reach capHeight beyond it.
    const double baselineX = 120 + helvetica->descender() - helvetica->leading();
    // maxX is the last inked pixel, so its right edge lies one further. One pixel of tolerance
    // allows for antialiased edges.
    EXPECT_NEAR(box.maxX + 1, baselineX, 1.0);
    EXPECT_NEAR(box.minX, baselineX - helvetica->capHeight(), 1.0);
    EXPECT_GE(box.minY, 20);
    EXPECT_LE(box.maxY, 20 + size.width);
    EXPECT_GT(box.maxY - box.minY, 2 * (box.maxX - box.minX));
    // The stems of the capitals are wider than a pixel: some pixels are wholly black.
    EXPECT_TRUE(anyPixelIs(Black));
    // After the restore, drawing is upright again.
    drawAtPoint(*"H"_s, {10, 150}, attributes.get());
    // This box covers both texts. The turned one lies well to the right of x = 20, so the left
    // limit can only come from the new letter.
    const InkBox upright = ink();
    EXPECT_LT(upright.minX, 20);
    EXPECT_GT(upright.maxY, 150 + helvetica->capHeight() - 2);
}

TEST_F(CanvasTest, SymbolFontGlyph)
{
    Ref<Font> symbol = Font::fontWithName(*"Symbol"_s, 120);
    ASSERT_TRUE(symbol);
    const Glyph summation = 45;
    const Point origin {40, 50};
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint(origin);
    // The glyph is placed at the path's current point, so moveToPoint() has to come first. The
    // expected edges below add the same origin to the glyph's bounding box.
    path->appendBezierPathWithGlyph(summation, *symbol);
    Color::blueColor()->set();
    path->fill();

    const Rect glyphBox = symbol->boundingRectForGlyph(summation);
    const InkBox box = ink();
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.minX, origin.x + glyphBox.minX(), 1.0);
    EXPECT_NEAR(box.maxX + 1, origin.x + glyphBox.maxX(), 1.0);
    EXPECT_NEAR(box.minY, origin.y + glyphBox.minY(), 1.0);
    EXPECT_NEAR(box.maxY + 1, origin.y + glyphBox.maxY(), 1.0);
    EXPECT_TRUE(anyPixelIs(Blue));
    // The sign's middle is open: between its arms, left of the point, is white.
    EXPECT_EQ(at(static_cast<int>(origin.x + glyphBox.maxX() - 8), static_cast<int>(origin.y + glyphBox.midY())), White);
}

TEST_F(CanvasTest, ClippingAndSavedStates)
{
    Color::redColor()->setFill();
    GraphicsContext::saveGraphicsState();
    BezierPath::clipRect(makeRect(50, 50, 100, 100));
    // The oval touches the sides of the square just clipped to but leaves its corners out. The
    // later check at (52, 52) is inside the square and outside the oval, so it shows that the oval
    // takes part in the clip.
    BezierPath::bezierPathWithOvalInRect(makeRect(50, 50, 100, 100))->setClip();
    Color::blueColor()->setFill();
    BezierPath::fillRect(makeRect(0, 0, 200, 200));
    GraphicsContext::restoreGraphicsState();
    EXPECT_EQ(at(100, 100), Blue);
    EXPECT_EQ(at(52, 52), White);
    EXPECT_EQ(at(10, 10), White);
    // The restore brought back the red fill and no clip.
    BezierPath::fillRect(makeRect(0, 0, 20, 20));
    EXPECT_EQ(at(10, 10), Red);
    EXPECT_EQ(context_->fillColor().description()->utf8(), Color::redColor()->description()->utf8());
}

// Fills two nested rectangles under both winding rules. They run the same way round, so the inner
// area has a winding number of 2: the default rule fills it, while even-odd leaves it open.
TEST_F(CanvasTest, EvenOddFillLeavesTheHoleOpen)
{
    Ref<BezierPath> ring = BezierPath::bezierPathWithRect(makeRect(20, 20, 160, 160));
    ring->appendBezierPathWithRect(makeRect(60, 60, 80, 80));
    Color::blackColor()->set();
    ring->fill();
    EXPECT_EQ(at(100, 100), Black);
    ring->setWindingRule(WindingRule::EvenOdd);
    Color::whiteColor()->set();
    // The first fill painted the hole black, so the canvas has to be cleared before the second
    // result can be seen.
    BezierPath::fillRect(makeRect(0, 0, 200, 200));
    Color::blackColor()->set();
    ring->fill();
    EXPECT_EQ(at(100, 100), White);
    EXPECT_EQ(at(30, 30), Black);
}

TEST_F(CanvasTest, CompositingSourceOverAtAPoint)
{
    Ref<Image> stamp = Image::imageWithSize({20, 10});
    stamp->lockFocus();
    Color::colorWithDeviceRed(1, 0, 0, 0.5)->set();
    BezierPath::fillRect(makeRect(0, 0, 20, 10));
    Color::blueColor()->set();
    BezierPath::fillRect(makeRect(0, 0, 5, 5));
    stamp->unlockFocus();
    // Locking focus sent the drawing to the image; unlocking must make the canvas current again,
    // or the compositing below would miss it.
    EXPECT_EQ(GraphicsContext::currentContext(), context_.get());

    stamp->compositeToPoint({100, 50}, CompositingOperation::SourceOver);
    // Half red over white; the opaque blue corner at the image's bottom left.
    const Pixel half = at(110, 55);
    // At half opacity red stays at 255, while green and blue keep half of the white, 127.5, hence
    // the tolerance of 1.
    EXPECT_EQ(half[0], 255u);
    EXPECT_NEAR(half[1], 128, 1);
    EXPECT_NEAR(half[2], 128, 1);
    EXPECT_EQ(at(101, 51), Blue);
    EXPECT_EQ(at(99, 55), White);
    EXPECT_EQ(at(110, 60), White);

    stamp->compositeToPoint({0, 0}, CompositingOperation::Copy);
    unsigned samples[3] = {};
    // Row 194 from the top is y = 5 from the bottom. At x = 10 this is inside the copied image but
    // clear of its blue corner.
    bitmap_->getPixel(samples, 10, 199 - 5);
    // Copied: the translucent pixel replaces white in an opaque bitmap (alpha dropped).
    EXPECT_EQ(samples[1], 0u);

    // The empty source rectangle stands for the whole image, so 20 by 10 is stretched to 40 by 20.
    stamp->drawInRect(makeRect(150, 150, 40, 20), Rect {}, CompositingOperation::SourceOver, 1.0);
    // Scaled twice: the blue corner covers (150, 150) to (160, 160), upright.
    EXPECT_EQ(at(151, 151), Blue);
    EXPECT_EQ(at(158, 158), Blue);
    // One pixel lies above the blue corner and one to its right, so both must show the same
    // translucent red.
    EXPECT_EQ(at(152, 166), at(180, 160));
    EXPECT_EQ(at(152, 166)[0], 255u);
}

TEST(Drawing, WithoutAContextOrAfterItEndsRaises)
{
    // The errors below depend on there being no current context, so one left over from another
    // test must stop this test here.
    ASSERT_EQ(GraphicsContext::currentContext(), nullptr);
    EXPECT_THROW(BezierPath::bezierPathWithRect(makeRect(0, 0, 1, 1))->fill(), InternalInconsistencyException);
    EXPECT_THROW(Color::redColor()->set(), InternalInconsistencyException);
    EXPECT_THROW(drawAtPoint(*"x"_s, {0, 0}, nullptr), InternalInconsistencyException);
    EXPECT_THROW(GraphicsContext::restoreGraphicsState(), InternalInconsistencyException);
    EXPECT_THROW(Image::imageWithSize({1, 1})->unlockFocus(), InternalInconsistencyException);

    Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithPixelsWide(4, 4, true);
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    context->flushGraphics();
    // The context is still the current one, so it is the flush and not a missing context that
    // makes this raise.
    EXPECT_THROW(BezierPath::fillRect(makeRect(0, 0, 1, 1)), InternalInconsistencyException);
}

TEST(Bitmap, PixelsAndTheirErrors)
{
    EXPECT_THROW(BitmapImageRep::imageRepWithPixelsWide(0, 10, true), InvalidArgumentException);
    EXPECT_THROW(BitmapImageRep::imageRepWithPixelsWide(10, 40000, true), InvalidArgumentException);
    Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithPixelsWide(3, 2, true);
    EXPECT_EQ(bitmap->samplesPerPixel(), 4u);
    EXPECT_EQ(bitmap->bitsPerPixel(), 32u);
    EXPECT_TRUE(bitmap->hasAlpha());
    // Starts from 9 so that the zero found in the alpha sample must have been written by
    // getPixel(). A new bitmap with alpha is transparent.
    unsigned samples[4] = {9, 9, 9, 9};
    bitmap->getPixel(samples, 2, 1);
    EXPECT_EQ(samples[3], 0u);
    // Column 3 is the first one past the right edge of a bitmap 3 wide; the call before read the
    // last valid pixel.
    EXPECT_THROW(bitmap->getPixel(samples, 3, 0), RangeException);
    // A bitmap with alpha has four samples per pixel, and a span with room for three is refused
    // rather than partly filled.
    EXPECT_THROW(bitmap->getPixel(std::span<unsigned>(samples, 3), 0, 0), InvalidArgumentException);
    Ref<BitmapImageRep> opaque = BitmapImageRep::imageRepWithPixelsWide(3, 2, false);
    EXPECT_EQ(opaque->samplesPerPixel(), 3u);
    // Without alpha a new bitmap starts out opaque white.
    EXPECT_EQ(opaque->colorAtX(0, 0)->description()->utf8(), "NSDeviceRGBColorSpace 1 1 1 1");
}

TEST_F(CanvasTest, CompositingOperationAndAntialiasingAreSavedWithTheState)
{
    EXPECT_EQ(context_->compositingOperation(), CompositingOperation::SourceOver);
    EXPECT_TRUE(context_->shouldAntialias());
    GraphicsContext::saveGraphicsState();
    context_->setCompositingOperation(CompositingOperation::Copy);
    context_->setShouldAntialias(false);
    Color::redColor()->set();
    BezierPath::bezierPathWithOvalInRect(makeRect(40, 40, 120, 120))->fill();
    // Pixel (100, 159) is in the oval's top row, which the outline crosses. With antialiasing it
    // could be a blend, as in the same row of FilledOval; without it the pixel is either painted
    // or left alone.
    EXPECT_FALSE(isBlend(at(100, 159), Red));
    GraphicsContext::restoreGraphicsState();
    EXPECT_EQ(context_->compositingOperation(), CompositingOperation::SourceOver);
    EXPECT_TRUE(context_->shouldAntialias());
}
