// Lines and glyphs filled through the kept glyph coverage against their outlines filled as paths,
// and figures stroked through their kept coverage against the same figures moved and stroked:
// the same pixels within a few shades, at random offsets, scales and colours, also when a figure
// differs from one drawn before in a single attribute; rotated spaces, other compositing and large
// figures are filled and stroked as before, pixel for pixel.
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/GlyphFilling.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const int glyphFillingOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

constexpr size_t Side = 160;

// Draws into a white image whose user space has y downwards at that scale and rotation, the
// anchor of user space at a pixel left of the middle.
Ref<BitmapImageRep> drawn(double scale, double degrees, Point anchor, const std::function<void()>& draw)
{
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(Side, Side, false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    Color::whiteColor()->setFill();
    BezierPath::fillRect(Rect {Point {}, Size {double(Side), double(Side)}});
    const double radians = degrees * M_PI / 180, c = std::cos(radians) * scale, s = std::sin(radians) * scale;
    const double x = Side / 4.0 - (c * anchor.x + s * anchor.y), y = Side / 2.0 - (s * anchor.x - c * anchor.y);
    context->concatTransform(AffineTransformStruct {c, s, s, -c, x, y});
    draw();
    context->flushGraphics();
    return bitmap;
}

// The outlines as one path turned upright at the baseline, filled in the fill colour.
void fillOutlines(const Font& font, const std::vector<Glyph>& glyphs, Point baselineOrigin)
{
    auto outline = BezierPath::bezierPath();
    double x = 0;
    for (Glyph glyph : glyphs) {
        font.appendOutlineOfGlyph(glyph, Point {x, 0}, *outline);
        x += font.advancementForGlyph(glyph).width;
    }
    auto upright = AffineTransform::transform();
    upright->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, baselineOrigin.x, baselineOrigin.y});
    outline->transformUsingAffineTransform(*upright);
    outline->fill();
}

struct Difference {
    unsigned most = 0;
    long inkA = 0, inkB = 0;
};

Difference differenceOf(const BitmapImageRep& a, const BitmapImageRep& b)
{
    Difference difference;
    for (size_t y = 0; y < Side; ++y) {
        for (size_t x = 0; x < Side; ++x) {
            unsigned pa[4] = {}, pb[4] = {};
            a.getPixel(pa, x, y);
            b.getPixel(pb, x, y);
            for (size_t channel = 0; channel < 3; ++channel) {
                difference.most = std::max(difference.most, static_cast<unsigned>(std::abs(int(pa[channel]) - int(pb[channel]))));
                difference.inkA += 255 - long(pa[channel]);
                difference.inkB += 255 - long(pb[channel]);
            }
        }
    }
    return difference;
}

Ref<BezierPath> polyline(std::vector<Point> points, double width, bool closed = false)
{
    auto path = BezierPath::bezierPath();
    path->appendBezierPathWithPoints(points);
    if (closed)
        path->closePath();
    path->setLineWidth(width);
    return path;
}

// A square root's sign over a radicand 14 wide: tick, down stroke, up stroke, bar.
Ref<BezierPath> rootSign() { return polyline({{0, 8.5}, {2.1, 8.5}, {4.2, 16.2}, {8.4, 1.2}, {22.6, 1.2}}, 1); }

// The figure moved by the offset, stroked as stroke() does.
void strokeMoved(const BezierPath& path, Point offset)
{
    auto moved = as<BezierPath>(path.copy());
    auto shift = AffineTransform::transform();
    shift->translateXBy(offset.x, offset.y);
    moved->transformUsingAffineTransform(*shift);
    moved->stroke();
}

void expectClose(const BitmapImageRep& repeated, const BitmapImageRep& stroked, const std::string& where, unsigned most = 16)
{
    const Difference difference = differenceOf(repeated, stroked);
    EXPECT_GT(difference.inkB, 0) << where;
    // The figure moves by at most 1/32 pixel: its edge pixels shade a few levels apart.
    EXPECT_LE(difference.most, most) << where;
    EXPECT_LE(std::abs(difference.inkA - difference.inkB), difference.inkB / 100 + 1) << where;
}

} // namespace

