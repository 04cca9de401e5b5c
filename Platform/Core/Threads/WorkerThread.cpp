/*
 * Hands bodies to a kept thread through one shared slot, guarded by a lock and a condition
 * variable used in both directions. The caller fills the slot and waits for finished; serve
 * empties it, runs the body unlocked and reports back. Setting left tells the thread to end.
 */
#include "Platform/Core/Threads/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct WorkerThread::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> body;
    bool finished = false;
    // The owner has left the thread: it ends once it has nothing to do.
    bool left = false;
};

namespace {

void serve(const std::shared_ptr<WorkerThread::Shared>& shared)
{
    std::unique_lock guard(shared->lock);
    for (;;) {
        shared->changed.wait(guard, [&] { return shared->body || shared->left; });
        if (!shared->body)
            return;
        std::function<void()> body = std::move(shared->body);
        guard.unlock();
        try {
            body();
        } catch (...) {
        }
        // Destroys what the body captured before its end is reported, and without holding the
        // lock.
        body = nullptr;
        guard.lock();
        // A moved-from function has no specified state, so the slot is emptied explicitly before
        // the wait tests it again.
        shared->body = nullptr;
        shared->finished = true;
        shared->changed.notify_all();
        if (shared->left)
            return;
    }
}

} // namespace

WorkerThread::~WorkerThread()
{
    if (!shared_)
        return;
    std::lock_guard guard(shared_->lock);
    shared_->left = true;
    shared_->changed.notify_all();
}

bool WorkerThread::runWithinTimeLimit(std::function<void()> body, double seconds)
{
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        std::thread([shared = shared_] { serve(shared); }).detach();
    }
    std::unique_lock guard(shared_->lock);
    shared_->body = std::move(body);
    shared_->finished = false;
    shared_->changed.notify_all();
    if (shared_->changed.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return shared_->finished; }))
        return true;
    // The late body keeps its thread; the next one starts another.
    shared_->left = true;
    // The guard refers to a mutex inside Shared, so it must let go before this reference is
    // dropped.
    guard.unlock();
    shared_.reset();
    return false;
}
