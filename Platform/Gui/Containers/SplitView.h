#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Gui/Views/View.h"

class SplitView;

DECLARE_NOTIFICATION_NAME(SplitViewWillResizeSubviewsNotification);
DECLARE_NOTIFICATION_NAME(SplitViewDidResizeSubviewsNotification);

// What a split view asks its delegate while a person drags a divider. Every answer has a
// default. A class adopts it by deriving from it next to Object and registering
// `c.adopts<SplitViewDelegate>()`.
class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    // Whether dragging a divider past the pane's minimum may collapse it; the default: no.
    virtual bool splitViewCanCollapseSubview(SplitView* splitView, View* subview) { return false; }
    // The smallest and largest position the divider after the pane at the index may take.
    virtual double splitViewConstrainMinCoordinateOfSubviewAt(SplitView* splitView, double proposed, long index) { return proposed; }
    virtual double splitViewConstrainMaxCoordinateOfSubviewAt(SplitView* splitView, double proposed, long index) { return proposed; }
    virtual void splitViewWillResizeSubviews(Notification* notification) {}
    virtual void splitViewDidResizeSubviews(Notification* notification) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("splitView:canCollapseSubview:", &SplitViewDelegate::splitViewCanCollapseSubview);
        c.method("splitView:constrainMinCoordinate:ofSubviewAt:", &SplitViewDelegate::splitViewConstrainMinCoordinateOfSubviewAt);
        c.method("splitView:constrainMaxCoordinate:ofSubviewAt:", &SplitViewDelegate::splitViewConstrainMaxCoordinateOfSubviewAt);
        c.method("splitViewWillResizeSubviews:", &SplitViewDelegate::splitViewWillResizeSubviews);
        c.method("splitViewDidResizeSubviews:", &SplitViewDelegate::splitViewDidResizeSubviews);
    }
};

// Panes (its subviews) with dividers between them: side by side ("vertical": the dividers are
// vertical) or stacked from the top. A size change is shared among the panes in proportion to
// their sizes; dragging a divider moves the space between its two neighbours.
class SplitView : public View {
    OBJECT_CLASS(SplitView)
public:
    SplitView();
    explicit SplitView(Rect frame);
    ~SplitView() override;

    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);
    virtual double dividerThickness() const { return 1; }
    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt SplitViewDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);

    // Sizes the panes to fill the split view along its axis, in proportion to their sizes.
    void adjustSubviews();
    // Whether the pane is collapsed (sized to nothing along the axis).
    bool isSubviewCollapsed(View* subview) const;
    // Moves the divider after the pane at the index to the position (along the axis, from the
    // split view's left or top).
    void setPositionOfDividerAtIndex(double position, long index);

    bool isFlipped() const override { return true; }
    void resizeSubviewsWithOldSize(Size oldSize) override;
    void mouseDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    SplitViewDelegate* typedDelegate() const;
    double lengthOf(const View& view) const;
    // Places the panes one after the other at their lengths.
    void layOutPanes(const std::vector<double>& lengths);
    long dividerIndexAt(Point point) const;
    void postResizeNotification(bool did);

    WeakRef<Object> delegate_;
    bool vertical_ = false;
};
