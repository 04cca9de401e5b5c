#pragma once

#include "Platform/Gui/Responders/Responder.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <memory>

class ObserverToken;
class Panel;
class View;
class Window;

// Which edge of its parent a drawer slides out of (preferredEdge).
enum RectEdge : int {
    MinXEdge = 0,
    MinYEdge = 1,
    MaxXEdge = 2,
    MaxYEdge = 3,
};

// The state of a drawer.
enum DrawerState : int {
    DrawerClosedState = 0,
    DrawerOpeningState = 1,
    DrawerOpenState = 2,
    DrawerClosingState = 3,
};

// A side window that opens at an edge of its parent window and stays there while the parent
// moves or resizes; it closes with the parent. A person resizes it by dragging its outer edge,
// and its delegate may change the size proposed.
//
// Ownership: the drawer owns its window and content view; the parent and the delegate are back
// links.
class Drawer : public Responder {
    OBJECT_CLASS(Drawer)
public:
    Drawer(Size contentSize, int preferredEdge);
    ~Drawer() override;

    Window* parentWindow() const;
    void setParentWindow(Window* window);
    View* contentView() const;
    void setContentView(View* view);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    int preferredEdge() const { return preferredEdge_; }
    void setPreferredEdge(int edge) { preferredEdge_ = edge; }
    int edge() const { return preferredEdge_; }
    int state() const { return state_; }
    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt DrawerDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);
    // The drawer's window, for its frame and views.
    Panel& window() const { return *window_; }

    void open(Object* sender);
    void close(Object* sender);
    void toggle(Object* sender);

    // The least extent a drag leaves, so the edge stays within reach.
    static constexpr double leastDraggedExtent = 20;
    // A drag on the outer edge proposed this content size: the delegate's answer is taken.
    void resizeContentsByDrag(Size proposedSize);

private:
    void follow();

    Ref<Panel> window_;
    WeakRef<Window> parent_;
    WeakRef<Object> delegate_;
    std::unique_ptr<ObserverToken> moveObservation_;
    std::unique_ptr<ObserverToken> resizeObservation_;
    std::unique_ptr<ObserverToken> closeObservation_;
    Size contentSize_;
    int preferredEdge_;
    int state_ = DrawerClosedState;
};