TEST(GlyphFilling, LinesAndGlyphsMatchTheirFilledOutlines)
{
    struct Case {
        const char* font;
        double size;
        const char* text; // empty: the glyph alone
        Glyph glyph;
    };
    const Case cases[] = {
        {"Helvetica", 12, "x+17=y", 0},
        {"Georgia-Italic", 9, "abcfgjk", 0},
        {"Helvetica", 23, "\xE2\x88\x91W%", 0},
        {"Symbol", 18, "", 229},
        {"Symbol", 30, "", 242},
    };
    std::mt19937 random(128);
    std::uniform_real_distribution<double> offset(0, 1);
    for (const Case& c : cases) {
        Ref<Font> font = Font::fontWithName(*String::withUTF8(c.font), c.size);
        ASSERT_TRUE(font) << c.font;
        const std::vector<Glyph> glyphs = *c.text ? font->glyphsForCharacters(*String::withUTF8(c.text)) : std::vector<Glyph> {c.glyph};
        for (double scale : {1.0, 2.0, 4.0, 2.5}) {
            for (const Ref<Color>& color : {Color::blackColor(), Color::blueColor()}) {
                const Point origin {offset(random), offset(random)};
                auto fast = drawn(scale, 0, Point {}, [&] {
                    color->setFill();
                    if (*c.text)
                        fillLineDownwards(*String::withUTF8(c.text), *font, origin);
                    else
                        fillGlyphDownwards(c.glyph, *font, origin);
                });
                auto filled = drawn(scale, 0, Point {}, [&] {
                    color->setFill();
                    fillOutlines(*font, glyphs, origin);
                });
                const Difference difference = differenceOf(*fast, *filled);
                const std::string where = std::string(c.font) + " " + c.text + " at " + std::to_string(scale) + "x";
                EXPECT_GT(difference.inkB, 0) << where;
                // The line moves by at most 1/32 pixel: its edge pixels shade a few levels apart.
                EXPECT_LE(difference.most, 16u) << where;
                EXPECT_LE(std::abs(difference.inkA - difference.inkB), difference.inkB / 100) << where;
            }
        }
    }
}

TEST(GlyphFilling, TurnedSpacesAndOtherCompositing)
{
    Ref<Font> font = Font::fontWithName(*"Georgia-Italic"_s, 20);
    ASSERT_TRUE(font);
    const Ref<String> text = "fx+y"_s;
    const Point origin {30.3, 60.7};
    // Rotations and copying fill the outlines themselves; a half turn is a scale the masks take
    // upside down.
    struct Case {
        double degrees;
        bool copying;
        unsigned most;
    };
    for (const Case& c : {Case {10, false, 0}, Case {90, false, 0}, Case {10, true, 0}, Case {0, true, 0}, Case {180, false, 16}}) {
        auto fill = [&](const std::function<void()>& draw) {
            return drawn(1.5, c.degrees, origin, [&] {
                if (c.copying)
                    GraphicsContext::currentContext()->setCompositingOperation(CompositingOperation::Copy);
                Color::redColor()->setFill();
                draw();
            });
        };
        auto fast = fill([&] { fillLineDownwards(*text, *font, origin); });
        auto filled = fill([&] { fillOutlines(*font, font->glyphsForCharacters(*text), origin); });
        const Difference difference = differenceOf(*fast, *filled);
        EXPECT_GT(difference.inkB, 0) << c.degrees;
        EXPECT_LE(difference.most, c.most) << c.degrees << (c.copying ? " copying" : "");
    }
}

TEST(GlyphFilling, ALineWithoutInkChangesNoPixel)
{
    // Filled after a large line on the same scratch image: a space covers nothing, and nothing of
    // what was filled before may come along with it.
    Ref<Font> font = Font::fontWithName(*"Helvetica"_s, 40);
    ASSERT_TRUE(font);
    for (const char* blank : {" ", "   "}) {
        auto line = [&](bool withBlank) {
            return drawn(2, 0, Point {}, [&] {
                Color::blackColor()->setFill();
                fillLineDownwards(*"W%"_s, *font, Point {1.3, 20.2});
                if (withBlank)
                    fillLineDownwards(*String::withUTF8(blank), *font, Point {5.1, 10.4});
            });
        };
        const Difference difference = differenceOf(*line(true), *line(false));
        EXPECT_GT(difference.inkB, 0);
        EXPECT_EQ(difference.most, 0u) << '"' << blank << '"';
    }
}

