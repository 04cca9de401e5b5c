#pragma once

// Runs one of the Python checks beside the tests (SymPy and NumPy as independent tools) on a
// text written to a private temporary file.

#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <string>

// The status of a check whose module is not installed (no check script answers it).
constexpr int NoModuleStatus = 77;

struct PythonCheck {
    bool available = false; // Debian's python3 with the module the check needs runs here
    int status = -1;
    std::string report; // standard output, then standard error
};

// The script is a file name beside the tests (found through the fixtures folder); the module is
// the one it needs, whose Debian package (python3-sympy, python3-numpy) may be missing. One python
// runs: it looks for the module, which the script then imports (importing SymPy alone takes a
// second and more), and answers NoModuleStatus when it is not there.
inline PythonCheck runPythonCheck(const char* module, const char* script, const std::string& input)
{
    static const Ref<String> python = "/usr/bin/python3"_s;
    // Run as `python3 SCRIPT INPUT` would run it, once the module is found.
    static const Ref<String> moduleThenScript = String::withUTF8(R"(import importlib.util, os, runpy, sys
if importlib.util.find_spec(sys.argv[1]) is None:
    sys.exit()" + std::to_string(NoModuleStatus) + R"()
sys.argv = sys.argv[2:]
sys.path[0] = os.path.dirname(sys.argv[0])
runpy.run_path(sys.argv[0], run_name='__main__')
)");
    PythonCheck check;
    FileManager& files = FileManager::defaultManager();
    if (!files.isExecutableFileAtPath(*python))
        return check;
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    if (!folder)
        return check;
    Ref<String> path = folder->stringByAppendingPathComponent(*"input.tsv"_s);
    if (files.createFileAtPath(*path, String::withUTF8(input)->dataUsingEncoding(StringEncoding::UTF8).get())) {
        Ref<Data> output;
        Ref<Data> error;
        const Ref<String> scriptPath = String::withUTF8(std::string(TEST_FIXTURES_DIR) + "/../" + script);
        const int status = Task::run(*python, Array::withObjects({"-c"_s, moduleThenScript, String::withUTF8(module), scriptPath, path}).get(),
            nullptr, &output, &error);
        if (status != NoModuleStatus) {
            check.available = true;
            check.status = status;
            check.report = utf8OrNil(String::withData(*output, StringEncoding::UTF8)) + utf8OrNil(String::withData(*error, StringEncoding::UTF8));
        }
    }
    files.removeItemAtPath(*folder);
    return check;
}

inline PythonCheck runSymPyCheck(const char* script, const std::string& input) { return runPythonCheck("sympy", script, input); }
