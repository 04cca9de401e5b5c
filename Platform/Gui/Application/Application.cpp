/*
 * Joins Qt's event loop and the desktop to the program's windows: it queues events and hands them
 * to windows, keeps track of the key and main window, runs modal sessions and finds the receivers
 * of actions. sharedApplication creates the one instance and gives the run loop
 * dispatchQueuedEvents, which sends queued events through sendEvent unless a nextEventMatchingMask
 * call is taking them itself. Reports of windows coming, going and closing decide which window
 * becomes key or main next. Modal runs form a stack whose last entry limits input and receives the
 * stop codes.
 */
#include "Platform/Gui/Application/Application.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/RunLoopBackend.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Gui/Application/ApplicationDelegate.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Platform/Gui/Windows/WindowNative.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

DEFINE_NOTIFICATION_NAME_TEXT(ApplicationWillFinishLaunchingNotification, "NSApplicationWillFinishLaunchingNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ApplicationDidFinishLaunchingNotification, "NSApplicationDidFinishLaunchingNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ApplicationDidBecomeActiveNotification, "NSApplicationDidBecomeActiveNotification");
DEFINE_NOTIFICATION_NAME_TEXT(ApplicationWillResignActiveNotification, "NSApplicationWillResignActiveNotification");

DEFINE_CLASS(Application, Responder,
    c.keyAccessor("keyWindow", &Application::keyWindow);
    c.keyAccessor("mainWindow", &Application::mainWindow);
    c.keyAccessor("mainMenu", &Application::mainMenu);
    c.method("stop:", &Application::stop);
    c.method("terminate:", &Application::terminate);
    c.method("stopModal", &Application::stopModal);
    c.method("abortModal", &Application::abortModal););

struct Application::Internals {
    // One call of runModalForWindow. The run lasts while response is RunContinuesResponse; any
    // other value ends it and is its result.
    struct ModalSession {
        WeakRef<Window> window;
        long response = RunContinuesResponse;
    };

    std::deque<Ref<Event>> queue;
    // Loops taking events themselves (nextEventMatchingMask): queued input waits for them.
    int takingEvents = 0;
    // Nested runs, the innermost last.
    std::vector<ModalSession> modalSessions;
    // Held weakly, so being listed keeps no window alive; entries of dead windows are dropped at
    // the next registerWindow.
    std::vector<WeakRef<Window>> windows;
    // Windows on screen are held by the application.
    std::vector<Ref<Window>> onScreen;
    // The items of the windows menu that list windows (and the separator before them).
    std::vector<Ref<MenuItem>> windowItems;
    // The window the platform showed or activated last, until the desktop's activation of it came.
    WeakRef<Window> activationAsked;
    // Has a meaning only while activationAsked names a window.
    std::chrono::steady_clock::time_point activationAskedAt;
};

namespace {

Application* sharedInstance = nullptr;
// Counted apart from the instance, so that beeps before there is an application count too.
unsigned long beepsSoFar = 0;

// A window is at least as wide as its menu bar, also when a person makes it smaller: the titles
// that did not fit would hide behind the bar's "»" (a form narrower than the application's menus).
// A window's frame is as wide as its content.
void widenToMenuBar(Window& window)
{
    const double needed = window.native().menuBarWidth();
    // Both steps only widen: with 420 needed, a minimum width of 300 becomes 420 and one of 500
    // stays. Heights are left alone.
    if (needed > window.minSize().width)
        window.setMinSize(Size {needed, window.minSize().height});
    const Rect content = window.contentRectForFrame();
    if (needed > content.size.width)
        window.setContentSize(Size {needed, content.size.height});
}

// The desktop's activation of the application, told as the two notifications.
void postActivationChanges(QtApplication& qtApplication, Application& application)
{
    // Qt has several states that are not active. They count as one here, so a change from inactive
    // to hidden posts nothing. The start value false makes the first activation count as a change.
    QObject::connect(&qtApplication, &QGuiApplication::applicationStateChanged, &qtApplication,
        [&application, wasActive = false](Qt::ApplicationState state) mutable {
            bool active = state == Qt::ApplicationActive;
            if (active == wasActive)
                return;
            wasActive = active;
            NotificationCenter::defaultCenter().postNotificationName(
                active ? ApplicationDidBecomeActiveNotification : ApplicationWillResignActiveNotification, &application);
        });
}

bool isInputEvent(const Event& event)
{
    return event.isMouseEvent() || event.isKeyEvent() || event.type() == EventType::ScrollWheel;
}

} // namespace

Application::Application() : internals_(std::make_unique<Internals>()) {}

Application::~Application() = default;

