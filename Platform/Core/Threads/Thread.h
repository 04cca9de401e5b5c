#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class String;

// Operations on threads of the process. The main thread is the one the run loop serves: the
// thread that loaded the platform library, unless RunLoop::markMainThread() named another.
class Thread {
public:
    Thread() = delete;

    // Runs the body on a new detached thread. An exception escaping the body ends the process,
    // as an uncaught exception does on any thread.
    static void detachNewThread(std::function<void()> body);
    // Runs the body on a new detached thread and waits until it ends, at most the time limit;
    // answers whether it ended in time. A body still running then goes on alone, so it must own
    // what it uses. Exceptions escaping the body are dropped.
    static bool runWithinTimeLimit(std::function<void()> body, double seconds);
    static bool isMainThread();

    // The name given to the calling thread with setCurrentThreadName, empty when none was given.
    static Ref<String> currentThreadName();
    // Names the calling thread; debuggers and process listings see the first 15 bytes.
    static void setCurrentThreadName(const String& name);

    static void sleepForTimeInterval(double seconds);
};
