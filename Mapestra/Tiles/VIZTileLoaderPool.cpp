#include "Mapestra/Tiles/VIZTileLoaderPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class LoaderPool {
public:
    LoaderPool()
    {
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
        for (unsigned index = 0; index < count; ++index)
            std::thread([this] { run(); }).detach();
    }

    void submit(std::function<void()> work)
    {
        {
            std::lock_guard guard(mutex_);
            queue_.push_back(std::move(work));
        }
        available_.notify_one();
    }

private:
    void run()
    {
        while (true) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                available_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> queue_;
};

} // namespace

void VIZTileLoaderPool::submit(std::function<void()> work)
{
    // Made once and never destroyed: its threads wait on it for the life of the process.
    static auto* pool = new LoaderPool();
    pool->submit(std::move(work));
}