// Creates the application on the first call, which must come from the main thread; later calls
// just answer it.
Application& Application::sharedApplication()
{
    if (sharedInstance)
        return *sharedInstance;
    requireMainThread("Application::sharedApplication");
    QtApplication& qtApplication = ensureQtApplication();
    auto* application = new Application();
    // Nothing here gives this reference back, so the instance stays alive.
    application->retain();
    // Set before the connections below, so that a call of sharedApplication during the setup finds
    // this instance and makes no second one.
    sharedInstance = application;
    postActivationChanges(qtApplication, *application);
    RunLoop::main().setBackend(makeQtRunLoopBackend([application] { return application->dispatchQueuedEvents(); }));
    return *application;
}

// Unlike sharedApplication this creates nothing and answers null before the first call of it.
Application* Application::existingApplication()
{
    return sharedInstance;
}

// The beep is counted in any case but sounds only once the application, and with it Qt's, exists.
void Application::beep()
{
    ++beepsSoFar;
    if (sharedInstance)
        QApplication::beep();
}

unsigned long Application::beepCount()
{
    return beepsSoFar;
}

// A refused object leaves the previous delegate in place; null clears it.
void Application::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<ApplicationDelegate*>(delegate)) {
        writeLogLine("Application: " + delegate->className() + " does not adopt ApplicationDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

void Application::setApplicationIconImage(Image* image)
{
    applicationIconImage_ = image;
    QApplication::setWindowIcon(qtIconForImage(image));
}

void Application::setMainMenu(Menu* menu)
{
    mainMenu_ = menu;
    refreshMenuBars();
}

// The window items move at the next updateWindowsMenu, which takes the old ones out of whatever
// menu holds them.
void Application::setWindowsMenu(Menu* menu)
{
    windowsMenu_ = menu;
}

// Rebuilds the window items from nothing: the old ones go first, also when no windows menu is set
// any more.
void Application::updateWindowsMenu()
{
    Ref<Menu> menu = windowsMenu_;
    for (auto& item : internals_->windowItems) {
        if (item->menu())
            item->menu()->removeItem(*item);
    }
    internals_->windowItems.clear();
    if (!menu)
        return;
    for (auto& window : internals_->onScreen) {
        if (!window->isVisible() || !(window->styleMask() & TitledWindowMask) || window->title()->length() == 0)
            continue;
        // The separator comes before the first window listed, and only if the menu has other
        // items. Three commands and two windows make six items; an empty menu gets just the two.
        // The new items join the menu after this loop, so they do not disturb the count.
        if (internals_->windowItems.empty() && menu->numberOfItems() > 0)
            internals_->windowItems.push_back(MenuItem::separatorItem());
        auto item = make<MenuItem>(*window->title(), Selector("makeKeyAndOrderFront:"), *String::string());
        item->setTarget(window.get());
        item->setState(window.get() == keyWindow() ? 1 : 0);
        internals_->windowItems.push_back(item);
    }
    for (auto& item : internals_->windowItems)
        menu->addItem(*item);
}

void Application::setServicesMenu(Menu* menu)
{
    servicesMenu_ = menu;
}

// The content rectangle is read before the menu bar changes and put back afterwards, so that a bar
// coming or going does not move or resize the content. Widening comes last, as it needs the new
// bar's width.
void Application::refreshMenuBars()
{
    for (auto& window : windows()) {
        bool showsMenu = mainMenu_ && (window->styleMask() & TitledWindowMask) && window->canBecomeMainWindow();
        Rect content = window->contentRectForFrame();
        window->native().setMenuBar(showsMenu ? mainMenu_.get() : nullptr);
        window->native().place(content);
        widenToMenuBar(*window);
    }
}

// Answers strong references, so a caller can go through the list while windows close.
std::vector<Ref<Window>> Application::windows() const
{
    std::vector<Ref<Window>> alive;
    for (auto& window : internals_->windows) {
        if (Window* live = window.get())
            alive.push_back(Ref<Window>(live));
    }
    return alive;
}

Window* Application::keyWindow() const
{
    return keyWindow_.get();
}

Window* Application::mainWindow() const
{
    return mainWindow_.get();
}

Window* Application::modalWindow() const
{
    return internals_->modalSessions.empty() ? nullptr : internals_->modalSessions.back().window.get();
}

// Also the place where entries of dead windows are swept out.
void Application::registerWindow(Window& window)
{
    std::erase_if(internals_->windows, [](const WeakRef<Window>& entry) { return entry.get() == nullptr; });
    internals_->windows.push_back(&window);
}

void Application::windowDidOrderIn(Window& window)
{
    // Windows stand in the order they came on screen; windowDidOrderOut searches from the end for
    // the latest one.
    internals_->onScreen.push_back(Ref<Window>(&window));
    if (mainMenu_ && window.canBecomeMainWindow()) {
        window.native().setMenuBar(mainMenu_.get());
        window.native().place(window.contentRectForFrame());
        widenToMenuBar(window);
    }
}

void Application::windowDidOrderOut(Window& window)
{
    // The list may hold the last reference, and the window is still compared with the main and key
    // window after it was erased.
    Ref<Window> keep(&window);
    auto& onScreen = internals_->onScreen;
    if (auto found = std::find(onScreen.begin(), onScreen.end(), keep); found != onScreen.end())
        onScreen.erase(found);
    // Finds the window that came on screen last, is still visible and passes the given test; null
    // if there is none.
    auto candidate = [&](bool (Window::*can)()) -> Window* {
        for (auto it = onScreen.rbegin(); it != onScreen.rend(); ++it) {
            if ((**it).isVisible() && ((**it).*can)())
                return it->get();
        }
        return nullptr;
    };
    // The main window is settled first because the key window's successor is preferably the new
    // main window. If a document and then a tool panel came on screen and another document closes,
    // the keyboard goes to the remaining document, not to the later panel.
    if (mainWindow() == &window)
        setMainWindow(candidate(&Window::canBecomeMainWindow));
    if (keyWindow() == &window) {
        Window* main = mainWindow();
        setKeyWindow(main && main->canBecomeKeyWindow() ? main : candidate(&Window::canBecomeKeyWindow));
    }
}

void Application::windowDidClose(Window& window)
{
    Ref<Window> keep(&window);
    // A run that a close already stopped with a code (the window's delegate did) keeps that code.
    if (modalWindow() == &window && internals_->modalSessions.back().response == RunContinuesResponse)
        abortModal();
    windowLostPointer(window);
    // Dropping the content may release the last other reference to the window, which is why it is
    // held above.
    if (window.isReleasedWhenClosed())
        window.setContentView(nullptr);
}

// A loop that tracks the mouse in a window that goes away would wait for a button release that may
// not come, so one is posted. It goes to the end of the queue, behind the movements already
// waiting. With no loop taking events there is nothing to end.
void Application::windowLostPointer(Window& window)
{
    if (internals_->takingEvents == 0)
        return;
    postEvent(*Event::mouseEvent(EventType::LeftMouseUp, window.mouseLocationOutsideOfEventStream(), 0, 0, &window, 1), false);
}

// Remembers what the platform asked for, so that windowActivatedByDesktop can tell the desktop's
// echo from a person's choice.
void Application::nativeActivationAsked(Window& window)
{
    internals_->activationAsked = &window;
    internals_->activationAskedAt = std::chrono::steady_clock::now();
}

void Application::windowActivatedByDesktop(Window& window)
{
    // Activations the desktop reports late, before the one the platform asked for, are stale.
    constexpr auto echoTime = std::chrono::seconds(1);
    // Say window B was asked for. A report for A 0.2 seconds later is ignored, and the report for
    // B clears the request and changes nothing more. If no echo came, a report for A after 1.5
    // seconds is taken as a person's choice.
    auto& asked = internals_->activationAsked;
    if (Window* expected = asked.get()) {
        if (expected == &window)
            asked = nullptr;
        if (expected == &window || std::chrono::steady_clock::now() - internals_->activationAskedAt < echoTime)
            return;
    }
    if (keyWindow() == &window || !window.isVisible() || !window.canBecomeKeyWindow())
        return;
    // During a modal run only the modal window takes the keyboard.
    if (Window* modal = modalWindow(); modal && modal != &window)
        return;
    // Handlers run while the window becomes key and main, and they may close it.
    Ref<Window> keep(&window);
    window.makeKeyWindow();
    window.makeMainWindow();
    // The window is active already: no echo comes.
    asked = nullptr;
}

// Does nothing if the window is key already, so the two windows are not told twice. Null leaves no
// key window.
void Application::setKeyWindow(Window* window)
{
    Ref<Window> old = keyWindow();
    if (old.get() == window)
        return;
    // Stored before either window is told, so handlers that ask for keyWindow see the new one. The
    // calls are guarded one by one: an exception in the old window's handler does not keep the new
    // one from hearing.
    keyWindow_ = window;
    if (window)
        nativeActivationAsked(*window);
    if (old)
        runCatchingExceptions(*old, "resignKeyWindow", [&] { old->resignKeyWindow(); });
    if (window)
        runCatchingExceptions(*window, "becomeKeyWindow", [&] { window->becomeKeyWindow(); });
}

// Keeps the order of setKeyWindow, but records no activation for the desktop to echo.
void Application::setMainWindow(Window* window)
{
    Ref<Window> old = mainWindow();
    if (old.get() == window)
        return;
    mainWindow_ = window;
    if (old)
        runCatchingExceptions(*old, "resignMainWindow", [&] { old->resignMainWindow(); });
    if (window)
        runCatchingExceptions(*window, "becomeMainWindow", [&] { window->becomeMainWindow(); });
}

namespace {

// Null answers nothing, so callers can pass an editor or delegate that may be missing.
bool answers(Object* object, const Selector& action)
{
    return object && object->respondsToSelector(action);
}

// The window's part of the chain: its first responder up to the window, then its delegate. A
// field that edits stands behind its field editor.
Object* chainTarget(Window& window, const Selector& action)
{
    // The field is the window's first responder while its editor does the work, so a walk from the
    // first responder would miss the editor. It is asked first, ahead of the field itself.
    if (auto* field = as<Control>(window.firstResponder())) {
        if (FieldEditor* editor = field->currentEditor(); answers(editor, action))
            return editor;
    }
    for (Responder* responder = window.firstResponder(); responder; responder = responder->nextResponder()) {
        if (answers(responder, action))
            return responder;
    }
    // Covers a window without a first responder and a chain that does not reach the window.
    if (answers(&window, action))
        return &window;
    if (answers(window.delegate(), action))
        return window.delegate();
    return nullptr;
}

} // namespace

// Asks the key window's chain, then the main window's, the application and its delegate; the first
// that responds wins. With a tool panel as key window, an action the panel does not know so
// reaches the document behind it.
Object* Application::targetForAction(const Selector& action) const
{
    Window* key = keyWindow();
    if (key) {
        if (Object* target = chainTarget(*key, action))
            return target;
    }
    // If one window is both key and main, its chain was searched above already.
    if (Window* main = mainWindow(); main && main != key) {
        if (Object* target = chainTarget(*main, action))
            return target;
    }
    if (answers(const_cast<Application*>(this), action))
        return const_cast<Application*>(this);
    if (answers(delegate(), action))
        return delegate();
    return nullptr;
}

// A given target is the only candidate: if it does not respond the answer is null, with no search
// along the chain.
Object* Application::targetForAction(const Selector& action, Object* target, Object* sender) const
{
    if (target)
        return answers(target, action) ? target : nullptr;
    return targetForAction(action);
}

// True means that a receiver was found and called, also if its method threw. Receiver and sender
// are held, as the action may release either.
bool Application::sendAction(const Selector& action, Object* target, Object* sender)
{
    Ref<Object> receiver = targetForAction(action, target, sender);
    if (!receiver)
        return false;
    Ref<Object> keepSender(sender);
    performCatchingExceptions(*receiver, action, sender);
    return true;
}

void Application::finishLaunching()
{
    // The delegate hears of each step before the observers do. It is looked up anew each time, so
    // one set while handling the first step still hears the second.
    auto post = [&](const Key& name, void (ApplicationDelegate::*method)(Notification*)) {
        auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this));
        if (auto* applicationDelegate = dynamic_cast<ApplicationDelegate*>(delegate())) {
            Ref<Object> keep(delegate());
            runCatchingExceptions(*keep, name.utf8().c_str(), [&] { (applicationDelegate->*method)(notification.get()); });
        }
        NotificationCenter::defaultCenter().postNotification(notification);
    };
    post(ApplicationWillFinishLaunchingNotification, &ApplicationDelegate::applicationWillFinishLaunching);
    post(ApplicationDidFinishLaunchingNotification, &ApplicationDelegate::applicationDidFinishLaunching);
}

