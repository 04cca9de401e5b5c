#pragma once

#include "Platform/Gui/Controls/Control.h"

class ClipView;
class Color;
class ObserverToken;
class RulerView;
class Scroller;

// The lines around a scroll view or a box (setBorderType).
enum BorderType : int {
    NoBorder = 0,
    LineBorder = 1,
    BezelBorder = 2,
    GrooveBorder = 3,
};

// The window onto a larger document view: its bounds origin is the point of the document shown at
// its origin, so scrolling moves the bounds and the document's frame stays. It is flipped when the
// document is, so an unflipped document shows its bottom first and a flipped one its top.
class ClipView : public View {
    OBJECT_CLASS(ClipView)
public:
    ClipView();
    explicit ClipView(Rect frame);
    ~ClipView() override;

    View* documentView() const;
    void setDocumentView(View* view);
    // The document's frame and the part of it shown, in the clip's (the document's superview's)
    // coordinates.
    Rect documentRect() const;
    Rect documentVisibleRect() const;
    // The nearest point to it that keeps the document covering the clip where it can.
    Point constrainScrollPoint(Point proposed) const;
    void scrollToPoint(Point point);
    bool copiesOnScroll() const { return copiesOnScroll_; }
    void setCopiesOnScroll(bool copies) { copiesOnScroll_ = copies; }
    Color* backgroundColor() const { return backgroundColor_.get(); }
    void setBackgroundColor(Color* color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);

    bool isFlipped() const override;
    void setFrame(Rect frame) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    void documentFrameChanged();

    Ref<Color> backgroundColor_;
    std::unique_ptr<ObserverToken> documentObservation_;
    bool copiesOnScroll_ = true;
    bool drawsBackground_ = true;
};

// A scroll bar: its value runs from 0 (top or left) to 1, its knob proportion is the part shown.
class Scroller : public Control {
    OBJECT_CLASS(Scroller)
public:
    static constexpr double Width = 15;

    Scroller();
    explicit Scroller(Rect frame);
    ~Scroller() override;

    bool isVertical() const { return frame().size.height >= frame().size.width; }
    double knobProportion() const { return knobProportion_; }
    void setDoubleValueKnobProportion(double value, double proportion);
    // Called by the native side when the user moved it.
    void nativeMoved(int position);

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;
    void nativeViewMade() override { cellChanged(); }

private:
    double knobProportion_ = 1;
};

// A strip of marks beside a scroll view's document, scrolling with it.
class RulerView : public View {
    OBJECT_CLASS(RulerView)
public:
    static constexpr double Thickness = 22;

    RulerView(ClipView& clipView, bool horizontal);
    bool isHorizontal() const { return horizontal_; }
    void drawRect(const Rect& dirtyRect) override;

private:
    WeakRef<ClipView> clipView_;
    bool horizontal_;
};

// A clip view with scrollers, rulers and a border around it. The scrollers show and move the clip
// view's position in its document; the wheel scrolls.
class ScrollView : public View {
    OBJECT_CLASS(ScrollView)
public:
    ScrollView();
    explicit ScrollView(Rect frame);
    ~ScrollView() override;

    ClipView& contentView() const { return *clipView_; }
    View* documentView() const;
    void setDocumentView(View* view);
    Rect documentVisibleRect() const;
    Size contentSize() const;
    // The content size a scroll view of the frame size would have with those parts.
    static Size contentSizeForFrameSize(Size frameSize, bool horizontalScroller, bool verticalScroller, int borderType);

    bool hasVerticalScroller() const { return verticalScroller_ != nullptr; }
    void setHasVerticalScroller(bool has);
    bool hasHorizontalScroller() const { return horizontalScroller_ != nullptr; }
    void setHasHorizontalScroller(bool has);
    Scroller* verticalScroller() const { return verticalScroller_.get(); }
    Scroller* horizontalScroller() const { return horizontalScroller_.get(); }
    int borderType() const { return borderType_; }
    void setBorderType(int type);
    bool hasHorizontalRuler() const { return hasHorizontalRuler_; }
    void setHasHorizontalRuler(bool has);
    bool hasVerticalRuler() const { return hasVerticalRuler_; }
    void setHasVerticalRuler(bool has);
    bool rulersVisible() const { return rulersVisible_; }
    void setRulersVisible(bool visible);
    RulerView* horizontalRulerView() const { return horizontalRuler_.get(); }
    RulerView* verticalRulerView() const { return verticalRuler_.get(); }
    double lineScroll() const { return lineScroll_; }
    void setLineScroll(double points) { lineScroll_ = points; }

    // A view shown above the clip view and scrolled sideways with it (a table's column titles);
    // the document view sets it.
    View* headerView() const { return headerView_.get(); }
    void setHeaderView(View* headerView);
    // Lays out the clip view, scrollers, rulers and header view inside the border.
    void tile();
    // Shows the clip view's position in the scrollers.
    void reflectScrolledClipView(ClipView& clipView);
    void setFrame(Rect frame) override;
    void resizeSubviewsWithOldSize(Size oldSize) override;
    void scrollWheel(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;

    // Called by a scroller the user moved.
    void scrollerMoved(Scroller& scroller);

private:
    double borderWidth() const;
    void updateRulers();

    Ref<ClipView> clipView_;
    Ref<Scroller> verticalScroller_;
    Ref<Scroller> horizontalScroller_;
    Ref<RulerView> horizontalRuler_;
    Ref<View> headerView_;
    double headerHeight_ = 0;
    Ref<RulerView> verticalRuler_;
    double lineScroll_ = 10;
    int borderType_ = NoBorder;
    bool hasHorizontalRuler_ = false;
    bool hasVerticalRuler_ = false;
    bool rulersVisible_ = false;
    bool tiling_ = false;
};
