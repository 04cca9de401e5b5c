/*
 * Sizes a window around its content view and hands document actions to the object that carries
 * them out. Save and revert travel along the mainWin links to the last window, whose delegate
 * receives them, while the other actions go straight to this window's own delegate. A layout pass
 * discards the cached minimum size, measures again, sets the limits and then grows the content.
 * Opening a hidden window places it, shows it and runs that pass.
 */
#include "Facetta/Windows/GSWindow.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Views/View.h"

#include <algorithm>
#include <cmath>

namespace {

// The class table binds a function that receives only the window and the sender, so each action
// name needs a small function of its own.
void forwardExport(GSWindow& window, Object* sender) { window.forwardToDelegate("export:", sender); }
void forwardImport(GSWindow& window, Object* sender) { window.forwardToDelegate("import:", sender); }
void forwardCreateClass(GSWindow& window, Object* sender) { window.forwardToDelegate("createClass:", sender); }
void forwardCreateSubclass(GSWindow& window, Object* sender) { window.forwardToDelegate("createSubclass:", sender); }
void forwardRemoveClass(GSWindow& window, Object* sender) { window.forwardToDelegate("removeClass:", sender); }
void forwardAddAttribute(GSWindow& window, Object* sender) { window.forwardToDelegate("addAttribute:", sender); }
void forwardWriteEOModel(GSWindow& window, Object* sender) { window.forwardToDelegate("writeEOModel:", sender); }

// Used as the maximum length in a direction where the content may grow.
constexpr double UnboundedLength = 10000000;

// The content view as a markup view whose minimum size is computed afresh next time; nil, logged,
// for a view that knows no minimum size of its own.
GSSizedView* invalidatedBoxContent(View* view)
{
    // A null view also fails the cast, so callers need to check only the result.
    auto* content = dynamic_cast<GSSizedView*>(view);
    if (!content) {
        SRLog("Warning: %@ should conform to GSBoxProtocol", view);
        return nullptr;
    }
    // Without this, the next measurement could return the size from before the content changed.
    content->invalidateMinimumSizeForContent();
    return content;
}

} // namespace

bool isWindowContentExpandable(View& view, int direction)
{
    auto* content = dynamic_cast<GSSizedView*>(&view);
    // Content that gives no answer for the direction counts as fixed.
    return content && content->expandabilityInDirection(direction).value_or(false);
}

DEFINE_CLASS(GSWindow, Window,
    c.method("setCanBecomeMainWindow:", &GSWindow::setCanBecomeMainWindow);
    c.method("setCanBecomeKeyWindow:", &GSWindow::setCanBecomeKeyWindow);
    c.keyAccessor("mainWin", &GSWindow::mainWin);
    c.keySetter("setMainWin:", &GSWindow::setMainWin);
    c.keyAccessor("filesOwner", &GSWindow::filesOwner);
    c.keySetter("setFilesOwner:", &GSWindow::setFilesOwner);
    c.method("save:", &GSWindow::save);
    c.method("revert:", &GSWindow::revert);
    c.method("export:", &forwardExport);
    c.method("import:", &forwardImport);
    c.method("createClass:", &forwardCreateClass);
    c.method("createSubclass:", &forwardCreateSubclass);
    c.method("removeClass:", &forwardRemoveClass);
    c.method("addAttribute:", &forwardAddAttribute);
    c.method("writeEOModel:", &forwardWriteEOModel);
    c.method("open", &GSWindow::open);
    c.method("relayout", &GSWindow::relayout);
    c.method("relayoutPostA", &GSWindow::relayoutPostA);
    c.method("relayoutPostB", &GSWindow::relayoutPostB););
DEFINE_CLASS(GSPanel, GSWindow, );

GSWindow::GSWindow()
    : GSWindow(Rect {{20, 20}, {162, 100}}, TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask)
{
}

GSWindow::GSWindow(Rect contentRect, unsigned styleMask)
    : Window(contentRect, styleMask)
{
}

void GSWindow::initWithContentRect(Rect contentRect, unsigned styleMask)
{
    setStyleMask(styleMask);
    // The rectangle describes the content, so it is widened to a frame with the same style that
    // was just set.
    setFrame(frameRectForContentRect(contentRect, styleMask), false);
}

bool GSWindow::canBecomeMainWindow()
{
    // The flag can only take the ability away; the inherited rule still has to agree.
    return !suppressBecomingMainWin_ && Window::canBecomeMainWindow();
}

bool GSWindow::canBecomeKeyWindow()
{
    return !suppressBecomingKeyWin_ && Window::canBecomeKeyWindow();
}

void GSWindow::save(Object* sender) { routeSaveAction("save:", sender); }

