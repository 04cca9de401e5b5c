#pragma once

// The engine's server programs as one another start them: by path and argument vector, never
// through a shell, so no part of an argument (a data folder, a rectangle) can become a command.

#include "Platform/Core/Runtime/Ref.h"

#include <functional>

class Array;
class String;

class VIZServerPrograms {
public:
    // The route/tile program: the setting "VIZRouteServerProgram", default the "RouteServer"
    // program beside this process's.
    static Ref<String> routeServerProgram();
    // The map server program: the setting "VIZMapServerProgram", default the "MapServer" program
    // beside this process's.
    static Ref<String> mapServerProgram();

    // Runs a program with its arguments and answers its exit status (-1 when it could not run).
    using Runner = std::function<int(const String& program, const Array& arguments)>;
    // Task::run, logging how the program ended.
    static int runAndWait(const String& program, const Array& arguments);
    // Runs it on a thread of its own and does not wait.
    static void runInBackground(const String& program, const Array& arguments);
};
