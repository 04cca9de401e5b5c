// Lines and glyphs filled through the kept glyph coverage against their outlines filled as paths:
// the same pixels within a few shades, at random offsets, scales and colours; rotated spaces
// and other compositing fill the outlines themselves, pixel for pixel.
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
