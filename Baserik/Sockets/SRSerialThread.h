#pragma once

#include <functional>
#include <memory>

// A thread that runs the jobs given to it one at a time, in the order given. It is made for the
// first job and then waits for the next, so that work which comes again and again (each accept of
// a server, each command of a client) costs one thread rather than one per job. It ends once its owner has gone and
// its jobs are done; nothing waits for it. A job that keeps the owner alive may be the one that
// lets it go.
class SRSerialThread {
public:
    SRSerialThread();
    ~SRSerialThread();
    SRSerialThread(const SRSerialThread&) = delete;
    SRSerialThread& operator=(const SRSerialThread&) = delete;

    void run(std::function<void()> job);

private:
    struct State;
    static void serve(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};
