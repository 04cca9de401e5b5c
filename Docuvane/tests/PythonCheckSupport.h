#pragma once

// Runs one of the Python checks beside the tests (SymPy and NumPy as independent tools) on a
// text written to a private temporary file.

#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <string>

struct PythonCheck {
    bool available = false; // Debian's python3 with the module the check needs runs here
    int status = -1;
    std::string report; // standard output, then standard error
};

// The script is a file name beside the tests (found through the fixtures folder); the module is
// the one it needs, whose Debian package (python3-sympy, python3-numpy) may be missing.
inline PythonCheck runPythonCheck(const char* module, const char* script, const std::string& input)
{
    static const Ref<String> python = "/usr/bin/python3"_s;
    PythonCheck check;
    Ref<Data> output;
    if (Task::run(*python, Array::withObjects({"-c"_s, String::withUTF8(std::string("import ") + module)}).get(), nullptr, &output, nullptr) != 0)
        return check;
    check.available = true;
    FileManager& files = FileManager::defaultManager();
    Ref<String> folder = files.createPrivateTemporaryDirectory();
    if (!folder)
        return check;
    Ref<String> path = folder->stringByAppendingPathComponent(*"input.tsv"_s);
    if (files.createFileAtPath(*path, String::withUTF8(input)->dataUsingEncoding(StringEncoding::UTF8).get())) {
        Ref<Data> error;
        const Ref<String> scriptPath = String::withUTF8(std::string(TEST_FIXTURES_DIR) + "/../" + script);
        check.status = Task::run(*python, Array::withObjects({scriptPath, path}).get(), nullptr, &output, &error);
        check.report = utf8OrNil(String::withData(*output, StringEncoding::UTF8)) + utf8OrNil(String::withData(*error, StringEncoding::UTF8));
    }
    files.removeItemAtPath(*folder);
    return check;
}

inline PythonCheck runSymPyCheck(const char* script, const std::string& input) { return runPythonCheck("sympy", script, input); }
