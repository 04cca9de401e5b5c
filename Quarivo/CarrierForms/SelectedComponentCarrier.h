#pragma once

#include "Platform/Gui/Views/View.h"

#include <vector>

class AnchorView;
class ComponentCarrier;
class FBFormContentView;

// The selection frame: while a carrier is selected it sits in this view, half a handle inside its
// edges, with eight handles on the corners and edge midpoints (AnchorView), three of which resize
// the carrier. The frame is what the design surface moves for the carrier (its tracking view).
//
// Ownership: the frame holds its carrier and its handles until it goes.
class SelectedComponentCarrier : public View {
    OBJECT_CLASS(SelectedComponentCarrier)
public:
    // Takes the carrier out of its superview into the new frame, which covers the carrier's frame
    // grown by half a handle on every side. The caller adds the frame where the carrier was.
    explicit SelectedComponentCarrier(ComponentCarrier& carrier);
    ~SelectedComponentCarrier() override;

    // Half the handle's size, in single precision: 2.8125.
    static double halfHandle();
    // The frame around a component rectangle, and the component's place inside the frame.
    static Rect carrierRectForComponentRect(const Rect& rect);
    static Rect componentRectForComponentRect(const Rect& rect);

    bool isFlipped() const override { return true; }
    // Lays the handles out again.
    void setFrame(Rect frame) override;
    // The carrier's rectangle in the frame's superview.
    Rect controlRect() const;
    void setControlRect(const Rect& rect);
    // Fits the frame to the carrier's rectangle after the carrier changed its size.
    void updateDisplay();
    ComponentCarrier* componentCarrier() const { return componentCarrier_.get(); }
    const std::vector<Ref<AnchorView>>& anchorViews() const { return anchorViews_; }
    // Leaves the superview (kept alive until the event under way is handled) and puts the carrier
    // back there, where it shows now.
    void goAway();
    // The nearest form content view among the superviews.
    FBFormContentView* formContentView() const;
    void positionAnchorViews();

private:
    Ref<ComponentCarrier> componentCarrier_;
    std::vector<Ref<AnchorView>> anchorViews_;
};