void GSWindow::revert(Object* sender) { routeSaveAction("revert:", sender); }

void GSWindow::routeSaveAction(std::string_view action, Object* sender)
{
    assertMainThread();
    // Runs in each window along the chain, so an edit open in a secondary window is ended before
    // the action moves on to the main one.
    makeFirstResponder(nullptr);
    // Main windows that name each other would pass the action round for ever.
    if (routing_) {
        SRLog("Warning: %@ passes %@ back to itself through mainWin", this, String::withUTF8(action).get());
        return;
    }
    // Restores the flag on every return below. If A and B name each other, A sets its flag, B sets
    // its own and calls A, and A finds its flag set and stops; no delegate is called, and both
    // flags are clear again afterwards.
    TemporaryChange<bool> routing(routing_, true);
    // The window with a mainWin does not ask its own delegate. The original sender is passed along
    // the whole chain.
    if (Ref<GSWindow> target = mainWin()) {
        target->routeSaveAction(action, sender);
        return;
    }
    Ref<Object> delegate(this->delegate());
    // No delegate at all ends the action silently; only one that lacks the method causes the beep
    // and the log entry.
    if (!delegate)
        return;
    Selector selector(action);
    if (!delegate->respondsToSelector(selector)) {
        Application::beep();
        SRLog("Warning: %@ does not respond to %@", delegate.get(), String::withUTF8(action).get());
        return;
    }
    delegate->perform(selector, {Ref<Object>(sender)});
}

void GSWindow::forwardToDelegate(std::string_view action, Object* sender)
{
    Ref<Object> delegate(this->delegate());
    Selector selector(action);
    // Unlike save and revert, this neither follows mainWin nor beeps, so an unanswered action
    // passes unnoticed.
    if (delegate && delegate->respondsToSelector(selector))
        delegate->perform(selector, {Ref<Object>(sender)});
}

void GSWindow::open()
{
    assertMainThread();
    Ref<GSWindow> keep(this);
    // A window already on screen is only brought forward; its position and layout stay untouched.
    if (isVisible()) {
        makeKeyAndOrderFront(nullptr);
        return;
    }
    // Placed before it is ordered front, so it does not appear in one spot and then jump. The
    // layout pass follows once it is on screen.
    FBApplication::positionNewWindow(this);
    makeKeyAndOrderFront(nullptr);
    relayout();
}

void GSWindow::relayoutContentView(View* view)
{
    if (GSSizedView* content = invalidatedBoxContent(view)) {
        // The result is not needed; the call makes the view compute its minimum size again after
        // the invalidation.
        content->minimumSizeForContent();
        view->setNeedsDisplay(true);
    }
}

void GSWindow::relayout()
{
    View* view = contentView();
    GSSizedView* content = invalidatedBoxContent(view);
    if (!content)
        return;
    Size minimum = content->minimumSizeForContent();
    // Rounds up to whole points so that the content is not cut off: 200.3 by 99.5 becomes 201 by
    // 100.
    minimum = Size {std::ceil(minimum.width), std::ceil(minimum.height)};
    // Taken before the limits change, so the comparison below uses the size the content had on
    // entry.
    Size current = view->frame().size;
    Size minimumFrame = frameRectForContentRect(Rect {{0, 0}, minimum}, styleMask() | ResizableWindowMask).size;
    setMinSize(minimumFrame);
    // Starting from the minimum fixes each direction in which the content cannot grow. With a
    // minimum frame of 300 by 200 and content that grows only horizontally, the maximum is
    // 10000000 by 200.
    Size maximumFrame = minimumFrame;
    if (isWindowContentExpandable(*view, GSLayoutHorizontal))
        maximumFrame.width = UnboundedLength;
    if (isWindowContentExpandable(*view, GSLayoutVertical))
        maximumFrame.height = UnboundedLength;
    setMaxSize(maximumFrame);
    // Each direction is treated on its own: a minimum of 201 by 100 and a current size of 180 by
    // 150 ask for 201 by 150.
    setContentSize(Size {std::max(minimum.width, current.width), std::max(minimum.height, current.height)});
    view->setNeedsDisplay(true);
}

void GSWindow::relayoutPostA()
{
    // The saved frame is what relayoutPostB returns to, so it has to be stored before the window
    // is widened. A width of 400 goes to 410 and back to 400; an unchanged frame might not trigger
    // a layout at all.
    tempRect_ = frame();
    Rect wider = tempRect_;
    wider.size.width += 10;
    setFrame(wider, true);
    relayoutPostB();
}

void GSWindow::relayoutPostB()
{
    // Relies on the frame saved by the latest relayoutPostA; called later on its own, it moves the
    // window back to that frame.
    setFrame(tempRect_, true);
}
