// What a person sees: a real window on an X display, grabbed from the X server as PNG and checked
// pixel by pixel; and keys posted to the display as another program receives them. Run under Xvfb (.ci/run):
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/PlatformGuiScreenshot
// The source ends in .cc so that neither the library's nor the offscreen tests' glob takes it in.

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/Slider.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Events/KeyEventPosting.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A view that fills its bounds with one colour and counts its paints, so that a test can wait for
// the first paint before it looks for the colour on the screen. With a null colour it fills
// nothing but still counts, which makes it a plain container for other views.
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
        // The fill covers bounds() and not the rectangle passed in, so the expected pixels follow
        // from the frame alone, whichever part is asked to repaint.
        color_->set();
        BezierPath::fillRect(bounds());
    }
    int draws = 0;

private:
    Ref<Color> color_;
    bool flipped_ = false;
};

// Runs the main run loop in short passes until the time is up. The limit is read between passes,
// so the last pass may end a little after it; the steady clock keeps a change of the system time
// from stretching or cutting the wait.
void runFor(double seconds)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < limit)
        RunLoop::main().runOnce(0.05);
}

// Exact matches without tolerance: they suit solid fills whose edges lie on whole pixels, where no
// blended pixel arises. Smoothed text needs the looser isReddish.
bool isRed(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0; }
bool isBlue(QRgb pixel) { return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 255; }

// Whether the colour fills exactly the rectangle of pixels: everything inside has it, and the
// pixels just outside each edge do not.
::testing::AssertionResult fillsExactly(const QImage& image, QRect rect, bool (*hasColor)(QRgb))
{
    // QRect's right() and bottom() are the last pixels inside, hence the <=. For the corners (110,
    // 638) and (159, 657) this reads 50 by 20 pixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!hasColor(image.pixel(x, y)))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") inside is " << std::hex << image.pixel(x, y);
        }
    }
    // Reads one pixel beyond the edges, so the rectangle must keep at least one pixel's distance
    // from the image's border. For rows 638 to 657 these are rows 637 and 658. The four diagonal
    // neighbours of the corners are not looked at.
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
    // Asked before the application is created, since that needs the display; GTEST_SKIP returns
    // from the test.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    Application& application = Application::sharedApplication();
    // On another Qt platform, such as offscreen, the windows would not be on the X server whose
    // screen is grabbed below.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // The expected rows depend on this height: window frames count from the bottom of the screen,
    // pixels from the top. The content's top row is 768 - (100 + 150) = 518 and its bottom edge
    // 768 - 100 = 668.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().height(), 768);

    auto window = make<Window>(makeRect(100, 100, 200, 150), TitledWindowMask | ClosableWindowMask);
    auto red = make<ColoredView>(makeRect(10, 10, 50, 20), Color::redColor(), false);
    // Colourless, so it is there only to turn the y axis for its child: blue has the same frame as
    // red, and the two land at different heights only because blue's parent is flipped.
    auto flipped = make<ColoredView>(makeRect(100, 0, 100, 150), nullptr, true);
    auto blue = make<ColoredView>(makeRect(10, 10, 50, 20), Color::blueColor(), false);
    window->contentView()->addSubview(*red);
    window->contentView()->addSubview(*flipped);
    flipped->addSubview(*blue);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_EQ(application.keyWindow(), window.get());

    // Waits for the first paint of both views instead of a fixed time; the ten seconds only bound
    // a run in which nothing is ever drawn.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((red->draws == 0 || blue->draws == 0) && std::chrono::steady_clock::now() < limit)
        RunLoop::main().runOnce(0.05);
    ASSERT_GT(blue->draws, 0);
    // The X server shows what was flushed once the paint events have been handled.
    runFor(0.3);

    // Window 0 stands for the whole screen, so the image's coordinates are screen pixels.
    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string path = std::string(TEST_BINARY_DIR) + "/screenshot.png";
    ASSERT_TRUE(screen.save(QString::fromStdString(path), "PNG")) << path;
    // The checks read the file back, so the pixels tested are those of the PNG left behind for a
    // person to look at.
    QImage saved(QString::fromStdString(path));
    // Must hold before pixels are read by position. It also fails when the file could not be
    // loaded, as a null image has no size.
    ASSERT_EQ(saved.size(), QSize(1024, 768));

    // Red is unflipped: x runs from 100 + 10 = 110 to 159, and its bottom edge lies 10 above 668,
    // so its 20 rows are 638 to 657.
    EXPECT_TRUE(fillsExactly(saved, QRect(QPoint(110, 638), QPoint(159, 657)), isRed));
    // Blue counts from the top left of the flipped view: x starts at 100 + 100 + 10 = 210, and y
    // at 518 + 10 = 528.
    EXPECT_TRUE(fillsExactly(saved, QRect(QPoint(210, 528), QPoint(259, 547)), isBlue));
    window->close();
}

