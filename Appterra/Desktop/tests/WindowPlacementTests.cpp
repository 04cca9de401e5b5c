/*
 * Checks where FBApplication::positionNewWindow puts a new window, given the windows already open.
 * Each case opens its own windows, places a 400 by 300 window, compares its origin and unchanged
 * size, and closes everything so that the next case starts without them. The expected numbers hold
 * for a visible screen area of 1440 by 877, which is asserted first.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct OpenWindow {
    Rect frame;
    bool visible = true;
    bool panel = false;
};

Ref<Window> windowWithFrame(const OpenWindow& open)
{
    Ref<Window> window = open.panel ? Ref<Window>(make<Panel>(makeRect(0, 0, 100, 100), TitledWindowMask))
                                    : make<Window>(makeRect(0, 0, 100, 100), TitledWindowMask);
    window->setReleasedWhenClosed(false);
    window->setFrame(open.frame, false);
    if (open.visible)
        window->orderFront(nullptr);
    return window;
}

} // namespace

TEST(WindowPlacement, NewWindowsCascadeFromTheRightMostWindowOrGoNearTheTopLeft)
{
    desktopApplication();
    auto screen = Screen::mainScreen();
    ASSERT_TRUE(screen);
    Rect visible = screen->visibleFrame();
    ASSERT_EQ((std::vector<double> {visible.origin.x, visible.origin.y, visible.size.width, visible.size.height}),
        (std::vector<double> {0, 0, 1440, 877}))
        << "the tests' offscreen screen (fixtures/screen.json) is not in use";

    // The 577 is the visible height of 877 less the new frame's height of 300.
    const Point topLeft {80, 577.0 / 1.1};
    struct Case {
        const char* name;
        std::vector<OpenWindow> open;
        Point expected;
    };
    // The reference is the window with the greatest left edge, not right edge: of 100, 300 and 200
    // it is 300, although the first window reaches further right. The new left edge is 80 further
    // right and the new top 60 lower: (100, 300, 600, 500) gives x = 180 and y = 300 + 500 - 60 -
    // 300 = 440. From 1000 the frame would end at 1080 + 400 = 1480, past 1440, so the fallback
    // applies.
    const Case cases[] = {
        {"one document window", {{makeRect(100, 300, 600, 500)}}, {180, 440}},
        {"no other window", {}, topLeft},
        {"the right-most of several", {{makeRect(100, 300, 600, 500)}, {makeRect(300, 100, 300, 600)}, {makeRect(200, 0, 100, 100)}}, {380, 340}},
        {"on equal edges the first made", {{makeRect(250, 200, 300, 500)}, {makeRect(250, 100, 300, 500)}}, {330, 340}},
        {"the cascaded frame would leave the screen", {{makeRect(1000, 300, 400, 500)}}, topLeft},
        {"the cascaded frame would drop below the screen", {{makeRect(100, 0, 400, 200)}}, topLeft},
        {"left edges at 0 or less are never the reference", {{makeRect(0, 300, 600, 500)}, {makeRect(-50, 300, 600, 500)}}, topLeft},
        {"hidden windows are not the reference", {{makeRect(100, 300, 600, 500)}, {makeRect(500, 300, 300, 500), false}}, {180, 440}},
        {"panels never become main", {{makeRect(100, 300, 600, 500)}, {makeRect(500, 300, 300, 500), true, true}}, {180, 440}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<Window>> windows;
        for (const auto& open : c.open)
            windows.push_back(windowWithFrame(open));
        auto placed = make<Window>(makeRect(0, 0, 100, 100), TitledWindowMask);
        placed->setReleasedWhenClosed(false);
        // No case expects this origin, so a call that moved nothing would fail.
        placed->setFrame(makeRect(700, 10, 400, 300), false);
        FBApplication::positionNewWindow(placed.get());
        EXPECT_EQ(placed->frame().origin.x, c.expected.x);
        EXPECT_DOUBLE_EQ(placed->frame().origin.y, c.expected.y);
        EXPECT_EQ(placed->frame().size.width, 400);
        EXPECT_EQ(placed->frame().size.height, 300);
        for (auto& window : windows)
            window->close();
        placed->close();
    }
    EXPECT_NEAR(topLeft.y, 524.5454, 0.0001);
    FBApplication::positionNewWindow(nullptr);
}
