/*
 * Hands the call to a worker thread and waits for it, first quietly for ServiceCallPanelDelay and
 * then inside the progress panel's loop. Both threads share the done flag under the mutex, while
 * the stored exception is read only after the join. The worker uses locals of this function by
 * reference, so every way out after its start goes through that join.
 */
#include "Appterra/Databases/ServiceCallWaiting.h"

#include "Appterra/Framework/FBProgressPanel.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

bool runCancellableServiceCall(FunctionRef<Ref<String>()> message, FunctionRef<void()> call, FunctionRef<void()> abandon)
{
    FBProgressPanel* panel = canShowPanels() ? progressPanel() : nullptr;
    if (!panel) {
        call();
        return true;
    }
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    std::thread caller([&] {
        try {
            call();
        } catch (...) {
            // An exception that left the thread's function would terminate the program.
            failure = std::current_exception();
        }
        std::lock_guard guard(lock);
        done = true;
        ended.notify_all();
    });
    bool finished;
    {
        std::unique_lock guard(lock);
        finished = ended.wait_for(guard, std::chrono::duration<double>(ServiceCallPanelDelay), [&] { return done; });
    }
    bool cancelled = false;
    if (!finished) {
        panel->setTitle(ProcessInfo::processInfo().processName().get());
        panel->setMessageDisplay(message().get(), false);
        cancelled = !panel->runUntil([&] {
            std::lock_guard guard(lock);
            return done;
        });
        if (cancelled)
            abandon();
    }
    caller.join();
    // After a cancel the exception is dropped, since abandoning the call may itself have raised
    // it.
    if (failure && !cancelled)
        std::rethrow_exception(failure);
    return !cancelled;
}
