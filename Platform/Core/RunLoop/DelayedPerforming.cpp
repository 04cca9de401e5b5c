/*
 * Keeps delayed messages as records in one list, each tied to a one-shot timer on the main run
 * loop. When a timer fires, its block finds the record by the timer's address, takes it off the
 * list and sends the message. Cancelling erases the matching records and invalidates their timers,
 * so a message is sent only while its record is still listed.
 */
#include "Platform/Core/RunLoop/DelayedPerforming.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Threads/MainThread.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PerformRequest {
    WeakRef<Object> target;
    // The target's address, for cancelling: a destructor cancels its requests when its weak
    // references already answer nil.
    const Object* targetAddress;
    Selector selector;
    Ref<Object> argument;
    // Scheduled in the default mode; its block performs the request.
    Ref<Timer> timer;
};

// Main thread only; never destroyed, since timers may still fire while statics are destroyed.
std::vector<PerformRequest>& pendingPerformRequests()
{
    static auto* requests = new std::vector<PerformRequest>();
    return *requests;
}

void performDueRequest(Timer& timer)
{
    auto& requests = pendingPerformRequests();
    auto found = std::find_if(requests.begin(), requests.end(), [&](const PerformRequest& request) { return request.timer.get() == &timer; });
    if (found == requests.end())
        return;
    // Taken off the list before the call, because the performed method may schedule or cancel
    // requests itself, which changes the vector and would leave the iterator dangling.
    PerformRequest request = std::move(*found);
    requests.erase(found);
    // The strong reference keeps the target alive until its method returns, even if that method
    // drops the last other one.
    Ref<Object> target = request.target.strong();
    if (!target)
        return;
    if (request.selector.argumentCount() == 0)
        target->perform(request.selector);
    else
        target->perform(request.selector, {request.argument});
}

template <class Matches>
void cancelPerformRequests(Matches matches)
{
    assertMainThread();
    std::erase_if(pendingPerformRequests(), [&](const PerformRequest& request) {
        if (!matches(request))
            return false;
        // The run loop holds its own reference to the timer and drops it once it is no longer
        // valid.
        request.timer->invalidate();
        return true;
    });
}

} // namespace

void performSelector(Object& target, Selector selector, Object* argument, double delay)
{
    assertMainThread();
    if (!target.respondsToSelector(selector))
        throw UnrecognizedSelectorException("a delayed " + selector.name() + " goes to " + target.className() + ", which does not answer it");
    if (selector.argumentCount() > 1)
        throw InvalidArgumentException("a delayed message takes at most one argument, " + selector.name() + " takes " + std::to_string(selector.argumentCount()));
    // The block captures nothing: the fired timer's address is enough to find the record, which
    // holds the argument.
    auto timer = make<Timer>(delay, false, [](Timer& fired) { performDueRequest(fired); });
    pendingPerformRequests().push_back({WeakRef<Object>(&target), &target, selector, Ref<Object>(argument), timer});
    RunLoop::main().addTimer(*timer);
}

void cancelPreviousPerformRequestsWithTarget(Object& target)
{
    cancelPerformRequests([&](const PerformRequest& request) { return request.targetAddress == &target; });
}

void cancelPreviousPerformRequestsWithTarget(Object& target, Selector selector, Object* argument)
{
    cancelPerformRequests([&](const PerformRequest& request) {
        // Targets are compared by address but arguments by isEqual, so a distinct object with an
        // equal value cancels the request too.
        return request.targetAddress == &target && request.selector == selector && isEqual(request.argument.get(), argument);
    });
}
