#pragma once

// What the printing tests share: the test templates registered as a resources bundle, an object
// whose values and print hooks each test sets, the PDF read back with pdftotext and pdfinfo, and
// a test that starts each print with empty settings and an empty message buffer and removes the
// work directories it made.

#include "Appterra/Printing/PrintManager.h"
#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Any object as the printing category sees it: key values for the templates and answers to the
// three print hooks, all set by the test.
class AppterraPrintProbe : public Object {
    OBJECT_CLASS(AppterraPrintProbe)
public:
    Ref<String> customerName;
    Ref<String> rawLaTeX;
    Ref<String> resourceName;
    Ref<String> identifier;
    Ref<String> kind;
    Ref<Dictionary> wrappers;
};

// The text pdftotext reads from the PDF; "(no PDF)" when it cannot.
inline std::string textOfPDF(const String* path)
{
    if (!path)
        return "(no PDF)";
    Ref<Data> output;
    int status = Task::run(*"/usr/bin/pdftotext"_s, Array::withObjects({Ref<Object>(const_cast<String*>(path)), "-"_s}).get(), nullptr, &output, nullptr);
    return status == 0 && output ? std::string(output->view()) : "(no PDF)";
}

// The "Pages:" of pdfinfo; -1 when it cannot read the PDF.
inline int pageCountOfPDF(const String& path)
{
    Ref<Data> output;
    if (Task::run(*"/usr/bin/pdfinfo"_s, Array::withObjects({Ref<Object>(const_cast<String*>(&path))}).get(), nullptr, &output, nullptr) != 0 || !output)
        return -1;
    std::string info(output->view());
    size_t pages = info.find("Pages:");
    return pages == std::string::npos ? -1 : std::stoi(info.substr(pages + 6));
}

// The names in the folder, sorted; empty when it cannot be read.
inline std::vector<std::string> filesIn(const String& folder)
{
    std::vector<std::string> names;
    auto contents = FileManager::defaultManager().contentsOfDirectoryAtPath(folder);
    for (const auto& name : contents ? contents->elements() : Array::Elements {})
        names.push_back(static_cast<String*>(name.get())->utf8());
    return names;
}

inline bool textHolds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline bool contains(const std::vector<std::string>& names, const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); }

inline std::string fileText(const String& path) { return readFileContents(path.utf8()).value_or("(missing " + path.utf8() + ")"); }

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/PrintTemplates.bundle")).get(), "AppterraPrintTests"_s.get());
            return true;
        }();
        ASSERT_TRUE(registered);
        SRErrorManager::clear();
        probe = make<AppterraPrintProbe>();
    }

    void TearDown() override
    {
        for (const auto& path : printed)
            PrintManager::removeTemporaryDirectoryForPath(*path);
        PrintManager::setSuppressOpenFile(false);
        PrintManager::setTempDir(nullptr);
        PrintManager::setLayoutHacks(nullptr, false);
        PrintManager::setLaTeXReplacements(nullptr);
        PrintManager::setPrintResourceKindDataDic(nullptr);
        PrintManager::setInteraction(nullptr);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"useNewTemplates"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"PrintScriptTimeLimit"_s);
        SRErrorManager::clear();
    }

    // Prints the object with the suffix and keeps the result for removal.
    Ref<String> print(Object& object, const char* suffix, const char* filename = nullptr, bool toc = false, const Dictionary* resourceDic = nullptr)
    {
        auto path = printWithSuffix(object, suffix ? String::withUTF8(suffix).get() : nullptr, nullptr,
            filename ? String::withUTF8(filename).get() : nullptr, toc, resourceDic);
        if (path)
            printed.push_back(path);
        return path;
    }

    static std::string bufferedMessages() { return SRErrorManager::errorMessage()->utf8(); }

    LogCapture log;
    Ref<AppterraPrintProbe> probe;
    std::vector<Ref<String>> printed;
};
