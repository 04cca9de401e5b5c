#pragma once

class String;

// The desktop's services to other programs.
class Workspace {
public:
    Workspace() = delete;

    // Opens the file in the desktop's program for its type; NO when the desktop cannot.
    static bool openFile(const String& path);
};
