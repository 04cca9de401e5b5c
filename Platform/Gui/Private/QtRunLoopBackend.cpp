// The main run loop's backend in a GUI process: Qt's dispatcher does the waiting. The loop's
// descriptors become socket notifiers and its due date a timer; a wake-up from another thread
// goes through the dispatcher's own wake-up. While it waits, Qt delivers its events, and input of
// our windows is dispatched from the application's queue.

#include "Platform/Core/RunLoop/RunLoopBackend.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

// Each wait() keeps its own WaitState on the stack and current_ points to the innermost one, while
// notifiers_ and woken_ are shared by all nesting levels. A nested wait arises when an event
// delivered by the outer processEvents() runs the loop again.
class QtRunLoopBackend final : public RunLoopBackend {
public:
    explicit QtRunLoopBackend(std::function<bool()> dispatchPending) : dispatchPending_(std::move(dispatchPending)) {}

    void wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result) override;
    void wake() override;

private:
    // What one wait (of possibly nested ones) is waiting for.
    struct WaitState {
        bool descriptorReady = false;
        bool timedOut = false;
    };

    void enableNotifiers(const std::set<int>& descriptors);
    static void pollDescriptors(const std::vector<int>& descriptors, WaitResult& result);

    std::function<bool()> dispatchPending_;
    // Set by wake(), possibly on another thread, and cleared by wait(). It stays set until a wait
    // takes it, so a wake that comes before the loop starts still ends that loop at once.
    std::atomic<bool> woken_ {false};
    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    WaitState* current_ = nullptr;
    int depth_ = 0;
};

void QtRunLoopBackend::enableNotifiers(const std::set<int>& descriptors)
{
    QtApplication& application = ensureQtApplication();
    for (int fd : descriptors) {
        auto& notifier = notifiers_[fd];
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            notifier->setParent(&application.runLoopObjects());
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
                // current_ is read when the notifier fires, so readiness counts for the innermost
                // wait, whichever wait made the notifier. Only a flag is set; pollDescriptors()
                // finds out later which descriptors are ready.
                if (current_)
                    current_->descriptorReady = true;
            });
        }
    }
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        bool wanted = descriptors.count(it->first) > 0;
        // Within any wait depth_ is at least 1, so unwanted notifiers are only switched off and an
        // outer wait can switch them on again. They are destroyed when the outermost wait restores
        // its state at depth 0.
        if (!wanted && depth_ == 0) {
            it->second->setEnabled(false);
            it->second->setParent(nullptr);
            it = notifiers_.erase(it);
            continue;
        }
        it->second->setEnabled(wanted);
        ++it;
    }
}

void QtRunLoopBackend::pollDescriptors(const std::vector<int>& descriptors, WaitResult& result)
{
    if (descriptors.empty())
        return;
    std::vector<pollfd> polled;
    for (int fd : descriptors)
        polled.push_back({fd, POLLIN, 0});
    // The timeout of 0 asks for the present state without blocking. When nothing is ready or the
    // call fails, the result is left as it was.
    if (::poll(polled.data(), polled.size(), 0) <= 0)
        return;
    for (const auto& entry : polled) {
        if (entry.revents & POLLNVAL)
            result.closed.push_back(entry.fd);
        else if (entry.revents & (POLLIN | POLLHUP | POLLERR))
            result.readable.push_back(entry.fd);
    }
}

void QtRunLoopBackend::wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result)
{
    QtApplication& application = ensureQtApplication();
    std::set<int> wanted(descriptors.begin(), descriptors.end());
    std::set<int> outerEnabled;
    for (auto& [fd, notifier] : notifiers_) {
        if (notifier->isEnabled())
            outerEnabled.insert(fd);
    }
    WaitState state;
    WaitState* outer = current_;
    current_ = &state;
    // The depth is raised before enableNotifiers(), which would otherwise erase notifiers instead
    // of disabling them.
    ++depth_;
    enableNotifiers(wanted);

    QTimer timer;
    timer.setParent(&application.runLoopObjects());
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&state] { state.timedOut = true; });
    // The maximum time point means no deadline: the timer is never started and only events,
    // descriptors or a wake end the wait.
    if (deadline != Clock::time_point::max()) {
        auto ahead = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        // Rounding up keeps the timer from firing early: 0.3 ms ahead becomes 1 ms, not 0. The cap
        // of 2.0e9 ms, about 23 days, keeps the value within an int.
        if (ahead > 0)
            timer.start(static_cast<int>(std::min(std::ceil(ahead), 2.0e9)));
        else
            state.timedOut = true;
    }

    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application.thread());
    uint64_t deliveredBefore = application.deliveredEvents();
    // Events already queued are served first; if there were any, the loop below is skipped and
    // nothing blocks.
    bool served = dispatchPending_();
    while (!served && !state.descriptorReady && !woken_.load()) {
        bool mayWait = !state.timedOut;
        dispatcher->processEvents(mayWait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        // Either kind of progress counts: events taken from the application's queue, or events Qt
        // delivered itself, seen by the changed counter.
        served = dispatchPending_() || application.deliveredEvents() != deliveredBefore;
        if (!mayWait || Clock::now() >= deadline)
            break;
    }
    woken_ = false;
    timer.stop();

    // The depth falls before the notifiers are restored, so that the outermost wait drops those it
    // no longer needs.
    --depth_;
    current_ = outer;
    enableNotifiers(outerEnabled);
    // Processing events by hand does not free objects queued with deleteLater(). Nested waits
    // leave them alone, as code further up the stack may still use them.
    if (depth_ == 0)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    result.servedOwnEvents = served;
    // Polled however the loop ended, so ready descriptors are reported even when an event or the
    // timeout ended the wait.
    pollDescriptors(descriptors, result);
}

void QtRunLoopBackend::wake()
{
    // The flag is set before the dispatcher is woken, so the waiting thread finds it when
    // processEvents() returns. Without an application the flag alone ends the next wait's loop.
    woken_ = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread()))
            dispatcher->wakeUp();
    }
}

} // namespace

std::unique_ptr<RunLoopBackend> makeQtRunLoopBackend(std::function<bool()> dispatchPending)
{
    return std::make_unique<QtRunLoopBackend>(std::move(dispatchPending));
}