void Application::run()
{
    finishLaunching();
    running_ = true;
    // Resets the flag also if an exception leaves the loop.
    ScopeGuard ended([&] { running_ = false; });
    RunLoop::main().run();
}

void Application::stop(Object* sender)
{
    if (!running_)
        return;
    running_ = false;
    RunLoop::main().stop();
}

// The delegate may refuse; without one nothing does. Ending means that run returns to its caller,
// not that the process exits here.
void Application::terminate(Object* sender)
{
    if (auto* applicationDelegate = dynamic_cast<ApplicationDelegate*>(delegate()); applicationDelegate
        && !applicationDelegate->applicationShouldTerminate(this))
        return;
    stop(sender);
}

long Application::runModalForWindow(Window& window)
{
    Ref<Window> keep(&window);
    auto& sessions = internals_->modalSessions;
    sessions.push_back({&window});
    // The session is reached by its index: a nested run pushes onto the same vector, which may
    // move its entries and would leave a reference dangling.
    size_t level = sessions.size() - 1;
    // Takes the session off the stack however the run ends, but after the return value was read.
    ScopeGuard ended([&] { sessions.resize(level); });
    // The session exists before the window is shown, so a handler that runs while it appears can
    // already stop the run.
    window.makeKeyAndOrderFront(nullptr);
    // One pass at a time, so that a stop from any handler, timer or nested loop ends this run
    // after its pass, and no stop can be taken by another run.
    while (sessions[level].response == RunContinuesResponse)
        RunLoop::main().runOnce(3600, ModalPanelRunLoopMode);
    return sessions[level].response;
}

