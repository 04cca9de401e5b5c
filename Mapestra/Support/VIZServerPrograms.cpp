/*
 * Locates the server programs and runs them as child processes, logging each start and exit
 * status. A background run is runAndWait on a detached thread, so its status reaches the log but
 * not the caller.
 */
#include "Mapestra/Support/VIZServerPrograms.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<String> engineProgram(const char* setting, const char* name)
{
    // The default is a path in the folder of the main bundle. The string behind c_str() is a
    // temporary that lives until the end of the return statement, long enough for the call.
    auto beside = Bundle::mainBundle().bundlePath()->stringByAppendingPathComponent(*String::withUTF8(name));
    return settingString(setting, beside->utf8().c_str());
}

} // namespace

Ref<String> VIZServerPrograms::routeServerProgram() { return engineProgram("VIZRouteServerProgram", "RouteServer"); }

Ref<String> VIZServerPrograms::mapServerProgram() { return engineProgram("VIZMapServerProgram", "MapServer"); }

int VIZServerPrograms::runAndWait(const String& program, const Array& arguments)
{
    SRLog("Executing command:\n%@ %@", &program, arguments.componentsJoinedByString(*" "_s).get());
    Ref<Data> output, error;
    const int status = Task::run(program, &arguments, nullptr, &output, &error);
    SRLog("%@ %@ ended with status %d", &program, arguments.componentsJoinedByString(*" "_s).get(), status);
    return status;
}

void VIZServerPrograms::runInBackground(const String& program, const Array& arguments)
{
    // The thread can outlast the caller's references, so the lambda holds counted Refs. The
    // objects are shared, not copied: the caller must not change them afterwards.
    Thread::detachNewThread([program = Ref<String>(const_cast<String*>(&program)), arguments = Ref<Array>(const_cast<Array*>(&arguments))] {
        runAndWait(*program, *arguments);
    });
}
