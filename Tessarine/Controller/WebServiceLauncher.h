#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>

class Dictionary;
class String;
class Task;

// The web host the application starts on the database it is logged on to ("Web Service…"): the
// program "WebHost" (setting "WebHostProgram"; default beside the application folder), on
// 127.0.0.1 and a free port. Its configuration and connection file are written readable by this
// user only into a private folder, and the host removes them once read. Quitting ends the host.
// Main thread only.
class WebServiceLauncher {
public:
    WebServiceLauncher() = default;
    ~WebServiceLauncher();
    WebServiceLauncher(const WebServiceLauncher&) = delete;
    WebServiceLauncher& operator=(const WebServiceLauncher&) = delete;

    // Starts the host (once) with the connection dictionary of the log-on; answers the address of
    // its log-on page, or nil with the reason in error.
    Ref<String> start(const Dictionary& connectionDictionary, std::string* error);
    bool isRunning() const;
    void stop();
    static Ref<String> hostProgram();

private:
    Ref<Task> task_;
    Ref<String> folder_;
    int port_ = 0;
};