TEST(RepeatedStroke, FiguresMatchTheirStrokeWhereverTheyLand)
{
    struct Case {
        const char* name;
        std::function<Ref<BezierPath>()> figure;
    };
    const Case cases[] = {
        {"root sign", rootSign},
        {"closed triangle, width 2", [] { return polyline({{0, 0}, {20, 3}, {6, 14}}, 2, true); }},
        {"zigzag, round joins and caps", [] {
             auto path = polyline({{0, 0}, {5, 9}, {10, 0}, {15, 9}, {20, 0}}, 1.5);
             path->setLineJoinStyle(LineJoinStyle::Round);
             path->setLineCapStyle(LineCapStyle::Round);
             return path;
         }},
        {"bevelled square-capped hook", [] {
             auto path = polyline({{0, 12}, {0, 0}, {14, 2}}, 2.5);
             path->setLineJoinStyle(LineJoinStyle::Bevel);
             path->setLineCapStyle(LineCapStyle::Square);
             return path;
         }},
        {"hairline", [] { return polyline({{0, 0}, {18, 5}, {3, 11}}, 0); }},
        {"curve", [] {
             auto path = BezierPath::bezierPath();
             path->moveToPoint(Point {0, 10});
             path->curveToPoint(Point {20, 10}, Point {4, -4}, Point {16, -4});
             path->lineToPoint(Point {20, 16});
             return path;
         }},
    };
    std::mt19937 random(128);
    std::uniform_real_distribution<double> offset(0, 30);
    for (const Case& c : cases) {
        Ref<BezierPath> figure = c.figure();
        for (double scale : {1.0, 2.0, 2.5, 4.0}) {
            // Three places: the figure's coverage is made at the first and may be reused after.
            std::vector<Point> places;
            for (int place = 0; place < 3; ++place)
                places.push_back(Point {offset(random) * 2 / scale + (place % 2) * 0.5, offset(random) / scale + place * 10 / scale});
            for (const Ref<Color>& color : {Color::blackColor(), Color::blueColor()}) {
                auto repeated = drawn(scale, 0, Point {}, [&] {
                    color->setStroke();
                    for (const Point& place : places)
                        figure->strokeRepeated(place);
                });
                auto stroked = drawn(scale, 0, Point {}, [&] {
                    color->setStroke();
                    for (const Point& place : places)
                        strokeMoved(*figure, place);
                });
                expectClose(*repeated, *stroked, std::string(c.name) + " at " + std::to_string(scale) + "x");
            }
        }
    }
}

TEST(RepeatedStroke, AFigureDifferingInOneAttributeIsNotTakenForTheOneBefore)
{
    // Each variant is drawn where the root sign was drawn just before, at the same offset within
    // the pixel: any attribute the kept coverage did not tell apart would show the sign instead.
    struct Case {
        const char* name;
        std::function<void(BezierPath&)> change;
        bool blue;
    };
    const Case cases[] = {
        {"a point moved by 1/4", [](BezierPath&) {}, false},
        {"line width", [](BezierPath& path) { path.setLineWidth(1.5); }, false},
        {"join", [](BezierPath& path) { path.setLineJoinStyle(LineJoinStyle::Bevel); }, false},
        {"miter limit", [](BezierPath& path) { path.setMiterLimit(1.2); }, false},
        {"cap", [](BezierPath& path) { path.setLineCapStyle(LineCapStyle::Square); }, false},
        {"colour", [](BezierPath&) {}, true},
    };
    const Point place {-8.3, -5.3};
    for (const Case& c : cases) {
        Ref<BezierPath> variant = std::string(c.name) == "a point moved by 1/4"
            ? polyline({{0, 8.5}, {2.1, 8.5}, {4.2, 16.2}, {8.4, 1.2}, {22.85, 1.2}}, 1)
            : rootSign();
        c.change(*variant);
        auto draw = [&](const std::function<void()>& strokeVariant) {
            return drawn(4, 0, Point {}, [&] {
                Color::blackColor()->setStroke();
                rootSign()->strokeRepeated(place);
                Color::whiteColor()->setFill();
                BezierPath::fillRect(Rect {Point {-10, -10}, Size {100, 100}});
                (c.blue ? Color::blueColor() : Color::blackColor())->setStroke();
                strokeVariant();
            });
        };
        auto repeated = draw([&] { variant->strokeRepeated(place); });
        auto stroked = draw([&] { strokeMoved(*variant, place); });
        expectClose(*repeated, *stroked, c.name);
    }
}

TEST(RepeatedStroke, TurnedSpacesAndLargeFiguresAreStrokedAsBefore)
{
    struct Case {
        const char* name;
        Ref<BezierPath> figure;
        double scale;
        double degrees;
    };
    const Case cases[] = {
        {"turned a little", rootSign(), 2, 10},
        {"turned a quarter", rootSign(), 2, 90},
        {"beyond 256 pixels squared", polyline({{0, 0}, {70, 80}, {140, 0}}, 1), 2.5, 0},
    };
    for (const Case& c : cases) {
        auto repeated = drawn(c.scale, c.degrees, Point {}, [&] { c.figure->strokeRepeated(Point {12.3, 2.6}); });
        auto stroked = drawn(c.scale, c.degrees, Point {}, [&] { strokeMoved(*c.figure, Point {12.3, 2.6}); });
        expectClose(*repeated, *stroked, c.name, 0);
    }
}
