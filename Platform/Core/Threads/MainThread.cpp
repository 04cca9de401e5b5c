/*
 * Ends the process with abort, after a message on standard error, unless RunLoop reports the main
 * thread.
 */
#include "Platform/Core/Threads/MainThread.h"

#include "Platform/Core/RunLoop/RunLoop.h"

#include <cstdio>
#include <cstdlib>

void requireMainThread(const char* caller)
{
    if (RunLoop::isMainThread())
        return;
    std::fprintf(stderr, "%s is main thread only, but was called on another thread\n", caller);
    std::abort();
}