// Sets the code of the innermost run; outer runs go on. The run ends after its current pass, and a
// second code given before then replaces the first.
void Application::stopModalWithCode(long code)
{
    auto& sessions = internals_->modalSessions;
    if (sessions.empty()) {
        writeLogLine("Application: stopModal without a modal run is ignored");
        return;
    }
    sessions.back().response = code;
}

void Application::stopModal()
{
    stopModalWithCode(RunStoppedResponse);
}

void Application::abortModal()
{
    stopModalWithCode(RunAbortedResponse);
}

// Answers the first queued event that matches the mask and, if given, the window; others keep
// their places. A time that is not finite means no limit, and a negative one counts as 0.
Ref<Event> Application::nextEventMatchingMask(uint64_t mask, double untilSeconds, const Key& mode, bool dequeue, Window* window)
{
    using Clock = std::chrono::steady_clock;
    bool limited = std::isfinite(untilSeconds);
    auto deadline = limited ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, untilSeconds)))
                            : Clock::time_point::max();
    auto& queue = internals_->queue;
    for (;;) {
        auto found = std::find_if(queue.begin(), queue.end(), [&](const Ref<Event>& event) {
            return event->matchesMask(mask) && (!window || event->window() == window);
        });
        if (found != queue.end()) {
            Ref<Event> event = *found;
            // Without dequeue the event stays and is found again by the next call.
            if (dequeue)
                queue.erase(found);
            return event;
        }
        // Checked after the search, so a call with 0 seconds still finds an event already queued.
        auto now = Clock::now();
        if (now >= deadline)
            return nullptr;
        // Without a limit a pass lasts at most 3600 seconds, after which the loop simply goes
        // round again.
        double remaining = limited ? std::chrono::duration<double>(deadline - now).count() : 3600;
        // While this is above zero dispatchQueuedEvents leaves the queue alone; it would otherwise
        // send away the very event awaited here. It is a count and not a flag because such loops
        // can nest.
        ++internals_->takingEvents;
        ScopeGuard taken([&] { --internals_->takingEvents; });
        RunLoop::main().runOnce(remaining, mode);
    }
}

