/*
 * Pauses between questions to a database server, through the installed step or, while that
 * function is empty, by putting the calling thread to sleep.
 */
#include "Appterra/Databases/DatabaseWaiting.h"

#include <chrono>
#include <thread>

namespace {

DatabaseWaitStep& installedDatabaseWaitStep()
{
    static DatabaseWaitStep step;
    return step;
}

} // namespace

void waitForDatabaseServer(double seconds)
{
    if (auto& step = installedDatabaseWaitStep()) {
        step(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setDatabaseWaitStep(DatabaseWaitStep step) { installedDatabaseWaitStep() = std::move(step); }
