// The design surface's modal mouse loops end when the window goes or another window takes the
// pointer (as a release at the last place), and what goes away under a loop (a selection frame, a
// removed carrier) lives until the loop is done. The sanitized build runs these too.

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/AnchorView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct LoopCase {
    std::string what;
    // Posts the press and one drag that starts the loop.
    std::function<void(DesignSurface&, UIElement& element)> start;
    // What the loop left when it ended after that one drag (the window may be gone).
    std::function<void(FBFormContentView&, UIElement& element)> check;
};

struct Interruption {
    std::string what;
    std::function<void(DesignSurface&, Window& other)> interrupt;
};

Point handleCentreOnForm(DesignSurface& surface, UIElement& element, int position)
{
    auto* frame = as<SelectedComponentCarrier>(surface.carrierOf(&element).superview());
    const Rect handle = surface.view().convertRectFromView(frame->anchorViews()[position]->frame(), frame);
    return makePoint(handle.midX(), handle.midY());
}

} // namespace

TEST(DesignSurfaceLoops, EveryLoopEndsWhenTheWindowGoesOrLosesThePointer)
{
    const LoopCase loops[] = {
        {"the rubber rectangle",
            [](DesignSurface& surface, UIElement&) {
                postMousePress(*surface.window, 150, 100);
                postMouseMove(*surface.window, 160, 110, Qt::LeftButton);
            },
            [](FBFormContentView& view, UIElement&) { EXPECT_FALSE(view.isSelecting()); }},
        {"moving the selection",
            [](DesignSurface& surface, UIElement&) {
                postMousePress(*surface.window, 30, 20);
                postMouseMove(*surface.window, 35, 20, Qt::LeftButton);
            },
            [](FBFormContentView&, UIElement& element) { EXPECT_EQ(element.anchorRect().origin, makePoint(15, 10)); }},
        {"resizing with a handle",
            [](DesignSurface& surface, UIElement& element) {
                surface.view().selectObject(&surface.carrierOf(&element));
                const Point handle = handleCentreOnForm(surface, element, 3);
                postMousePress(*surface.window, handle.x, handle.y);
                postMouseMove(*surface.window, handle.x + 5, handle.y, Qt::LeftButton);
            },
            // The release is applied where the pointer is, which only the desktop knows.
            [](FBFormContentView&, UIElement& element) { EXPECT_NE(element.anchorRect().size.width, 40); }},
        {"drawing a connection",
            [](DesignSurface& surface, UIElement&) {
                postMousePress(*surface.window, 30, 20, Qt::LeftButton, Qt::MetaModifier);
                postMouseMove(*surface.window, 30, 80, Qt::LeftButton);
                postMouseMove(*surface.window, 30, 90, Qt::LeftButton);
            },
            [](FBFormContentView&, UIElement& element) { EXPECT_EQ(element.potentialTarget(), nullptr); }},
    };
    const Interruption interruptions[] = {
        {"the window closes", [](DesignSurface& surface, Window&) { surface.window->close(); }},
        {"another window takes the pointer", [](DesignSurface&, Window& other) { other.makeKeyAndOrderFront(nullptr); }},
        {"the selection and its carriers go",
            [](DesignSurface& surface, Window&) {
                surface.view().cut(nullptr);
                surface.view().selectObject(nullptr);
                postMouseRelease(*surface.window, 35, 20);
            }},
    };
    for (const LoopCase& loop : loops)
        for (const Interruption& interruption : interruptions) {
            SCOPED_TRACE(loop.what + ", " + interruption.what);
            auto other = makeShownWindow(makeRect(450, 100, 100, 100));
            DesignSurface surface;
            surface.window->makeKeyAndOrderFront(nullptr);
            ASSERT_TRUE(runUntil([&] { return topLevelWidgetOfWindow(*surface.window)->isActiveWindow(); }));
            auto element = surface.addElement(makeRect(10, 10, 40, 20));
            surface.content().updateForDesign();
            Ref<FBFormContentView> view(&surface.view());
            bool interrupted = false;
            auto timer = make<Timer>(0.05, false, [&](Timer&) {
                interrupted = true;
                interruption.interrupt(surface, *other);
            });
            RunLoop::main().addTimer(*timer, EventTrackingRunLoopMode);
            loop.start(surface, *element);
            deliverPostedInput();
            timer->invalidate();
            EXPECT_TRUE(interrupted) << "the loop waited for more";
            loop.check(*view, *element);
            other->close();
        }
}
