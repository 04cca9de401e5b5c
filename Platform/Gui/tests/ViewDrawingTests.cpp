/*
 * Draws views that fill plain rectangles into bitmaps and into PDF data, and checks pixels, page
 * size and the redraw flag. The filling view counts its drawRect calls, so a test can also tell
 * that drawing took place. Most of the arithmetic turns view coordinates, with y upwards unless a
 * view is flipped, into bitmap rows, which run downwards from the top.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Fills a rectangle of its own coordinates with a colour.
class FillingView : public View {
    OBJECT_CLASS(FillingView)
public:
    FillingView() = default;
    // The fill is given in the view's own coordinates, apart from its frame. An empty fill makes a
    // view that only holds subviews.
    FillingView(Rect frame, bool flipped, Rect fill, Ref<Color> color) : View(frame), flipped_(flipped), fill_(fill), color_(std::move(color)) {}
    bool isFlipped() const override { return flipped_; }
    void drawRect(const Rect&) override
    {
        // Counted because showing a window may draw too, so tests compare counts instead of
        // expecting an exact number.
        ++draws;
        color_->set();
        BezierPath::fillRect(fill_);
    }
    int draws = 0;

private:
    bool flipped_ = false;
    Rect fill_;
    Ref<Color> color_;
};

// The samples come in the order red, green, blue, alpha, from 0 to 255, and y counts rows from the
// top.
std::array<unsigned, 4> pixelAt(const BitmapImageRep& bitmap, size_t x, size_t y)
{
    std::array<unsigned, 4> samples {};
    bitmap.getPixel(samples, x, y);
    return samples;
}

constexpr std::array<unsigned, 4> red {255, 0, 0, 255};
constexpr std::array<unsigned, 4> blue {0, 0, 255, 255};
// Zero alpha marks a pixel that no view painted, which tells bare background from a black fill.
constexpr std::array<unsigned, 4> clear {0, 0, 0, 0};

} // namespace

DEFINE_CLASS(FillingView, View);

TEST(ViewDrawing, ABitmapOfARectShowsWhatTheViewsDrawThere)
{
    auto window = makeShownWindow(makeRect(100, 100, 200, 150));
    // In content 150 high this covers columns 10 to 59 and rows 120 to 139, since 150 - 10 - 20 =
    // 120.
    auto redView = make<FillingView>(makeRect(10, 10, 50, 20), false, makeRect(0, 0, 50, 20), Color::redColor());
    // Paints nothing itself; it is there to place its child from the top.
    auto flipped = make<FillingView>(makeRect(100, 0, 100, 150), true, makeRect(0, 0, 0, 0), Color::redColor());
    // The same frame as the red view, but inside a flipped view that starts at x 100, so it covers
    // columns 110 to 159 and rows 10 to 29.
    auto blueChild = make<FillingView>(makeRect(10, 10, 50, 20), false, makeRect(0, 0, 50, 20), Color::blueColor());
    window->contentView()->addSubview(*redView);
    window->contentView()->addSubview(*flipped);
    flipped->addSubview(*blueChild);

    View& content = *window->contentView();
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    // One pixel per point is assumed by the cases below, so a different bitmap size stops the test
    // here.
    ASSERT_EQ(bitmap->pixelsWide(), 200u);
    ASSERT_EQ(bitmap->pixelsHigh(), 150u);
    content.cacheDisplayInRect(content.bounds(), *bitmap);

    // Rows count from the top: the red view's 20 rows end 10 points above the bottom, the blue
    // child's begin 10 points below the flipped view's top.
    struct Case {
        size_t x;
        size_t y;
        std::array<unsigned, 4> expected;
    };
    // The painted cases are opposite corners of each rectangle and most clear ones lie one pixel
    // outside, so a shift by a single row or column shows up.
    const Case cases[] = {
        {10, 120, red}, {59, 139, red}, {60, 139, clear}, {10, 140, clear}, {10, 119, clear},
        {110, 10, blue}, {159, 29, blue}, {110, 30, clear}, {109, 10, clear},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelAt(*bitmap, c.x, c.y), c.expected) << "pixel (" << c.x << ", " << c.y << ")";

    // A part of the view: the red view's lower half only.
    Ref<BitmapImageRep> part = content.bitmapImageRepForCachingDisplayInRect(makeRect(10, 10, 50, 10));
    content.cacheDisplayInRect(makeRect(10, 10, 50, 10), *part);
    EXPECT_EQ(pixelAt(*part, 0, 0), red);
    EXPECT_EQ(pixelAt(*part, 49, 9), red);
    window->close();
}

TEST(ViewDrawing, APDFOfARectIsOnePageOfItsSize)
{
    auto window = makeShownWindow(makeRect(100, 100, 200, 150));
    auto redView = make<FillingView>(makeRect(10, 10, 50, 20), false, makeRect(0, 0, 50, 20), Color::redColor());
    window->contentView()->addSubview(*redView);

    Ref<Data> pdf = window->contentView()->dataWithPDFInsideRect(makeRect(0, 0, 120, 80));
    // Built with an explicit length, because PDF data may contain zero bytes that would cut off a
    // C string.
    std::string text(reinterpret_cast<const char*>(pdf->bytes()), pdf->length());
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    // The page box has the size of the requested rectangle, 120 by 80, and not that of the 200 by
    // 150 content.
    EXPECT_NE(text.find("/MediaBox [0 0 120.000000 80.000000]"), std::string::npos);
    // Shows that making the PDF ran the drawRect of a subview inside the rectangle.
    EXPECT_GT(redView->draws, 0);
    window->close();
}

TEST(ViewDrawing, NeedsDisplayIsClearedByDrawing)
{
    auto window = makeShownWindow(makeRect(100, 100, 200, 150));
    auto view = make<FillingView>(makeRect(10, 10, 50, 20), false, makeRect(0, 0, 50, 20), Color::redColor());
    window->contentView()->addSubview(*view);
    view->setNeedsDisplay(true);
    // Taken after the view is marked, so only draws from here on count, not those made while the
    // window was being shown.
    int before = view->draws;

    view->displayIfNeeded();
    EXPECT_GT(view->draws, before);
    EXPECT_FALSE(view->needsDisplay());
    window->close();
}
