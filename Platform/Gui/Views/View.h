#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Responders/Responder.h"

#include <memory>
#include <string>
#include <vector>

class Array;
class BitmapImageRep;
class Cursor;
class Image;
class Pasteboard;
class Data;
class TrackingArea;
class Window;
struct NativeView;

// Posted with the view as object after its frame changed, when the view posts such changes.
DECLARE_NOTIFICATION_NAME(ViewFrameDidChangeNotification);
// Posted with the view as object after its bounds changed, when the view posts such changes.
DECLARE_NOTIFICATION_NAME(ViewBoundsDidChangeNotification);

// How a view follows its superview's size change (autoresizingMask). Along each axis the change is
// shared evenly by the flexible parts: the margin before the view, its size and the margin after it.
enum AutoresizingMask : unsigned {
    ViewNotSizable = 0,
    ViewMinXMargin = 1,
    ViewWidthSizable = 2,
    ViewMaxXMargin = 4,
    ViewMinYMargin = 8,
    ViewHeightSizable = 16,
    ViewMaxYMargin = 32,
};

// A rectangle of a window that draws itself and takes events. Geometry is in points: the frame in
// the superview's coordinates, the bounds in the view's own, whose origin is at the bottom left
// unless the view is flipped (top left).
//
// Ownership: a view owns its subviews in order, back to front; its superview and window are back
// links. Each view that is shown has one native widget (Private/QtGui.h), made when the view first
// needs one and dropped with the view; the widget's geometry follows the frame through one mapping.
//
// Events: the window sends an event to the view under the pointer (hitTest) or to its first
// responder. A view's event method runs first; the base passes the event to the native widget when
// that has behaviour of its own (a control's), else up the responder chain.
class View : public Responder {
    OBJECT_CLASS(View)
public:
    View();
    explicit View(Rect frame);
    ~View() override;

    // Hierarchy.
    View* superview() const { return superview_.get(); }
    Window* window() const;
    const std::vector<Ref<View>>& subviews() const { return subviews_; }
    void addSubview(View& view);
    // Adds the view in front of (above true) or behind the other subview, or of all when nil.
    void addSubview(View& view, bool above, View* relativeTo);
    void removeFromSuperview();
    void replaceSubview(View& oldView, View& newView);
    bool isDescendantOf(const View* view) const;
    virtual int tag() const { return -1; }
    View* viewWithTag(int tag);

    virtual void viewWillMoveToWindow(Window* window) {}
    virtual void viewDidMoveToWindow() {}
    virtual void viewWillMoveToSuperview(View* superview) {}
    virtual void viewDidMoveToSuperview() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // Geometry.
    Rect frame() const { return frame_; }
    Rect bounds() const { return bounds_; }
    virtual void setFrame(Rect frame);
    void setFrameOrigin(Point origin);
    void setFrameSize(Size size);
    void setBounds(Rect bounds);
    void setBoundsOrigin(Point origin);
    virtual bool isFlipped() const { return false; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    bool postsFrameChangedNotifications() const { return postsFrameChanged_; }
    void setPostsFrameChangedNotifications(bool posts) { postsFrameChanged_ = posts; }
    bool postsBoundsChangedNotifications() const { return postsBoundsChanged_; }
    void setPostsBoundsChangedNotifications(bool posts) { postsBoundsChanged_ = posts; }
    // While one lives, the view's frame and display changes stay in the view's own state: no
    // repaint, no widget placement, no subview resizing and no frame notification. Measuring a
    // view by fitting it and putting it back uses it, so measuring is invisible to observers.
    class QuietChanges {
    public:
        explicit QuietChanges(View& view) : view_(view) { ++view_.quietChanges_; }
        ~QuietChanges() { --view_.quietChanges_; }
        QuietChanges(const QuietChanges&) = delete;
        QuietChanges& operator=(const QuietChanges&) = delete;

    private:
        View& view_;
    };
    // Tells each subview of the size change when the view autoresizes its subviews.
    virtual void resizeSubviewsWithOldSize(Size oldSize);
    // Applies the autoresizing mask to the frame for the superview's size change.
    virtual void resizeWithOldSuperviewSize(Size oldSize);

    // Conversions between this view's coordinates and another view's of the same window (nil: the
    // window's base coordinates).
    Point convertPointFromView(Point point, const View* view) const;
    Point convertPointToView(Point point, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    // The deepest visible view at the point, given in the superview's coordinates; nil outside.
    virtual View* hitTest(Point pointInSuperview);
    // Whether the point (in this view's coordinates) lies in the rectangle, minding flippedness.
    bool mouseInRect(Point point, const Rect& rect) const;
    // The part of the bounds not clipped by the superviews.
    Rect visibleRect() const;

    // Display.
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needsDisplay);
    void setNeedsDisplayInRect(const Rect& rect);
    // Draws the view and its subviews now; displayIfNeeded only when marked.
    void display();
    void displayIfNeeded();
    // Draws the part of the view in the current graphics context, in the view's coordinates.
    virtual void drawRect(const Rect& dirtyRect) {}
    virtual bool isOpaque() const { return false; }
    // Runs drawRect for the native side's painting, in the current graphics context, and clears the
    // needs-display mark; what drawRect throws is logged.
    void drawInCurrentContext(const Rect& dirtyRect);
    // A PDF page or a bitmap of what the view and its subviews draw in the rectangle.
    Ref<Data> dataWithPDFInsideRect(const Rect& rect);
    Ref<BitmapImageRep> bitmapImageRepForCachingDisplayInRect(const Rect& rect);
    void cacheDisplayInRect(const Rect& rect, BitmapImageRep& bitmap);

    // The key-view loop: Tab moves to the next view that can become key.
    View* nextKeyView() const { return nextKeyView_.get(); }
    void setNextKeyView(View* view);
    View* previousKeyView() const { return previousKeyView_.get(); }
    View* nextValidKeyView() const;
    View* previousValidKeyView() const;
    virtual bool canBecomeKeyView();

    // Tracking areas report entering, leaving and moves within a rectangle to their owner.
    void addTrackingArea(TrackingArea& area);
    void removeTrackingArea(TrackingArea& area);
    const std::vector<Ref<TrackingArea>>& trackingAreas() const { return trackingAreas_; }
    // Called when the visible rectangle may have changed; a view that tracks rebuilds its areas.
    virtual void updateTrackingAreas() {}
    // Cursor rectangles, rebuilt by resetCursorRects when the window invalidates them.
    void addCursorRect(const Rect& rect, Cursor& cursor);
    void discardCursorRects();
    virtual void resetCursorRects() {}
    struct CursorRect;
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }

    // Drag and drop: a drag whose pasteboard holds a registered type asks this view (when it adopts
    // DraggingDestination) about the drop.
    void registerForDraggedTypes(const Array& types);
    void unregisterDraggedTypes() { draggedTypes_.clear(); }
    const std::vector<std::string>& registeredDraggedTypes() const { return draggedTypes_; }
    // Drags the image, its bottom-left corner at the point (view coordinates, in a flipped view as
    // well), with the pasteboard's data and the source's operation masks (DraggingSource), from the
    // mouse event; answers the operation the drop took (none when refused). The offset is unused.
    unsigned dragImage(Image& image, Point at, Size offset, Event* event, Pasteboard& pasteboard, Object* source, bool slideBack);

    // Whether a click that activates the window also acts on the view.
    virtual bool acceptsFirstMouse(Event* event) { return false; }

    void mouseDown(Event* event) override;
    void mouseUp(Event* event) override;
    void mouseDragged(Event* event) override;
    void rightMouseDown(Event* event) override;
    void rightMouseUp(Event* event) override;
    void keyDown(Event* event) override;
    void keyUp(Event* event) override;
    void scrollWheel(Event* event) override;
    bool performKeyEquivalent(Event* event) override;

    // The native widget, made on first use with those of all subviews.
    NativeView& nativeView();
    NativeView* existingNativeView() const { return native_.get(); }

protected:
    // Makes this view's native widget; controls make theirs with a native behaviour of its own.
    virtual std::unique_ptr<NativeView> makeNativeView();
    // Replaces the native widget by a new one from makeNativeView (a control whose kind of widget
    // changed), keeping the subviews' widgets; nothing when the view has none yet.
    void remakeNativeView();
    // Called once the native widget exists and is linked, for a control to show its settings.
    virtual void nativeViewMade() {}

private:
    friend class Window;
    void setWindow(Window* window);
    void setSuperview(View* superview);
    void frameChanged(Rect oldFrame);
    void placeNativeWidget();
    void attachNativeToSuperview();
    // Passes the event to the native widget if it has behaviour of its own; answers whether it did.
    bool passToNative(Event* event);

    Rect frame_;
    Rect bounds_;
    WeakRef<View> superview_;
    WeakRef<Window> window_;
    std::vector<Ref<View>> subviews_;
    WeakRef<View> nextKeyView_;
    WeakRef<View> previousKeyView_;
    std::vector<Ref<TrackingArea>> trackingAreas_;
    std::vector<CursorRect> cursorRects_;
    std::vector<std::string> draggedTypes_;
    std::unique_ptr<NativeView> native_;
    unsigned autoresizingMask_ = ViewNotSizable;
    bool autoresizesSubviews_ = true;
    bool hidden_ = false;
    bool needsDisplay_ = false;
    bool postsFrameChanged_ = true;
    bool postsBoundsChanged_ = true;
    int quietChanges_ = 0;
};

struct View::CursorRect {
    Rect rect;
    Ref<Cursor> cursor;
};
