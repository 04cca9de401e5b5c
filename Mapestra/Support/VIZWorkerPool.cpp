/*
 * Runs submitted functions on detached threads that share one locked queue. Work is taken from the
 * front in order of submission, but with several threads it may finish in another order.
 */
#include "Mapestra/Support/VIZWorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct VIZWorkerPool::Queue {
    std::mutex mutex;
    std::condition_variable available;
    std::deque<std::function<void()>> work;

    void run()
    {
        while (true) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex);
                // The predicate covers spurious wake-ups and work queued before this thread began
                // to wait.
                available.wait(lock, [this] { return !work.empty(); });
                next = std::move(work.front());
                work.pop_front();
            }
            // Runs after the lock is released, so other threads can submit and take work
            // meanwhile. An exception leaving the work would end the process.
            next();
        }
    }
};

VIZWorkerPool::VIZWorkerPool(unsigned maxThreads) : queue_(std::make_shared<Queue>())
{
    // hardware_concurrency may answer 0, which the lower bound raises to 1. The inner max keeps
    // the upper bound from falling below the lower, as std::clamp requires.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1U, std::max(maxThreads, 1U));
    // Each thread holds its own share of the queue, so the queue outlives the pool object.
    for (unsigned index = 0; index < count; ++index)
        std::thread([queue = queue_] { queue->run(); }).detach();
}

VIZWorkerPool::~VIZWorkerPool() = default;

void VIZWorkerPool::submit(std::function<void()> work)
{
    {
        std::lock_guard guard(queue_->mutex);
        queue_->work.push_back(std::move(work));
    }
    queue_->available.notify_one();
}
