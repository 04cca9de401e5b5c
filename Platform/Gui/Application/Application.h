#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Responders/Responder.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class ApplicationDelegate;
class Event;
class Image;
class Key;
class Menu;
class Selector;
class Window;

DECLARE_NOTIFICATION_NAME(ApplicationWillFinishLaunchingNotification);
DECLARE_NOTIFICATION_NAME(ApplicationDidFinishLaunchingNotification);
// The desktop made one of the application's windows active after none was, and the last active
// window of the application is about to lose the desktop's activation (posted as it does).
DECLARE_NOTIFICATION_NAME(ApplicationDidBecomeActiveNotification);
DECLARE_NOTIFICATION_NAME(ApplicationWillResignActiveNotification);

// Answers of a modal run.
enum ModalResponse : long {
    RunStoppedResponse = -1000,
    RunAbortedResponse = -1001,
    RunContinuesResponse = -1002,
};

// The application: its windows, key and main window, main menu, the queue of input events, the
// action dispatch along the responder chain, and modal runs. One per process, made with its Qt
// application before any drawing (sharedApplication); the main run loop then waits through Qt's
// dispatcher, so timers, descriptors, queued work and Qt's events share one loop.
//
// Input of the application's windows becomes events of the platform in one queue, dispatched in
// order. A loop that takes events itself (nextEventMatchingMask) leaves the others queued, in
// order, until it returns.
class Application : public Responder {
    OBJECT_CLASS(Application)
public:
    static constexpr double DistantFuture = std::numeric_limits<double>::infinity();

    // Makes the application on first use (main thread only).
    static Application& sharedApplication();
    // The application if one was made, else nil.
    static Application* existingApplication();
    static void beep();
    // How often the process beeped (main thread), so that a refusal can be told from nothing.
    static unsigned long beepCount();

    ~Application() override;

    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt ApplicationDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);

    // The application's icon: every window without an icon of its own shows it.
    Image* applicationIconImage() const { return applicationIconImage_.get(); }
    void setApplicationIconImage(Image* image);

    // The main menu; main-capable windows show it as their menu bar.
    Menu* mainMenu() const { return mainMenu_.get(); }
    void setMainMenu(Menu* menu);
    // The windows menu lists the titled windows on screen (the key window ticked) after its own
    // items; choosing one brings it to the front. The list is made again whenever the menu is
    // validated.
    Menu* windowsMenu() const { return windowsMenu_.get(); }
    void setWindowsMenu(Menu* menu);
    void updateWindowsMenu();
    Menu* servicesMenu() const { return servicesMenu_.get(); }
    void setServicesMenu(Menu* menu);

    // The windows alive, in the order they were made.
    std::vector<Ref<Window>> windows() const;
    Window* keyWindow() const;
    Window* mainWindow() const;
    Window* modalWindow() const;

    // Actions. A nil target means the first object along the chain that answers the action: the
    // key window's first responder, its superviews, the window, the window's delegate; when a panel
    // is key, the same for the main window; then the application and its delegate. Answers NO when
    // nobody answers the action.
    bool sendAction(const Selector& action, Object* target, Object* sender);
    Object* targetForAction(const Selector& action) const;
    Object* targetForAction(const Selector& action, Object* target, Object* sender) const;

    // Launching and the main run.
    void finishLaunching();
    void run();
    void stop(Object* sender);
    void terminate(Object* sender);
    bool isRunning() const { return running_; }

    // Modal runs: run the loop in the modal-panel mode, the window's input only, until stopModal
    // (RunStoppedResponse), abortModal (RunAbortedResponse) or stopModalWithCode; closing the
    // modal window aborts its run unless it was stopped while closing (windowWillClose:).
    long runModalForWindow(Window& window);
    void stopModal();
    void stopModalWithCode(long code);
    void abortModal();

    // Events. nextEventMatchingMask waits up to the seconds (DistantFuture: no limit) in the mode
    // for an event of the mask and answers it (nil when the time ran out); the events it passes
    // over stay queued in order. window limits it to the events of that window.
    Ref<Event> nextEventMatchingMask(uint64_t mask, double untilSeconds, const Key& mode, bool dequeue, Window* window = nullptr);
    void postEvent(Event& event, bool atStart);
    void discardEventsMatchingMask(uint64_t mask);
    void sendEvent(Event& event);
    Event* currentEvent() const { return currentEvent_.get(); }

    // Shows the main menu again as the menu bar of the main-capable windows.
    void refreshMenuBars();
    // The window closed or lost the pointer: a loop following the mouse in it ends as if the
    // button went up there.
    void windowLostPointer(Window& window);
    // The desktop activated the window (the window manager's keyboard switching, a click on its
    // decoration): it becomes key and main as a click in it would make it. The activations that
    // follow the platform's own showing and activating of windows change nothing.
    void windowActivatedByDesktop(Window& window);

    // For the window layer itself.
    struct Internals;
    Internals& internals() { return *internals_; }

private:
    Application();
    friend class Window;
    void registerWindow(Window& window);
    void windowDidOrderIn(Window& window);
    void windowDidOrderOut(Window& window);
    void windowDidClose(Window& window);
    // The platform shows or activates the window: the desktop's activation that follows is its echo.
    void nativeActivationAsked(Window& window);
    void setKeyWindow(Window* window);
    void setMainWindow(Window* window);
    // Dispatches queued input unless a loop is taking events itself; answers whether it did any.
    bool dispatchQueuedEvents();

    WeakRef<Object> delegate_;
    Ref<Menu> mainMenu_;
    Ref<Image> applicationIconImage_;
    Ref<Menu> windowsMenu_;
    Ref<Menu> servicesMenu_;
    WeakRef<Window> keyWindow_;
    WeakRef<Window> mainWindow_;
    Ref<Event> currentEvent_;
    bool running_ = false;
    std::unique_ptr<Internals> internals_;
};
