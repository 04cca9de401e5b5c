#pragma once

#include "Platform/Gui/Views/View.h"

#include <vector>

class AnchorView;
class ComponentCarrier;
class FBFormContentView;

// The selection frame: while a carrier (or a desktop item) is selected it sits in this view, half a
// handle inside its edges, with eight handles on the corners and edge midpoints (AnchorView), three
// of which resize an element carrier. The frame is what the surface moves for the view it wraps
// (its tracking view).
//
// Ownership: the frame holds the wrapped view and its handles until it goes.
class SelectedComponentCarrier : public View {
    OBJECT_CLASS(SelectedComponentCarrier)
public:
    // Takes the view out of its superview into the new frame, which covers the view's frame grown by
    // half a handle on every side. The caller adds the frame where the view was.
    explicit SelectedComponentCarrier(View& wrapped);
    ~SelectedComponentCarrier() override;

    // Half the handle's size, in single precision: 2.8125.
    static double halfHandle();
    // The frame around a component rectangle, and the component's place inside the frame.
    static Rect carrierRectForComponentRect(const Rect& rect);
    static Rect componentRectForComponentRect(const Rect& rect);

    bool isFlipped() const override { return true; }
    // Lays the handles out again.
    void setFrame(Rect frame) override;
    // The wrapped view's rectangle in the frame's superview.
    Rect controlRect() const;
    void setControlRect(const Rect& rect);
    // Fits the frame to the wrapped view after it changed its size.
    void updateDisplay();
    View* wrappedView() const { return wrapped_.get(); }
    // The wrapped view when it is a component carrier.
    ComponentCarrier* componentCarrier() const;
    const std::vector<Ref<AnchorView>>& anchorViews() const { return anchorViews_; }
    // Leaves the superview (kept alive until the event under way is handled) and puts the wrapped
    // view back there, where it shows now.
    void goAway();
    // The nearest form content view among the superviews.
    FBFormContentView* formContentView() const;
    void positionAnchorViews();

private:
    Ref<View> wrapped_;
    std::vector<Ref<AnchorView>> anchorViews_;
};
