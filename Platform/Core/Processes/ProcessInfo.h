#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// Facts about the running process, and the root prefix under which the system's fixed paths
// ("/Library/Bundles", "/etc/...") are found. The prefix comes from the environment variable
// TESSARINE_ROOT (empty: the real root), so tests and users can run everything inside a folder.
class ProcessInfo : public Object {
    OBJECT_CLASS(ProcessInfo)
public:
    static ProcessInfo& processInfo();

    // Programs call this from main(); otherwise the arguments are read from /proc/self/cmdline.
    static void setArguments(int argc, const char* const* argv);

    // The last path component of the first argument.
    Ref<String> processName() const;
    int processIdentifier() const;
    Ref<Array> arguments() const;
    // The environment as it is now, names to values.
    Ref<Dictionary> environment() const;
    Ref<String> hostName() const;
    // A new random identifier in the form of a UUID, different at every call.
    Ref<String> globallyUniqueString() const;

    // The root prefix without a trailing slash; empty for the real root.
    static Ref<String> rootPrefix();
    static void setRootPrefix(const String& prefix);
    // The absolute path under the root prefix; a relative path is answered unchanged.
    static Ref<String> pathUnderRoot(const String& absolutePath);

private:
    ProcessInfo() = default;
};
