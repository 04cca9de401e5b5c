#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>
#include <vector>

class Image;
class String;

// The step that starts a desktop helper program, one argument list, no shell. The default starts
// "xdg-open" from the PATH without waiting for it; tests install one that records the calls.
class WorkspaceLauncher {
public:
    virtual ~WorkspaceLauncher() = default;
    // Starts the program (a name looked up on the PATH) with the arguments (UTF-8 texts); answers
    // whether it could be started.
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The desktop's services to other programs.
class Workspace {
public:
    Workspace() = delete;

    // Opens the file in the desktop's program for its type; NO when the desktop cannot.
    static bool openFile(const String& path);
    // Opens the address in the desktop's browser; NO when the desktop cannot.
    static bool openURL(const String& url);
    // Shows the folder that holds the file in the desktop's file viewer; NO when it cannot.
    static bool revealFile(const String& path);
    // The desktop's icon for files of the type (a file name extension such as "pdf", without the
    // dot), 32 points square; the desktop's plain file icon for a type it does not know, nil when
    // it has no icon at all.
    static Ref<Image> iconForFileType(const String& type);

    // Replaces the step that starts the desktop's helper; nullptr restores the default. The
    // workspace does not own the launcher; the caller keeps it until it restores the default.
    static void setLauncher(WorkspaceLauncher* launcher);
};
