#pragma once

#include "Platform/Core/RunLoop/RunLoopBackend.h"

// The run loop's backend of processes without a toolkit: waits in poll(), and other threads wake
// it through an eventfd.
class PollRunLoopBackend final : public RunLoopBackend {
public:
    // Raises InternalInconsistencyException when the wake-up descriptor cannot be made.
    PollRunLoopBackend();
    ~PollRunLoopBackend() override;

    void wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result) override;
    void wake() override;

private:
    int wakeDescriptor_ = -1;
};
