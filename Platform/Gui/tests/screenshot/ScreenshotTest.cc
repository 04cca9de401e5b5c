// What a person sees: a real window on an X display, grabbed from the X server as PNG and checked
// pixel by pixel. Run under Xvfb (.ci/run):
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/PlatformGuiScreenshot
// The source ends in .cc so that neither the library's nor the offscreen tests' glob takes it in.

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

class ColoredView : public View {
    OBJECT_CLASS(ColoredView)
public:
    ColoredView() = default;
    ColoredView(Rect frame, Ref<Color> color, bool flipped) : View(frame), color_(std::move(color)), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }
    void drawRect(const Rect&) override
    {
        ++draws;
        if (!color_)
            return;
        color_->set();
        BezierPath::fillRect(bounds());
    }
    int draws = 0;

private:
    Ref<Color> color_;
    bool flipped_ = false;
};

void runFor(double seconds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < limit)
        RunLoop::main().runOnce(0.05);
}

bool isRed(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0; }
bool isBlue(QRgb pixel) { return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 255; }

// Whether the colour fills exactly the rectangle of pixels: everything inside has it, and the
// pixels just outside each edge do not.
::testing::AssertionResult fillsExactly(const QImage& image, QRect rect, bool (*hasColor)(QRgb))
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!hasColor(image.pixel(x, y)))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") inside is " << std::hex << image.pixel(x, y);
        }
    }
    for (int x = rect.left(); x <= rect.right(); ++x) {
        if (hasColor(image.pixel(x, rect.top() - 1)) || hasColor(image.pixel(x, rect.bottom() + 1)))
            return ::testing::AssertionFailure() << "the colour spills over the top or bottom edge at x " << x;
    }
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (hasColor(image.pixel(rect.left() - 1, y)) || hasColor(image.pixel(rect.right() + 1, y)))
            return ::testing::AssertionFailure() << "the colour spills over the left or right edge at y " << y;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

DEFINE_CLASS(ColoredView, View);

TEST(Screenshot, AWindowShowsItsViewsWhereTheirFramesSay)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    Application& application = Application::sharedApplication();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().height(), 768);

    auto window = make<Window>(makeRect(100, 100, 200, 150), TitledWindowMask | ClosableWindowMask);
    auto red = make<ColoredView>(makeRect(10, 10, 50, 20), Color::redColor(), false);
    auto flipped = make<ColoredView>(makeRect(100, 0, 100, 150), nullptr, true);
    auto blue = make<ColoredView>(makeRect(10, 10, 50, 20), Color::blueColor(), false);
    window->contentView()->addSubview(*red);
    window->contentView()->addSubview(*flipped);
    flipped->addSubview(*blue);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_EQ(application.keyWindow(), window.get());

    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((red->draws == 0 || blue->draws == 0) && std::chrono::steady_clock::now() < limit)
        RunLoop::main().runOnce(0.05);
    ASSERT_GT(blue->draws, 0);
    // The X server shows what was flushed once the paint events have been handled.
    runFor(0.3);

    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string path = std::string(TEST_BINARY_DIR) + "/screenshot.png";
    ASSERT_TRUE(screen.save(QString::fromStdString(path), "PNG")) << path;
    QImage saved(QString::fromStdString(path));
    ASSERT_EQ(saved.size(), QSize(1024, 768));

    EXPECT_TRUE(fillsExactly(saved, QRect(QPoint(110, 638), QPoint(159, 657)), isRed));
    EXPECT_TRUE(fillsExactly(saved, QRect(QPoint(210, 528), QPoint(259, 547)), isBlue));
    window->close();
}
