/*
 * Posts mouse and key input to shown windows and checks which view gets it, in what order and at
 * which point. One view answers a press with its own event loop inside mouseDown, so its log shows
 * what that loop takes and what waits until it returns. The other view logs what its tracking area
 * reports. The tests queue their input first and then deliver it in one go, so a loop finds the
 * rest of the gesture already waiting. The last test queues a press alone and lets a timer
 * interrupt the loop.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/TrackingArea.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPointF>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One logged event. The defaulted equality lets a test compare a whole log at once, which checks
// order and locations as well as names.
struct Happening {
    std::string what;
    Point location;
    bool operator==(const Happening&) const = default;
};

// Lets gtest print a readable log on a mismatch. It has to stay in the namespace of Happening,
// where the lookup by argument type finds it.
std::ostream& operator<<(std::ostream& stream, const Happening& happening)
{
    return stream << happening.what << " (" << happening.location.x << ", " << happening.location.y << ")";
}

// A flipped view whose mouse down follows the gesture with its own loop, as design surfaces do.
class TrackingView : public View {
    OBJECT_CLASS(TrackingView)
public:
    TrackingView() = default;
    TrackingView(Rect frame, uint64_t mask) : View(frame), mask_(mask) {}

    // With y counted from the top and the view filling the content, a logged point equals the
    // posted pixel: (20, 15) is logged as (20, 15).
    bool isFlipped() const override { return true; }
    // Needed for the key that the first test expects in keyDown once the loop has ended.
    bool acceptsFirstResponder() override { return true; }

    void mouseDown(Event* event) override
    {
        record("down", *event);
        // A press delivered here while the loop still runs is logged but must not start a second
        // loop inside the first.
        if (tracking_)
            return;
        tracking_ = true;
        // Events outside the mask are not returned here and wait for normal delivery after
        // mouseDown returns. A null event ends the loop too.
        while (Ref<Event> next = window()->nextEventMatchingMask(mask_)) {
            // Tested before the general logging, so Escape appears as "escape" and not as "key in
            // loop".
            if (next->type() == EventType::KeyDown && next->keyCode() == KeyCodeEscape) {
                record("escape", *next);
                break;
            }
            record(nameOf(next->type()) + " in loop", *next);
            // Ends a drag loop. With a mask that leaves out releases this is never reached, and
            // the loop needs Escape or a double click to end.
            if (next->type() == EventType::LeftMouseUp)
                break;
            // A single click keeps the loop going: in the second test the press at (60, 40) is
            // logged and the loop still takes the key after it.
            if (next->type() == EventType::LeftMouseDown && next->clickCount() >= 2)
                break;
        }
        // Reached from each break and from a null event, so the next press can start a new loop.
        tracking_ = false;
    }
    void mouseUp(Event* event) override { record("up", *event); }
    void keyDown(Event* event) override { record("key " + event->characters()->utf8(), *event); }

    std::vector<Happening> happenings;

private:
    static std::string nameOf(EventType type)
    {
        switch (type) {
        case EventType::LeftMouseDragged: return "drag";
        case EventType::LeftMouseUp: return "up";
        case EventType::LeftMouseDown: return "click";
        case EventType::MouseMoved: return "move";
        case EventType::KeyDown: return "key";
        default: return "other";
        }
    }
    void record(const std::string& what, Event& event)
    {
        // Key events are logged at (0, 0), which matches the empty braces in the expected lists.
        // For the others, nullptr as the source view means window coordinates.
        Point location = event.isKeyEvent() ? Point {} : convertPointFromView(event.locationInWindow(), nullptr);
        happenings.push_back({what, location});
    }

    uint64_t mask_ = 0;
    bool tracking_ = false;
};

// Reports its tracking area's enters, exits and moves.
class HoverView : public View {
    OBJECT_CLASS(HoverView)
public:
    HoverView() = default;
    explicit HoverView(Rect frame) : View(frame) {}
    // These handlers log names without points, because the test that uses them checks only the
    // sequence.
    void mouseEntered(Event* event) override { happenings.push_back("entered"); }
    void mouseExited(Event* event) override { happenings.push_back("exited"); }
    void mouseMoved(Event* event) override { happenings.push_back("moved"); }
    std::vector<std::string> happenings;
};

// Each event type has its own bit. These two give 0x44, bits 2 and 6, and the three below give
// 0x422, bits 1, 5 and 10.
constexpr uint64_t upAndDragMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
constexpr uint64_t downMoveAndKeyMask
    = eventMaskFromType(EventType::LeftMouseDown) | eventMaskFromType(EventType::MouseMoved) | eventMaskFromType(EventType::KeyDown);

} // namespace

DEFINE_CLASS(TrackingView, View);
DEFINE_CLASS(HoverView, View);

TEST(Tracking, ALoopTakesDragsAndTheReleaseWhileOtherInputWaitsInOrder)
{
    // Checked first, since a different mask would make the loop take other events and the expected
    // list would no longer apply.
    ASSERT_EQ(upAndDragMask, 0x44u);
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto view = make<TrackingView>(makeRect(0, 0, 200, 100), upAndDragMask);
    window->setContentView(view.get());

    postMousePress(*window, 10, 10);
    // The held left button makes this a drag; without it the event would be a plain move, which
    // this mask leaves out.
    postMouseMove(*window, 20, 15, Qt::LeftButton);
    // Posted between two drags but outside the mask, so it must reach keyDown only after the
    // release has ended the loop.
    postKey(*window, Qt::Key_X, Qt::NoModifier, "x");
    postMouseMove(*window, 30, 20, Qt::LeftButton);
    postMouseRelease(*window, 40, 25);
    deliverPostedInput();

    std::vector<Happening> expected {
        {"down", {10, 10}},
        {"drag in loop", {20, 15}},
        {"drag in loop", {30, 20}},
        {"up in loop", {40, 25}},
        {"key x", {}},
    };
    EXPECT_EQ(view->happenings, expected);
    window->close();
}

TEST(Tracking, ALoopOfMovesClicksAndKeysLeavesTheReleasesForAfterwards)
{
    ASSERT_EQ(downMoveAndKeyMask, 0x422u);
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto view = make<TrackingView>(makeRect(0, 0, 200, 100), downMoveAndKeyMask);
    window->setContentView(view.get());

    postMousePress(*window, 10, 10);
    postMouseRelease(*window, 10, 10);
    // No button is passed, so this arrives as a move, which the mask includes, and not as a drag.
    postMouseMove(*window, 50, 40);
    postMousePress(*window, 60, 40);
    postMouseRelease(*window, 60, 40);
    postKey(*window, Qt::Key_A, Qt::NoModifier, "a");
    // Nothing else in this input ends the loop. The two releases, passed over until now, then
    // arrive in the order they were posted, each with its own location.
    postKey(*window, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    deliverPostedInput();

    std::vector<Happening> expected {
        {"down", {10, 10}},
        {"move in loop", {50, 40}},
        {"click in loop", {60, 40}},
        {"key in loop", {}},
        {"escape", {}},
        {"up", {10, 10}},
        {"up", {60, 40}},
    };
    EXPECT_EQ(view->happenings, expected);
    window->close();
}

TEST(Tracking, TrackingAreasReportEnteringMovingAndLeaving)
{
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto view = make<HoverView>(makeRect(10, 10, 50, 20));
    window->contentView()->addSubview(*view);
    // The area is active whether or not the window is key, and it names the view as owner, so the
    // reports go to the handlers of HoverView.
    auto area = make<TrackingArea>(view->bounds(), TrackingMouseEnteredAndExited | TrackingMouseMoved | TrackingActiveAlways, view.get(), nullptr);
    view->addTrackingArea(*area);

    // The view covers pixels x 10 to 59 and y 70 to 89 of the 100 high content.
    for (QPointF pixel : {QPointF(5, 5), QPointF(20, 80), QPointF(30, 75), QPointF(100, 50), QPointF(110, 50)})
        postMouseMove(*window, pixel.x(), pixel.y());
    deliverPostedInput();

    // The point (5, 5) is outside and reports nothing, (20, 80) gives "entered" and "moved", (30,
    // 75) gives "moved", (100, 50) gives "exited", and (110, 50) is outside again.
    EXPECT_EQ(view->happenings, (std::vector<std::string> {"entered", "moved", "moved", "exited"}));
    window->close();
}

TEST(Tracking, ALoopEndsWithAReleaseWhenItsWindowClosesOrLosesThePointer)
{
    struct Case {
        const char* name;
        std::function<void(Window& window, Window& other)> interrupt;
        bool staysVisible;
    };
    const Case cases[] = {
        {"the window closes", [](Window& window, Window&) { window.close(); }, false},
        {"another window takes the pointer", [](Window&, Window& other) { other.makeKeyAndOrderFront(nullptr); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = makeShownWindow(makeRect(400, 100, 200, 100));
        auto window = makeShownWindow(makeRect(100, 100, 200, 100));
        // The window must be active before the press, so that bringing the other one forward
        // really takes something away from it.
        ASSERT_TRUE(runUntil([&] { return topLevelWidgetOfWindow(*window)->isActiveWindow(); }));
        auto view = make<TrackingView>(makeRect(0, 0, 200, 100), upAndDragMask);
        window->setContentView(view.get());
        // Fires once, 0.05 seconds in, while mouseDown is still waiting. The lambda refers to
        // locals of this pass, so delivery has to finish within the pass.
        auto interruption = make<Timer>(0.05, false, [&](Timer&) { c.interrupt(*window, *other); });
        // The loop in mouseDown waits in the event tracking mode, so a timer added only for
        // another mode would not fire and the loop would go on waiting.
        RunLoop::main().addTimer(*interruption, EventTrackingRunLoopMode);

        // No release is posted, so the "up in loop" expected below can come only from the
        // interruption.
        postMousePress(*window, 10, 10);
        deliverPostedInput();

        // One entry for the press and one for the release. This is an assertion because the next
        // line reads the second entry.
        ASSERT_EQ(view->happenings.size(), 2u);
        EXPECT_EQ(view->happenings[1].what, "up in loop");
        EXPECT_EQ(window->isVisible(), c.staysVisible);
        other->close();
        // In the first case the timer has already closed this window, so here close must also cope
        // with a closed window.
        window->close();
    }
}
