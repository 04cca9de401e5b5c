#pragma once

#include "Platform/Gui/Views/View.h"

#include <cstdint>

class SelectedComponentCarrier;

// One of the eight handles of a selection frame, by position: 0 top left, then clockwise to 7 left
// middle. Dragging the right middle (3), bottom right (4) or bottom centre (5) handle resizes the
// selected element carrier's anchor rectangle, at most once per 0.2 s while dragging and always at
// the release; the origin never changes and no width or height goes below 0.
class AnchorView : public View {
    OBJECT_CLASS(AnchorView)
public:
    // Seconds of a monotonic clock, for the throttle.
    using Clock = double (*)();

    explicit AnchorView(int32_t position);
    ~AnchorView() override;

    // A handle's width and height: 5.625 points.
    static double size() { return 5.625; }
    // Replaces the clock (nullptr: the steady clock of the process).
    static void setClock(Clock clock);

    int32_t position() const { return pos_; }
    // The selection frame the handle belongs to.
    SelectedComponentCarrier* selectedElementCarrier() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(Event* event) override { return true; }
    void drawRect(const Rect& dirtyRect) override;
    void mouseDown(Event* event) override;

private:
    Point mouseDownLoc_ {};
    Point originalPos_ {};
    int32_t pos_;
};