namespace {

// How many pixels of the rectangle are dark (text, outlines, marks) or red.
int countPixels(const QImage& image, QRect rect, bool (*kind)(QRgb))
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += kind(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// Measures brightness, not hue: qGray weighs red 11, green 16 and blue 5 parts in 32, so pure red
// (87) and pure blue (39) count as dark, while pure green (127) does not.
bool isDark(QRgb pixel) { return qGray(pixel) < 110; }
// Leaves room for smoothed glyph edges: pure red blended over white passes from about two thirds
// coverage on, where green and blue fall below 90.
bool isReddish(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

} // namespace

TEST(Screenshot, ControlsShowTheirValuesWhereTheirFramesSay)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    Application::sharedApplication();
    // Content (500, 100, 420, 340): a content point (x, y) from its top left is screen pixel
    // (500 + x, 328 + y).
    auto window = make<Window>(makeRect(500, 100, 420, 340), TitledWindowMask | ClosableWindowMask);
    View& content = *window->contentView();

    auto label = make<TextField>(makeRect(10, 305, 80, 22));
    // With editing, selection, bezel and background off, the field shows bare text, so the dark
    // pixels counted in its frame can be taken over the full frame.
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(*"Name:"_s);
    auto field = make<TextField>(makeRect(95, 305, 150, 24));
    field->setStringValue(*"M\u00fcller"_s);
    auto secret = make<SecureTextField>(makeRect(255, 305, 150, 24));
    secret->setStringValue(*"geheim"_s);
    auto box = make<Button>(makeRect(10, 275, 120, 22));
    box->setButtonType(SwitchButton);
    box->setTitle(*"Aktiv"_s);
    box->setState(OnState);
    auto push = make<Button>(makeRect(305, 270, 100, 30));
    push->setTitle(*"Sichern"_s);
    // The prototype gives the matrix's cells their radio type; the titles differ by row and are
    // therefore set on the cells afterwards.
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    auto radios = make<Matrix>(makeRect(10, 200, 120, 62), RadioModeMatrix, prototype.get(), 3, 1);
    radios->setCellSize(Size {120, 20});
    const char* titles[] = {"Herr", "Frau", "Firma"};
    for (long row = 0; row < 3; ++row)
        radios->cellAtRowColumn(row, 0)->setTitle(*String::withUTF8(titles[row]));
    radios->selectCellAtRowColumn(1, 0);
    auto popUp = make<PopUpButton>(makeRect(140, 235, 140, 26), false);
    popUp->addItemsWithTitles({"Rechnung"_s, "Gutschrift"_s});
    auto combo = make<ComboBox>(makeRect(140, 200, 140, 26));
    combo->addItemsWithObjectValues({"Berlin"_s, "Bremen"_s});
    combo->setStringValue(*"Bremen"_s);
    auto slider = make<Slider>(makeRect(290, 235, 120, 24));
    slider->setDoubleValue(0.7);
    auto progress = make<ProgressIndicator>(makeRect(290, 205, 120, 16));
    progress->setIndeterminate(false);
    progress->setDoubleValue(40);

    auto tabs = make<TabView>(makeRect(10, 10, 400, 180));
    auto scroll = make<ScrollView>(makeRect(0, 0, 396, 154));
    scroll->setHasVerticalScroller(true);
    scroll->setBorderType(LineBorder);
    // Taller than the scroll view (400 against 154), so there is something to scroll, and narrower
    // (379 against 396), which leaves room for the vertical scroller.
    auto textView = make<TextView>(makeRect(0, 0, 379, 400));
    textView->setFont(Font::fontWithName(*"Helvetica"_s, 18).get());
    textView->setString(*"Rot und schwarz"_s);
    // The range covers "Rot", the first three characters, and so needs the string to be set
    // already. The rest keeps its colour, which lets the test tell the run from the remaining
    // text.
    textView->textStorage().addAttribute(*String::withUTF8(ForegroundColorAttributeName), Color::colorWithDeviceRed(1, 0, 0, 1).get(), Range {0, 3});
    scroll->setDocumentView(textView.get());
    auto notes = make<TabViewItem>("notes"_s.get());
    notes->setLabel(*"Notizen"_s);
    notes->setView(scroll.get());
    auto other = make<TabViewItem>("other"_s.get());
    other->setLabel(*"Weiteres"_s);
    other->setView(make<View>().get());
    tabs->addTabViewItem(*notes);
    tabs->addTabViewItem(*other);

    for (View* view : std::initializer_list<View*> {label.get(), field.get(), secret.get(), box.get(), push.get(), radios.get(),
             popUp.get(), combo.get(), slider.get(), progress.get(), tabs.get()})
        content.addSubview(*view);
    window->makeKeyAndOrderFront(nullptr);
    // A fixed wait, since these controls have no paint counter to poll as ColoredView does.
    runFor(1.0);

    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string path = std::string(TEST_BINARY_DIR) + "/controls-screenshot.png";
    ASSERT_TRUE(screen.save(QString::fromStdString(path), "PNG")) << path;

    // Turns a content frame into screen pixels by measuring its top edge from the content's bottom
    // row. The pop-up's frame (140, 235, 140, 26) has maxY 261, so it becomes x 640, y 668 - 261 =
    // 407, with its size unchanged.
    auto onScreen = [](const Rect& frame) {
        // Frames here are in the unflipped content of height 340.
        return QRect(500 + static_cast<int>(frame.minX()), 328 + 340 - static_cast<int>(frame.maxY()), static_cast<int>(frame.size.width),
            static_cast<int>(frame.size.height));
    };
    EXPECT_GT(countPixels(screen, onScreen(label->frame()), isDark), 20) << "the label's text";
    // Three pixels are cut from the sides so that the field's own outline cannot make up the count
    // when the text is missing.
    EXPECT_GT(countPixels(screen, onScreen(field->frame()).adjusted(3, 3, -3, -3), isDark), 20) << "the field's text";
    EXPECT_GT(countPixels(screen, onScreen(radios->frame()), isDark), 60) << "three radio buttons with titles";
    // The text view shows its first run red at the top of the first page, nothing red below.
    EXPECT_GT(countPixels(screen, onScreen(makeRect(12, 150, 380, 26)), isReddish), 20) << "the red run of the text view";
    // The rectangle covers rows 596 to 655, far below the single line of text, so a red that
    // spread beyond its run or over the page would be found here.
    EXPECT_EQ(countPixels(screen, onScreen(makeRect(12, 12, 380, 60)), isReddish), 0) << "nothing red at the bottom of the page";
    // The right side loses 24 columns, so what is drawn at that end of the button does not count
    // as title text.
    EXPECT_GT(countPixels(screen, onScreen(popUp->frame()).adjusted(4, 4, -24, -4), isDark), 20) << "the pop-up's chosen item";
    window->close();
}

// A key posted to the desktop reaches another program on the display: a python3-xlib client that
// grabbed Super+T (the platform's Control-T) on the root window hears the key go down with the
// modifier held and come up again; the modifier is let go afterwards.
TEST(Screenshot, PostedKeysReachAProgramThatGrabbedThem)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    Application::sharedApplication();
    // An X key grab matches the exact modifier state, so the client grabs the key four times, with
    // and without Lock and Mod2; otherwise a lock that is on would hide the key. The sync before
    // "ready" makes sure the server has the grabs before a key is posted, and the flushes matter
    // because output to a pipe is buffered. The program uses double quotes only, as the shell
    // holds it in single ones.
    const char* client = R"(/usr/bin/python3 -c '
import select, sys, time
from Xlib import X, XK, display
shown = display.Display()
root = shown.screen().root
t = shown.keysym_to_keycode(XK.string_to_keysym("t"))
for extra in (0, X.LockMask, X.Mod2Mask, X.LockMask | X.Mod2Mask):
    root.grab_key(t, X.Mod4Mask | extra, True, X.GrabModeAsync, X.GrabModeAsync)
shown.sync()
print("ready", flush=True)
deadline = time.time() + 20
while time.time() < deadline:
    if not shown.pending_events():
        select.select([shown], [], [], 0.2)
        continue
    event = shown.next_event()
    if event.type == X.KeyPress and event.detail == t:
        print("down" + (" with Super" if event.state & X.Mod4Mask else ""), flush=True)
    elif event.type == X.KeyRelease and event.detail == t:
        print("up", flush=True)
        break
' 2>&1)";
    FILE* grabbing = popen(client, "r");
    ASSERT_TRUE(grabbing);
    std::array<char, 256> line {};
    ASSERT_TRUE(fgets(line.data(), line.size(), grabbing)) << "the client did not start";
    // Blocks further posting until the grabs stand. Since the client's error output is joined to
    // its normal output, a Python error appears here in place of "ready".
    ASSERT_EQ(std::string(line.data()), "ready\n");

    const uint16_t t = 0x11;
    EXPECT_TRUE(postKeyEventToDesktop(t, true, ControlKeyMask));
    EXPECT_TRUE(postKeyEventToDesktop(t, false, ControlKeyMask));
    EXPECT_TRUE(postKeyEventToDesktop(56, false, 0));
    std::string heard;
    // Ends when the client closes its output: after it heard the key come up, or after its own
    // limit of 20 seconds, so a lost key fails the comparison below instead of hanging the test.
    while (fgets(line.data(), line.size(), grabbing))
        heard += line.data();
    pclose(grabbing);
    EXPECT_EQ(heard, "down with Super\nup\n");
    EXPECT_FALSE(postKeyEventToDesktop(0x3f, true, 0)) << "a key code without a key posts nothing";
}
