#pragma once

#include <functional>
#include <memory>

// A fixed, small number of threads that run the work given to them in the order it came; work
// waits in the queue rather than each getting a thread of its own. The pools of the engine are
// made once and live as long as the process (their threads wait on them).
class VIZWorkerPool {
public:
    // At most maxThreads threads, at least one, no more than the machine has cores.
    explicit VIZWorkerPool(unsigned maxThreads);
    ~VIZWorkerPool();
    VIZWorkerPool(const VIZWorkerPool&) = delete;
    VIZWorkerPool& operator=(const VIZWorkerPool&) = delete;

    void submit(std::function<void()> work);

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};
