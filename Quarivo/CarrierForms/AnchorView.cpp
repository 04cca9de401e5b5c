/*
 * Draws one selection handle and runs its resize drag in its own event loop. mouseDown records the
 * starting anchor, pointer and handle origin, then pulls mouse events from the window until the
 * release. Each event it accepts works out the size from those starting values, so rounding or
 * skipped events do not add up, then lays out the carrier and redraws. One change notification
 * follows the loop, only if an event was applied.
 */
#include "Quarivo/CarrierForms/AnchorView.h"

#include "Desivo/Components/UIElement.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"

#include <algorithm>
#include <chrono>

DEFINE_CLASS(AnchorView, View, );

namespace {

constexpr double resizeInterval = 0.2;
constexpr uint64_t handleTrackingMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);

double steadySeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

AnchorView::Clock& handleClock()
{
    // One clock serves all handles; setClock replaces it through the returned reference.
    static AnchorView::Clock clock = steadySeconds;
    return clock;
}

// Position 4, the corner, passes both tests, so it changes width and height together.
bool resizesWidth(int32_t position) { return position == 3 || position == 4; }
bool resizesHeight(int32_t position) { return position == 4 || position == 5; }

} // namespace

AnchorView::AnchorView(int32_t position) : View(makeRect(0, 0, size(), size())), pos_(position) {}

AnchorView::~AnchorView() = default;

void AnchorView::setClock(Clock clock) { handleClock() = clock ? clock : steadySeconds; }

SelectedComponentCarrier* AnchorView::selectedElementCarrier() const { return as<SelectedComponentCarrier>(superview()); }

void AnchorView::drawRect(const Rect& dirtyRect)
{
    Color::blackColor()->set();
    BezierPath::fillRect(makeRect(1.125, 1.125, 4.5, 4.5));
    Color::darkGrayColor()->set();
    BezierPath::fillRect(makeRect(0, 0, 4.5, 4.5));
}

void AnchorView::mouseDown(Event* event)
{
    Ref<SelectedComponentCarrier> selectionFrame(selectedElementCarrier());
    Ref<Window> window(this->window());
    if (!selectionFrame || !window)
        return;
    Ref<ElementCarrier> carrier(as<ElementCarrier>(selectionFrame->componentCarrier()));
    const Rect anchor = carrier ? carrier->anchorRect() : Rect {};
    mouseDownLoc_ = convertPointFromView(event->locationInWindow(), nullptr);
    originalPos_ = frame().origin;
    const bool resizes = carrier && (resizesWidth(pos_) || resizesHeight(pos_));
    bool applied = false;
    double lastUpdate = 0;
    while (Ref<Event> next = window->nextEventMatchingMask(handleTrackingMask)) {
        const bool released = next->type() == EventType::LeftMouseUp;
        const double now = handleClock()();
        // The first drag event and the release are exempt from the throttle; without the latter
        // the final size could lag the pointer.
        if (!released && applied && now - lastUpdate < resizeInterval)
            continue;
        // The other handles take one event and leave without applying anything.
        if (!resizes)
            break;
        const Point pointer = convertPointFromView(next->locationInWindow(), nullptr);
        // The pointer is in the handle's own coordinates, and the handle may move with each
        // layout, so its displacement is added back. Pressed at x 2 and dragged 30 to the right,
        // dx is 32 + 0 - 2 before the handle has moved and 2 + 30 - 2 after.
        const double dx = pointer.x + (frame().origin.x - originalPos_.x) - mouseDownLoc_.x;
        const double dy = pointer.y + (frame().origin.y - originalPos_.y) - mouseDownLoc_.y;
        Rect resized = anchor;
        if (resizesWidth(pos_) && carrier->horizontallyResizable())
            resized.size.width = std::max(0.0, anchor.size.width + dx);
        if (resizesHeight(pos_) && carrier->verticallyResizable())
            resized.size.height = std::max(0.0, anchor.size.height + dy);
        carrier->setAnchorRect(resized);
        carrier->updateForDesign();
        selectionFrame->updateDisplay();
        if (FBFormContentView* contentView = selectionFrame->formContentView())
            contentView->display();
        applied = true;
        lastUpdate = now;
        if (released)
            break;
    }
    // An applied event implies a carrier, so it needs no check here.
    if (applied)
        NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, carrier->element());
}
