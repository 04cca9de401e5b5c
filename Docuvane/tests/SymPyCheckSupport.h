#pragma once

// Runs one of the Python checks beside the formula tests (SymPy as an independent tool) on a
// text written to a private temporary file.

#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <string>

struct SymPyCheck {
    bool available = false; // python3 with SymPy (Debian package python3-sympy) runs here
    int status = -1;
    std::string report; // standard output, then standard error
};

// The script is a file name beside the tests (found through the fixtures folder).
inline SymPyCheck runSymPyCheck(const char* script, const std::string& input)
{
    static const Ref<String> python = "/usr/bin/python3"_s;
    SymPyCheck check;
    Ref<Data> output;
    if (Task::run(*python, Array::withObjects({"-c"_s, "import sympy"_s}).get(), nullptr, &output, nullptr) != 0)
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
