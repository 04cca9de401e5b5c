#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/Window.h"

#include <string_view>

class View;

// Whether a window's content view can grow in the direction (GSLayoutHorizontal or
// GSLayoutVertical): its own answer as a markup view; any other view cannot.
bool isWindowContentExpandable(View& view, int direction);

// The window of markup documents: it may be kept from becoming main or key, lays itself out again
// from its content view (relayout), points to the window that saves for it and to the owner of its
// markup, and passes the standard document actions on.
//
// Ownership: both outlets are back links; the window owns its content view as every window does.
class GSWindow : public Window {
    OBJECT_CLASS(GSWindow)
public:
    // Content at (20, 20), 162 by 100, titled, closable, miniaturizable and resizable.
    GSWindow();
    GSWindow(Rect contentRect, unsigned styleMask);

    // Takes the style and puts the content rectangle where the window is made.
    void initWithContentRect(Rect contentRect, unsigned styleMask);

    void setCanBecomeMainWindow(bool can) { suppressBecomingMainWin_ = !can; }
    void setCanBecomeKeyWindow(bool can) { suppressBecomingKeyWin_ = !can; }
    bool canBecomeMainWindow() override;
    bool canBecomeKeyWindow() override;

    GSWindow* mainWin() const { return mainWin_.get(); }
    void setMainWin(GSWindow* window) { mainWin_ = window; }
    Object* filesOwner() const { return filesOwner_.get(); }
    void setFilesOwner(Object* owner) { filesOwner_ = owner; }

    // Save and revert end the edit under way, then go to mainWin when it is set, else to the
    // delegate; a delegate that does not answer them beeps and is logged.
    void save(Object* sender);
    void revert(Object* sender);
    // The further document actions (export:, import:, ...) reach the delegate when it answers them.
    void forwardToDelegate(std::string_view action, Object* sender);

    // Shows the window: one not yet visible is placed beside the others and laid out again first.
    void open();
    // Derives the size limits from the content view's minimum size and grows the content to it;
    // the window never shrinks.
    void relayout();
    // Computes the minimum size of a markup view again without resizing anything.
    static void relayoutContentView(View* view);
    // A full layout pass at the same size: 10 points wider, and back at once.
    void relayoutPostA();
    void relayoutPostB();

private:
    void routeSaveAction(std::string_view action, Object* sender);

    bool suppressBecomingMainWin_ = false;
    bool suppressBecomingKeyWin_ = false;
    WeakRef<GSWindow> mainWin_;
    WeakRef<Object> filesOwner_;
    Rect tempRect_;
    bool routing_ = false;
};

// A window that never becomes main, whatever it is told.
class GSPanel : public GSWindow {
    OBJECT_CLASS(GSPanel)
public:
    GSPanel() = default;
    bool canBecomeMainWindow() override { return false; }
};
