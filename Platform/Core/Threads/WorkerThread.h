#pragma once

#include <functional>
#include <memory>

// Runs bodies one at a time on a thread kept for the next one, so that what a thread builds up
// (the glyph caches of drawing, say) serves the later bodies too, and waits for each at most a time
// limit. A body that outlives the limit keeps its thread to itself, which ends after it; the next
// body gets a new thread. Bodies must own what they use; exceptions escaping them are dropped.
// One caller at a time; the kept thread ends with the object.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Whether the body ended within the limit.
    bool runWithinTimeLimit(std::function<void()> body, double seconds);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};
