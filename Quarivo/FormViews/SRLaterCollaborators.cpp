/*
 * Checks whether a class exists by name and logs a missing one once.
 */
#include "Quarivo/FormViews/SRLaterCollaborators.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Class.h"

#include <mutex>
#include <set>
#include <string>

bool laterCollaboratorIsPresent(const char* className)
{
    if (Class::named(className))
        return true;
    static std::mutex mutex;
    static std::set<std::string> reported;
    // The set is shared between threads, so test, insertion and logging happen under the lock.
    std::lock_guard lock(mutex);
    if (reported.insert(className).second)
        SRLog("%s is not part of this program; its step is skipped", className);
    return false;
}
