#pragma once

#include <functional>

// The pauses of starting, stopping and waiting for database servers: one replaceable step, the
// calling thread's sleep unless a test or a window layer installs its own (main thread only).
void waitForDatabaseServer(double seconds);

using DatabaseWaitStep = std::function<void(double seconds)>;
// Replaces the step; nullptr restores the sleep.
void setDatabaseWaitStep(DatabaseWaitStep step);