void Application::postEvent(Event& event, bool atStart)
{
    if (atStart)
        internals_->queue.push_front(Ref<Event>(&event));
    else
        internals_->queue.push_back(Ref<Event>(&event));
}

void Application::discardEventsMatchingMask(uint64_t mask)
{
    std::erase_if(internals_->queue, [&](const Ref<Event>& event) { return event->matchesMask(mask); });
}

// Answers whether an event was sent, for the run loop's backend.
bool Application::dispatchQueuedEvents()
{
    bool dispatched = false;
    auto& queue = internals_->queue;
    while (internals_->takingEvents == 0 && !queue.empty()) {
        Ref<Event> event = queue.front();
        // Taken off before it is sent, since a handler may run a nested loop that comes back here
        // and would send the event again.
        queue.pop_front();
        sendEvent(*event);
        dispatched = true;
    }
    return dispatched;
}

// Events without a window are dropped. The event and its window are held, because handlers may
// close the window.
void Application::sendEvent(Event& event)
{
    Ref<Event> keep(&event);
    Ref<Window> window = event.window();
    if (!window)
        return;
    // During a modal run only the modal window takes input.
    if (Window* modal = modalWindow(); modal && modal != window.get() && isInputEvent(event)) {
        // A click beside the modal window beeps; other input is dropped silently. Events that are
        // not input still reach their windows.
        if (event.type() == EventType::LeftMouseDown)
            beep();
        return;
    }
    // Handlers can send further events, so the outer one is put back as the current event when the
    // inner one is done.
    Ref<Event> previous = currentEvent_;
    currentEvent_ = &event;
    ScopeGuard restore([&] { currentEvent_ = previous; });
    runCatchingExceptions(*window, "sendEvent:", [&] { window->sendEvent(event); });
}
