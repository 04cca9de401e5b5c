#include "Baserik/Sockets/SRSerialThread.h"

#include "Platform/Core/Threads/Thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct SRSerialThread::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool threadStarted = false;
    // The owner has gone: the thread ends when the jobs are done.
    bool ended = false;
};

SRSerialThread::SRSerialThread() : state_(std::make_shared<State>()) {}

SRSerialThread::~SRSerialThread()
{
    std::lock_guard guard(state_->lock);
    state_->ended = true;
    state_->wake.notify_one();
}

void SRSerialThread::run(std::function<void()> job)
{
    {
        std::lock_guard guard(state_->lock);
        state_->jobs.push_back(std::move(job));
        if (state_->threadStarted) {
            state_->wake.notify_one();
            return;
        }
        state_->threadStarted = true;
    }
    Thread::detachNewThread([state = state_] { serve(state); });
}

void SRSerialThread::serve(const std::shared_ptr<State>& state)
{
    std::unique_lock guard(state->lock);
    while (true) {
        state->wake.wait(guard, [&] { return !state->jobs.empty() || state->ended; });
        if (state->jobs.empty())
            return;
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        guard.unlock();
        job();
        // Released without the lock: what the job kept alive may be the owner, whose going takes it.
        job = nullptr;
        guard.lock();
    }
}
